// A hard night for the door, on fakes: the caller hanging up at every byte of the call, noise
// on the line, the sysop's keys mixed with the caller's typing, time running out, midnight,
// odd screen files. Every run is bounded by the fake clock and by a count of waits.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/marigold.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/run_door.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/input/prompts.h"
#include "tamarack/input/sysop_controls.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/scripted_keyboard.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::platform::FakeClock;
using tamarack::testing::SourceDir;
using tamarack::testing::TempDir;

constexpr std::int64_t kHourMs = 3600 * 1000;
constexpr int kMaxWaits = 200000;

// Sysop keys (NUL + scan code).
const std::string kUp("\0\x48", 2), kDown("\0\x50", 2), kLeft("\0\x4B", 2), kRight("\0\x4D", 2);
const std::string kHome("\0\x47", 2), kF5("\0\x3F", 2), kF8("\0\x42", 2), kF9("\0\x43", 2);
const std::string kF10("\0\x44", 2);

// Thrown by the guarded clock when a door will not end.
struct Runaway {};

// Delegates to the fake clock, but a door that waits past an hour of fake time or more than
// kMaxWaits times is stopped: every later wait throws.
class GuardedClock final : public tamarack::platform::Clock {
 public:
  explicit GuardedClock(FakeClock& clock) : clock_(clock) {}
  void Arm() {
    startMs_ = clock_.NowMs();
    startWaits_ = clock_.Waits();
  }
  tamarack::platform::ClockReading Now() override { return clock_.Now(); }
  std::int64_t NowMs() override { return clock_.NowMs(); }
  std::uint32_t Ticks() override { return clock_.Ticks(); }
  bool Wait(std::int64_t ms, std::span<tamarack::platform::Waitable* const> wake) override {
    if (clock_.NowMs() - startMs_ > kHourMs || clock_.Waits() - startWaits_ > kMaxWaits) {
      overran = true;
      throw Runaway{};
    }
    return clock_.Wait(ms, wake);
  }
  int Waits() const { return clock_.Waits() - startWaits_; }
  bool overran = false;

 private:
  FakeClock& clock_;
  std::int64_t startMs_ = 0;
  int startWaits_ = 0;
};

// A caller's line whose carrier goes after a number of bytes sent (in the middle of a write,
// as a real hang-up does) or at a clock time. Nothing reaches the wire after that.
class NightLine final : public tamarack::platform::SerialLine {
 public:
  explicit NightLine(FakeClock& clock) : clock_(clock) {}

  void Open(const tamarack::platform::LineSettings&) override {
    ++opens;
    if (Lost()) ++opensAfterLoss;
    open_ = true;
    calls.push_back("Open");
  }
  void Close() override {
    open_ = false;
    calls.push_back("Close");
  }
  bool IsOpen() const override { return open_; }
  int ReadChar() override {
    if (Lost() || input_.empty() || input_.front().at > clock_.NowMs()) return 0;
    const int c = static_cast<unsigned char>(input_.front().byte);
    input_.pop_front();
    return c;
  }
  bool CarrierLost() override {
    if (!Lost() && dropAt_ && clock_.NowMs() >= *dropAt_) Drop();
    noticed_ = Lost();
    return Lost();
  }
  void Transmit(std::string_view bytes) override {
    if (!open_) return;
    if (CarrierLost()) {
      Event().Raise();
      return;
    }
    if (budget_ && bytes.size() >= *budget_) {
      sent.append(bytes.substr(0, *budget_));
      Drop();
      Event().Raise();
      return;
    }
    if (budget_) *budget_ -= bytes.size();
    sent.append(bytes);
    writeEnds.push_back(sent.size());
  }
  void SetDtr(int level) override { calls.push_back(level ? "DTR1" : "DTR0"); }
  bool InputReady() override {
    if (Lost()) return !noticed_;
    if (dropAt_ && clock_.NowMs() >= *dropAt_) return true;
    return !input_.empty() && input_.front().at <= clock_.NowMs();
  }
  std::optional<std::int64_t> NextEventMs() const override {
    if (Lost()) return std::nullopt;
    std::optional<std::int64_t> next;
    if (!input_.empty()) next = input_.front().at;
    if (dropAt_ && (!next || *dropAt_ < *next)) next = dropAt_;
    return next;
  }

  // The carrier goes once `bytes` more have been sent.
  void LoseCarrierAfterBytes(std::size_t bytes) { budget_ = bytes; }
  void LoseCarrierAfter(std::int64_t ms) { dropAt_ = clock_.NowMs() + ms; }
  // Bytes arriving `afterMs` after the previous scripted input (or now).
  void Receive(std::string_view bytes, std::int64_t afterMs = 0) {
    const std::int64_t at = (input_.empty() ? clock_.NowMs() : input_.back().at) + afterMs;
    for (char c : bytes) input_.push_back({at, c});
  }
  std::optional<std::int64_t> LostAtMs() const { return lostAt_; }
  std::size_t Unread() const { return input_.size(); }

  std::string sent;
  std::vector<std::size_t> writeEnds;  // the size of `sent` after each whole write
  std::vector<std::string> calls;
  int opens = 0;
  int opensAfterLoss = 0;

 private:
  bool Lost() const { return lostAt_.has_value(); }
  void Drop() {
    if (!lostAt_) lostAt_ = clock_.NowMs();
  }
  struct In {
    std::int64_t at;
    char byte;
  };
  FakeClock& clock_;
  std::deque<In> input_;
  bool open_ = false;
  bool noticed_ = false;
  std::optional<std::size_t> budget_;
  std::optional<std::int64_t> dropAt_;
  std::optional<std::int64_t> lostAt_;
};

// One caller's run of the installed door: DOOR.SYS for "Joe Caller" with 45 minutes left, the
// showing mode 0 (the screen on every call).
struct Night {
  Night() {
    clock.Set(1994, 3, 15, 12, 0, 0);
    system.workDir = dir.Path();
    dir.Write("DOOR.SYS", tamarack::platform::ReadFileBytes(
                              SourceDir() / "tests/dropfiles/fixtures/text/DOOR.SYS"));
    dir.Write("MARIGOLD.CFG", (dir / "DOOR.SYS").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
    dir.Write("MARI!.SYS", "0\r\n");
    dir.Write("MARI!.SPE", "");
    dir.Write("MARI!.USR", "1\r\n\"Ann\",4\r\n");
    dir.Write("mari!.scr", "\x1b[1;33;44mWelcome\r\nto the door\r\n");
    system.commandLine = (dir / "MARIGOLD.CFG").string();
  }
  int Run() {
    guard.Arm();
    startMs = clock.NowMs();
    return tamarack::RunDoor(door, [](tamarack::Door& d) { marigold::MarigoldMain(d); });
  }
  std::int64_t ElapsedMs() { return clock.NowMs() - startMs; }
  std::vector<std::string> DoorSys() const {
    return tamarack::platform::SplitTextLines(dir.Read("DOOR.SYS"));
  }
  // The writer turns line 17's "01/15/94" into "01-15-94": the file went back to the BBS.
  bool DropFileWrittenBack() const {
    const auto lines = DoorSys();
    return lines.size() == 52 && lines[16] == "01-15-94";
  }
  std::string Row(int row) const {
    std::string out;
    for (int c = 1; c <= tamarack::platform::kScreenCols; ++c) {
      out += static_cast<char>(screen.At(row, c).ch);
    }
    return out;
  }
  bool CarrierMessageShown() const { return Row(10).find("Carrier lost ...") != std::string::npos; }

  TempDir dir;
  FakeClock clock;
  GuardedClock guard{clock};
  tamarack::platform::TextScreen screen;
  tamarack::platform::AnsiConsole console{screen};
  tamarack::platform::NoView view;
  tamarack::platform::ScriptedKeyboard keyboard{clock};
  NightLine line{clock};
  tamarack::platform::FakeSystem system;
  tamarack::Door door{tamarack::Services{guard, screen, console, view, keyboard, line, system}};
  std::int64_t startMs = 0;
};

// How a call ends when nothing goes wrong on the line.
struct Ending {
  const char* name;
  void (*script)(Night&);
};
const Ending kEndings[] = {
    {"caller presses Enter", [](Night& n) { n.line.Receive("\r", 5000); }},
    {"sysop's F8", [](Night& n) { n.keyboard.Press(kF8, 3000); }},
    {"keyboard timeout", [](Night&) {}},
    {"time used up",
     [](Night& n) {
       for (int i = 0; i < 10; ++i) n.keyboard.Press(kDown, 1000);
     }},
    {"chat, then Enter",
     [](Night& n) {
       n.keyboard.Press(kF10, 1000);
       n.line.Receive("hello sysop\r", 2000);
       n.keyboard.Press("\x1b", 4000);
       n.line.Receive("\r", 3000);  // the prompt after the chat
       n.line.Receive("\r", 1000);  // the persuasion screen's prompt
     }},
};

TEST(AdversaryNight, EveryEndingHoldsWhenTheCarrierGoesInAnyWriteOfTheCall) {
  for (const Ending& ending : kEndings) {
    // The whole call once, to learn how many bytes it sends.
    Night whole;
    ending.script(whole);
    ASSERT_EQ(whole.Run(), 0) << ending.name;
    ASSERT_FALSE(whole.guard.overran) << ending.name;
    ASSERT_TRUE(whole.DropFileWrittenBack()) << ending.name;
    const std::size_t total = whole.line.sent.size();
    ASSERT_GT(total, 100u) << ending.name;
    // The carrier goes at the first byte, the last byte and the middle of every write.
    std::set<std::size_t> budgets;
    std::size_t begin = 0;
    for (std::size_t end : whole.line.writeEnds) {
      budgets.insert({begin, begin + 1, (begin + end) / 2, end - 1});
      begin = end;
    }
    for (std::size_t budget : budgets) {
      Night n;
      ending.script(n);
      n.line.LoseCarrierAfterBytes(budget);
      const int code = n.Run();
      SCOPED_TRACE(std::string(ending.name) + ", carrier gone after byte " +
                   std::to_string(budget));
      ASSERT_FALSE(n.guard.overran);
      ASSERT_EQ(code, 0);
      ASSERT_EQ(n.line.sent.size(), budget);  // nothing went out after the hang-up
      ASSERT_TRUE(n.line.LostAtMs().has_value());
      // The door ends soon after the hang-up (the timeout's own 3-second pause at most) and
      // never waits for a caller who is gone.
      ASSERT_LE(n.clock.NowMs() - *n.line.LostAtMs(), 4000);
      ASSERT_TRUE(n.DropFileWrittenBack());
      ASSERT_TRUE(n.CarrierMessageShown());
      ASSERT_EQ(n.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
      ASSERT_EQ(n.line.opensAfterLoss, 0);  // no line reset after the hang-up
      ASSERT_EQ(n.line.calls.back(), "Close");
    }
  }
}

TEST(AdversaryNight, CarrierGoingWhileTheSysopChatsOrShellsEndsTheDoor) {
  struct Case {
    const char* name;
    void (*script)(Night&);
    int chatActive;  // a door ended from inside the chat never closed it
  };
  const Case cases[] = {
      {"inside the chat", [](Night& n) { n.keyboard.Press(kF10, 1000); }, 1},
      {"inside the chat, while the caller types",
       [](Night& n) {
         n.keyboard.Press(kF10, 1000);
         n.line.Receive("I am typing a long line and then I hang up", 2000);
       },
       1},
      {"at the prompt after the shell", [](Night& n) { n.keyboard.Press(kF5, 1000); }, 0},
      {"a shell inside the chat",
       [](Night& n) {
         n.keyboard.Press(kF10, 1000);
         n.keyboard.Press(kF5, 1000);
       },
       1},
  };
  for (const Case& c : cases) {
    Night n;
    c.script(n);
    n.line.LoseCarrierAfter(10000);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_LT(n.ElapsedMs(), 11000);
    EXPECT_TRUE(n.DropFileWrittenBack());
    EXPECT_TRUE(n.CarrierMessageShown());
    EXPECT_EQ(n.door.record.chatActive, c.chatActive);
  }
}

// A door of the kit that keeps going when the carrier goes: it turns local and the prompts
// stop waiting for the caller.
TEST(AdversaryNight, ADoorThatSurvivesALostCarrierTurnsLocalAndStillEnds) {
  struct Case {
    const char* name;
    void (*script)(Night&);
  };
  const Case cases[] = {
      {"at the prompt", [](Night&) {}},
      {"inside a chat", [](Night& n) { n.keyboard.Press(kF10, 1000); }},
      {"inside a chat the caller types in",
       [](Night& n) {
         n.keyboard.Press(kF10, 1000);
         n.line.Receive("typing when the line goes", 2000);
       }},
  };
  for (const Case& c : cases) {
    Night n;
    c.script(n);
    n.line.LoseCarrierAfter(5000);
    n.guard.Arm();
    const int code = tamarack::RunDoor(n.door, [](tamarack::Door& d) {
      d.record.doorName = "Marigold!";
      tamarack::DoorStart(d);
      d.record.ansiCapable = -1;
      d.record.ansiOn = -1;
      d.record.exitOnCarrierLoss = 0;
      tamarack::PressEnter(d);
      tamarack::PressEnter(d);  // returns at once: nobody is left to answer
      tamarack::DoorExit(d, "Y");
    });
    SCOPED_TRACE(c.name);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_LT(n.clock.NowMs() - *n.line.LostAtMs(), 1000);
    EXPECT_EQ(n.door.record.carrierLost, 1);
    EXPECT_EQ(n.door.record.localMode, 1);
    EXPECT_EQ(n.door.record.chatActive, 0);
    EXPECT_EQ(n.line.opens, 1);
    EXPECT_TRUE(n.DropFileWrittenBack());
    // The farewell was shown on the local screen only.
    EXPECT_EQ(n.line.sent.find("Thank you for using"), std::string::npos);
  }
}

// Bytes a caller's modem or a broken terminal may send: none of them answers the prompt, and
// none counts as activity, so the keyboard timeout still ends the call.
TEST(AdversaryNight, NoiseFromTheCallerNeitherAnswersThePromptNorKeepsTheCallAlive) {
  std::string controls;
  for (int c = 1; c < 32; ++c) {
    if (c != 8 && c != 13) controls += static_cast<char>(c);
  }
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"0xFF", std::string(64, '\xff')},     {"NULs", std::string(64, '\0')},
      {"control characters", controls},      {"bytes above 127", high},
      {"backspaces", std::string(64, '\b')},
  };
  for (const auto& c : cases) {
    Night n;
    // A burst every 2 seconds for five minutes.
    for (int i = 0; i < 150; ++i) n.line.Receive(c.bytes, 2000);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_GE(n.ElapsedMs(), 240000);
    EXPECT_LT(n.ElapsedMs(), 250000);
    EXPECT_NE(n.line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
    EXPECT_TRUE(n.DropFileWrittenBack());
    // A wait per burst and per second; a NUL reads as "nothing received", which costs a wait
    // that returns at once.
    EXPECT_LT(n.guard.Waits(), 2000 + 150 * 64);
  }
}

TEST(AdversaryNight, AFloodWithoutALineEndIsHandledWithoutABusyLoop) {
  // One printable byte answers the prompt; the rest stays unread.
  {
    Night n;
    n.line.Receive(std::string(1 << 20, 'A'), 1000);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_LT(n.ElapsedMs(), 2000);
    EXPECT_GT(n.line.Unread(), (1u << 20) - 10);
    EXPECT_TRUE(n.DropFileWrittenBack());
  }
  // In a chat every byte is echoed: a very long word, and a very long text with blanks that
  // wraps over far more than the 20 lines an input keeps, both ending in one Enter.
  const std::string word(20000, 'x');
  std::string words;
  while (words.size() < 20000) words += "blah blah ";
  for (const std::string* text : std::vector<const std::string*>{&word, &words}) {
    Night n;
    n.keyboard.Press(kF10, 1000);
    n.line.Receive(*text + "\r", 2000);
    n.keyboard.Press("\x1b", 4000);  // at 5 s
    n.line.Receive("\r", 4000);      // the prompt after the chat, at 6 s
    n.line.Receive("\r", 1000);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_LT(n.ElapsedMs(), 10000);
    EXPECT_EQ(n.line.Unread(), 0u);
    EXPECT_TRUE(n.DropFileWrittenBack());
    EXPECT_LT(n.guard.Waits(), 100);
  }
}

// The sysop's keys at the persuasion prompt, with the caller typing at the same moment.
TEST(AdversaryNight, SysopKeysAmidTheCallersTypingKeepTheirEffectsAndTheCallEnds) {
  struct Case {
    const char* name;
    void (*script)(Night&);
    int doorSysLine;  // 1-based line of DOOR.SYS to check
    const char* expected;
  };
  const Case cases[] = {
      {"Up twice and Down once give 5 minutes",
       [](Night& n) {
         n.keyboard.Press(kUp, 1000);
         n.keyboard.Press(kUp, 0);
         n.keyboard.Press(kDown, 0);
         n.line.Receive("\x01\x02", 1000);
         n.line.Receive("\r", 1000);
       },
       19, "50"},
      {"Left three times, Right once lower the level by 2",
       [](Night& n) {
         for (const std::string& k : {kLeft, kLeft, kLeft, kRight}) n.keyboard.Press(k, 500);
         n.line.Receive("\xff\xff", 1000);
         n.line.Receive("\r", 2000);
       },
       15, "98"},
      {"Home, F9, F9, Home with the caller's Enter in the same moment",
       [](Night& n) {
         for (const std::string& k : {kHome, kF9, kF9, kHome}) n.keyboard.Press(k, 1000);
         n.line.Receive("\r", 4000);
       },
       6, "Y"},
      {"F9 turns the local screen off for the rest of the call",
       [](Night& n) {
         n.keyboard.Press(kF9, 1000);
         n.line.Receive("\r", 2000);
       },
       6, "N"},
      {"a chat both type in at once, then a shell inside it",
       [](Night& n) {
         n.keyboard.Press(kF10, 1000);
         for (char c : std::string("sysop here")) n.keyboard.Press(std::string(1, c), 10);
         n.line.Receive("caller here\r", 1000);
         n.keyboard.Press("\r", 0);
         n.keyboard.Press(kF5, 1000);
         n.keyboard.Press("\r", 1000);  // the prompt after the shell
         n.keyboard.Press("\x1b", 1000);
         n.line.Receive("\r", 4000);  // the prompt after the chat
         n.line.Receive("\r", 1000);
       },
       10, "Joe Caller"},
  };
  for (const Case& c : cases) {
    Night n;
    c.script(n);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_LT(n.ElapsedMs(), 60000);  // ended by the caller, not by the timeout
    EXPECT_EQ(n.line.sent.find("Keyboard timeout"), std::string::npos);
    ASSERT_TRUE(n.DropFileWrittenBack());
    EXPECT_EQ(n.DoorSys()[static_cast<std::size_t>(c.doorSysLine - 1)], c.expected);
    EXPECT_EQ(n.door.record.chatActive, 0);
    EXPECT_EQ(n.line.opens, 1);
  }
}

// A hot key that comes in the same moment as the caller's answer is still the sysop's.
TEST(AdversaryNight, ASysopKeyInTheSamePassAsTheCallersAnswerIsNotLost) {
  const struct {
    const char* name;
    std::string key;
    void (*check)(Night&);
  } cases[] = {
      {"Right", kRight, [](Night& n) { EXPECT_EQ(n.DoorSys()[14], "101"); }},
      {"Up", kUp, [](Night& n) { EXPECT_EQ(n.DoorSys()[18], "50"); }},
      {"F10", kF10,
       [](Night& n) { EXPECT_NE(n.line.sent.find("Sysop CHAT active at"), std::string::npos); }},
  };
  for (const auto& c : cases) {
    Night n;
    n.keyboard.Press(c.key, 2000);
    n.line.Receive("\r", 2000);
    n.keyboard.Press("\x1b", 1000);  // ends a chat, if one started
    n.line.Receive("\r", 2000);      // the prompt after a chat
    n.line.Receive("\r", 1000);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    ASSERT_TRUE(n.DropFileWrittenBack());
    c.check(n);
  }
}

TEST(AdversaryNight, TakingTimeAwayAtThePromptEndsTheCallAtOnce) {
  Night n;
  for (int i = 0; i < 20; ++i) n.keyboard.Press(kDown, 200);
  EXPECT_EQ(n.Run(), 0);
  EXPECT_FALSE(n.guard.overran);
  EXPECT_LT(n.ElapsedMs(), 5000);
  EXPECT_NE(n.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_NE(n.line.sent.find("Thank you for using"), std::string::npos);
  EXPECT_GT(n.keyboard.Left(), 0u);  // ended before the sysop stopped pressing
  ASSERT_TRUE(n.DropFileWrittenBack());
  EXPECT_EQ(n.DoorSys()[18], "0");
}

// Giving a caller more and more time must never turn into taking it all away.
TEST(AdversaryNight, GivingTimeWithoutEndNeverThrowsTheCallerOut) {
  Night n;
  for (int i = 0; i < 7000; ++i) n.keyboard.Press(kUp, 20);
  n.line.Receive("\r", 200000);
  EXPECT_EQ(n.Run(), 0);
  EXPECT_FALSE(n.guard.overran);
  EXPECT_EQ(n.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_EQ(n.keyboard.Left(), 0u);
  ASSERT_TRUE(n.DropFileWrittenBack());
  EXPECT_GT(n.door.record.minutesLeftNow, 30000);
}

TEST(AdversaryNight, AfterMidnightTheIdleCallerIsTimedOut) {
  Night n;
  n.clock.Set(1994, 3, 15, 23, 58, 0);
  EXPECT_EQ(n.Run(), 0);
  EXPECT_FALSE(n.guard.overran);
  // The idle time counts on past midnight: the keyboard timeout, not the 45 minutes, ends it.
  EXPECT_NE(n.line.sent.find("Keyboard timeout"), std::string::npos);
  EXPECT_EQ(n.line.sent.find("Sorry, but your time has expired!"), std::string::npos);
  EXPECT_GT(n.ElapsedMs(), 242'900);
  EXPECT_LT(n.ElapsedMs(), 244'000);
  EXPECT_TRUE(n.DropFileWrittenBack());
  EXPECT_LT(n.guard.Waits(), 400);  // about one wait a second
}

TEST(AdversaryNight, OddScreenFilesNeverStopTheCall) {
  std::string binary;
  for (int i = 0; i < 20000; ++i) binary += static_cast<char>((i * 7919 + i / 256) % 256);
  std::string hugeControl = "\x1b[s";
  while (hugeControl.size() < (8u << 20)) hugeControl += "\x1b[1;31mX\x1b[2C\x1b[A\x1b[B";
  std::string noise;
  for (int i = 0; i < 4096; ++i) noise += "\x1b[" + std::to_string(i * 977) + ";";
  const struct {
    const char* name;
    std::optional<std::string> bytes;  // none: a directory of that name
  } cases[] = {
      {"empty", std::string()},        {"a directory", std::nullopt},
      {"binary bytes", binary},        {"cursor control, no line ends, 8 MiB", hugeControl},
      {"unfinished sequences", noise}, {"one line of 1 MiB", std::string(1 << 20, 'Z')},
  };
  for (const auto& c : cases) {
    Night n;
    fs::remove(n.dir / "mari!.scr");
    if (c.bytes) {
      n.dir.Write("mari!.scr", *c.bytes);
    } else {
      fs::create_directory(n.dir / "mari!.scr");
    }
    n.line.Receive("\r", 5000);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_LT(n.ElapsedMs(), 8000);
    EXPECT_TRUE(n.DropFileWrittenBack());
    // The overlays still land on the caller's screen.
    EXPECT_NE(n.line.sent.find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
    EXPECT_FALSE(fs::exists(n.dir / "TAMRAK.ERR"));
  }
}

TEST(AdversaryNight, AnOrdinaryScreenFileOfManyPagesWaitsAtEachPage) {
  std::string text;
  for (int i = 1; i <= 100000; ++i) text += "line " + std::to_string(i) + "\r\n";
  const struct {
    const char* name;
    void (*script)(Night&);
    bool timeout;
  } cases[] = {
      {"E stops the paging", [](Night& n) { n.line.Receive("e\r", 2000); }, false},
      {"nobody answers", [](Night&) {}, true},
      {"the carrier goes at the third page",
       [](Night& n) {
         n.line.Receive(" ", 1000);
         n.line.Receive(" ", 1000);
         n.line.LoseCarrierAfter(2500);
       },
       false},
  };
  for (const auto& c : cases) {
    Night n;
    n.dir.Write("mari!.scr", text);
    c.script(n);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_EQ(n.line.sent.find("Keyboard timeout") != std::string::npos, c.timeout);
    EXPECT_EQ(n.line.sent.find("line 100\r\n"), std::string::npos);  // no page past the answer
    EXPECT_TRUE(n.DropFileWrittenBack());
  }
}

TEST(AdversaryNight, ADropFileThatSaysLocalKeepsOffTheLine) {
  const struct {
    const char* name;
    void (*script)(Night&);
    bool timeout;
    int shells;
  } cases[] = {
      {"the sysop presses Enter", [](Night& n) { n.keyboard.Press("\r", 3000); }, false, 0},
      {"nobody is there", [](Night&) {}, true, 0},
      {"the sysop shells and chats",
       [](Night& n) {
         n.keyboard.Press(kF5, 1000);
         n.keyboard.Press("\r", 1000);
         n.keyboard.Press(kF10, 1000);
         n.keyboard.Press("\x1b", 1000);
         n.keyboard.Press("\r", 1000);
         n.keyboard.Press("\r", 1000);
       },
       false, 1},
  };
  for (const auto& c : cases) {
    Night n;
    std::string doorSys = n.dir.Read("DOOR.SYS");
    doorSys.replace(0, 5, "COM0:");
    n.dir.Write("DOOR.SYS", doorSys);
    n.line.Receive("\r", 100);  // a line that is not the caller's must not be read
    c.script(n);
    SCOPED_TRACE(c.name);
    EXPECT_EQ(n.Run(), 0);
    EXPECT_FALSE(n.guard.overran);
    EXPECT_EQ(n.door.record.localMode, 1);
    EXPECT_TRUE(n.line.calls.empty());
    EXPECT_TRUE(n.line.sent.empty());
    EXPECT_EQ(n.line.Unread(), 1u);
    EXPECT_EQ(n.ElapsedMs() >= 240000, c.timeout);
    EXPECT_TRUE(n.DropFileWrittenBack());
    EXPECT_EQ(n.system.shells, c.shells);
  }
}

}  // namespace
