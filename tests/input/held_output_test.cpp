// What a kit routine sends goes out in one write (the line is held for the routine), before
// any wait for a key or for time, byte for byte as the writes one by one would have sent it; a
// hang-up during held output still ends the door at the next check. On a real descriptor (a
// sequenced-packet socket, where each write is one message) and on the fakes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/serial/stream_line.h"
#include "platform/signals.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/run_door.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/prompts.h"
#include "tamarack/input/show_file.h"
#include "tamarack/platform/fake/fake_clock.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tamarack/platform/fake/recording_line.h"
#include "tamarack/platform/fake/scripted_keyboard.h"
#include "tamarack/platform/screen/pc_keys.h"
#include "tests/input/caller.h"
#include "tests/serial/line_fixtures.h"

namespace {

using namespace tamarack;
namespace tt = tamarack::testing;
using tt::Fd;
namespace signals = platform::signals;

// The sysop's keyboard of the real-line door: never a key; at each of the door's waits that
// watches the keyboard, `atWait` looks at what the caller has received by then.
class WaitProbe final : public platform::Keyboard {
 public:
  std::function<void()> atWait;
  std::string ReadKey() override { return {}; }
  bool InputReady() override {
    if (atWait) atWait();
    return false;
  }
};

// A remote ANSI caller on a real descriptor: the door's side of a sequenced-packet socket pair
// as a raw line; the test is the caller on the other side.
struct RealLineCall {
  RealLineCall() {
    int sv[2] = {-1, -1};
    socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, sv);
    caller.Reset(sv[1]);
    doorSide.Reset(sv[0]);
    line = std::make_unique<platform::RawLine>(system, doorSide.get(), doorSide.get(), "test");
    door = std::make_unique<Door>(Services{clock, screen, console, view, keyboard, *line, system});
    system.workDir = dir.Path();
    tt::SetRemoteCallerRecord(door->record);
    screen.SetScrollArea(1, 23);  // as the status bar leaves it
    line->Open({});
  }
  // The writes that have reached the caller, one string each, since the last look.
  std::vector<std::string> Writes() {
    std::vector<std::string> out;
    static char buf[1 << 18];
    for (;;) {
      const ssize_t n = recv(caller.get(), buf, sizeof buf, MSG_DONTWAIT);
      if (n <= 0) break;
      out.emplace_back(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // The caller presses Enter once, at the first wait.
  void EnterAtFirstWait() {
    keyboard.atWait = [this] {
      if (answered) return;
      answered = true;
      atWait = Writes();
      tt::WriteAll(caller.get(), "\r");
    };
  }

  tt::TempDir dir;
  platform::FakeClock clock;
  platform::TextScreen screen;
  platform::AnsiConsole console{screen};
  platform::NoView view;
  WaitProbe keyboard;
  platform::FakeSystem system;
  Fd doorSide, caller;
  std::unique_ptr<platform::RawLine> line;
  std::unique_ptr<Door> door;
  bool answered = false;
  std::vector<std::string> atWait;  // what the caller had when the door first waited
};

std::string Joined(const std::vector<std::string>& writes) {
  std::string all;
  for (const std::string& w : writes) all += w;
  return all;
}

// The same routine on the fakes, batched as the real lines are or write by write as before the
// holds: the caller's bytes and the number of writes.
struct OnFakes {
  std::string sent;
  int writes = 0;
};
OnFakes RunOnFakes(bool batches, const std::function<void(Door&)>& body) {
  tt::Caller f;
  f.line.batches = batches;
  f.line.Receive("\r");
  f.Run(body);
  return {f.line.sent, f.line.writes};
}

void PrintHello(Door& d) {
  PrintAt(d, "Hello, @Joe@!", {.fg = 14, .row = 10, .col = 10, .newline = true});
}

TEST(HeldOutput, APrintAtIsOneWrite) {
  RealLineCall call;
  PrintHello(*call.door);
  const std::vector<std::string> writes = call.Writes();
  EXPECT_EQ(writes.size(), 1u);
  const OnFakes before = RunOnFakes(false, PrintHello);
  EXPECT_EQ(before.writes, 2) << "the text and its line end, before the holds";
  EXPECT_EQ(Joined(writes), before.sent);
  EXPECT_EQ(RunOnFakes(true, PrintHello).writes, 1);
}

TEST(HeldOutput, APromptIsOneWriteSentBeforeTheWaitForItsKey) {
  RealLineCall call;
  call.EnterAtFirstWait();
  PressEnter(*call.door);
  ASSERT_TRUE(call.answered) << "the door waited for the caller";
  ASSERT_EQ(call.atWait.size(), 1u) << "the whole prompt, in one write, before the wait";
  EXPECT_NE(call.atWait[0].find("Press <"), std::string::npos);
  EXPECT_NE(call.atWait[0].find("ENTER"), std::string::npos);
  const std::vector<std::string> after = call.Writes();
  EXPECT_EQ(after.size(), 1u) << "the prompt taken away, in one write";
  const OnFakes before = RunOnFakes(false, [](Door& d) { PressEnter(d); });
  EXPECT_GE(before.writes, 5);
  EXPECT_EQ(call.atWait[0] + Joined(after), before.sent);
  // With the Enter there at once the door never waits: the prompt and its clearing, one write.
  EXPECT_EQ(RunOnFakes(true, [](Door& d) { PressEnter(d); }).writes, 1);
}

// A failure inside a routine that has sent part of its output: the part goes out before the
// error report's pause, in order, and the door ends as ever.
TEST(HeldOutput, OutputBeforeAnErrorReportGoesOutBeforeItsPause) {
  RealLineCall call;
  call.keyboard.atWait = [&call] {
    if (!call.answered) call.atWait = call.Writes();
    call.answered = true;
  };
  const int code = RunDoor(*call.door, [](Door& d) {
    KitRoutine(d, Module::kDisplay, 1000, [&](LocationScope&) {
      PrintAt(d, "Half a screen", {.row = 5, .col = 1});
      PrintAt(d, " and a little more", {});
      throw std::runtime_error("broken");
    });
  });
  EXPECT_EQ(code, 0);
  ASSERT_TRUE(call.answered);
  ASSERT_EQ(call.atWait.size(), 1u);
  EXPECT_NE(call.atWait[0].find("Half a screen"), std::string::npos);
  EXPECT_NE(call.atWait[0].find(" and a little more"), std::string::npos);
  EXPECT_TRUE(call.Writes().empty()) << "the report sends the caller nothing";
  EXPECT_TRUE(std::filesystem::exists(call.dir / "TAMRAK.ERR"));
}

TEST(HeldOutput, TheFarewellIsOneWriteAndEverythingBeforeItGoesFirst) {
  const auto body = [](Door& d) {
    PrintAt(d, "Last words", {.row = 5, .col = 1});
    DoorExit(d, Ending::kFarewell);
  };
  RealLineCall call;
  EXPECT_EQ(RunDoor(*call.door, body), 0);
  const std::vector<std::string> writes = call.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_NE(writes[0].find("Last words"), std::string::npos);
  EXPECT_NE(writes[1].find("Thank you for using"), std::string::npos);
  EXPECT_EQ(Joined(writes), RunOnFakes(false, body).sent);
}

class HeldOutputSignals : public ::testing::Test {
 protected:
  void SetUp() override { signals::ResetForTest(); }
  void TearDown() override { signals::ResetForTest(); }
};

// A routine sending line after line with a check after each, as ShowFile does: SIGHUP comes
// while its output is held; the next line's Transmit sees it, the check ends the door through
// the carrier watch, and the caller got exactly the lines sent before the signal.
TEST_F(HeldOutputSignals, AHangUpDuringHeldOutputEndsTheDoorAtTheNextCheck) {
  RealLineCall call;
  call.line->Event().Install([&call] { CarrierCheck(*call.door); });
  call.line->Event().Enable();
  int sent = 0;
  const int code = RunDoor(*call.door, [&sent](Door& d) {
    KitRoutine(d, Module::kCore, 1000, [&](LocationScope&) {
      for (; sent < 100; ++sent) {
        d.io.line.Transmit("line " + std::to_string(sent) + "\r\n");
        if (sent == 3) kill(getpid(), SIGHUP);
        d.CheckEvents();
      }
    });
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(sent, 4) << "the Transmit after the signal raised the event; its check ended";
  EXPECT_EQ(Joined(call.Writes()), "line 0\r\nline 1\r\nline 2\r\nline 3\r\n");
}

// A clock that counts the door's waits made while the line holds output back.
class WatchingClock final : public platform::Clock {
 public:
  WatchingClock(platform::FakeClock& clock, const platform::RecordingLine& line)
      : clock_(clock), line_(line) {}
  platform::ClockReading Now() override { return clock_.Now(); }
  std::int64_t NowMs() override { return clock_.NowMs(); }
  std::uint32_t Ticks() override { return clock_.Ticks(); }
  bool Wait(std::int64_t ms, std::span<platform::Waitable* const> wake) override {
    ++waits;
    if (line_.Held() > 0) ++waitsWithOutputHeld;
    return clock_.Wait(ms, wake);
  }
  int waits = 0;
  int waitsWithOutputHeld = 0;

 private:
  platform::FakeClock& clock_;
  const platform::RecordingLine& line_;
};

struct WatchedCall : tt::FakeParts {
  explicit WatchedCall(bool batches) {
    line.batches = batches;
    system.workDir = dir.Path();
    tt::SetRemoteCallerRecord(door.record);
    screen.SetScrollArea(1, 23);
    line.Open({});
  }
  tt::TempDir dir;
  WatchingClock watching{clock, line};
  Door door{Services{watching, screen, console, view, keyboard, line, system}};
};

// A call through the kit's waiting routines: prompts, a typed line with its echo, a paged text
// file, an idle caller's keyboard timeout and its farewell. No wait ever finds output held,
// and the caller gets the same bytes at the same times as before the holds, in far fewer writes.
TEST(HeldOutput, NoWaitFindsOutputHeldAndTheCallerGetsTheSameBytes) {
  std::string text;
  for (int i = 1; i <= 50; ++i) text += "Text line " + std::to_string(i) + "\r\n";
  const auto run = [&](bool batches) {
    WatchedCall call(batches);
    call.dir.Write("TEXT.TXT", text);
    call.line.Receive("\r", 5000);   // the first prompt
    call.line.Receive("Joe", 2000);  // the name, two seconds later
    call.line.Receive("\r", 1000);
    call.line.Receive("\r", 1000);    // the second prompt
    call.line.Receive("\r\r", 3000);  // the text file's pages
    const int code = RunDoor(call.door, [](Door& d) {
      PrintHello(d);
      PressEnter(d);
      GetKey(d, {.prompt = "Your name? ", .maxLength = 20});
      PressEnterOrExit(d);
      ShowFile(d, "TEXT.TXT", {.pauseAtEnd = true});
      WaitSeconds(d, 1);
      GetKey(d, {.prompt = "Anything else? "});  // nobody answers: the keyboard timeout
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(call.watching.waitsWithOutputHeld, 0);
    EXPECT_GT(call.watching.waits, 10);
    return std::tuple{call.line.sent, call.clock.NowMs(), call.line.writes};
  };
  const auto [sentBefore, endBefore, writesBefore] = run(false);
  const auto [sent, end, writes] = run(true);
  EXPECT_TRUE(sent == sentBefore) << "the same bytes in the same order";
  EXPECT_NE(sent.find("Text line 50"), std::string::npos);
  EXPECT_NE(sent.find("Keyboard timeout"), std::string::npos);
  EXPECT_EQ(end, endBefore) << "and at the same times";
  EXPECT_LT(writes * 4, writesBefore) << writes << " writes, " << writesBefore << " before";
}

// The sysop's shell is a pause too: the caller is told before it starts, not after it ends.
class ShellSystem final : public platform::System {
 public:
  explicit ShellSystem(const platform::RecordingLine& line) : line_(line) {}
  std::string CommandLine() override { return {}; }
  std::optional<std::string> GetEnv(const std::string&) override { return std::nullopt; }
  std::pair<int, int> OsVersion() override { return {6, 1}; }
  std::filesystem::path WorkDir() override { return dir.Path(); }
  std::optional<int> RunShell() override {
    heldAtShell = line_.Held();
    sentAtShell = line_.sent;
    return 0;
  }
  void ErrorOutput(std::string_view) override {}
  tt::TempDir dir;
  std::size_t heldAtShell = 0;
  std::string sentAtShell;

 private:
  const platform::RecordingLine& line_;
};

TEST(HeldOutput, TheCallerHearsOfTheSysopsShellBeforeItRuns) {
  tt::FakeParts f;
  platform::RecordingLine& line = f.line;
  platform::ScriptedKeyboard& keyboard = f.keyboard;
  ShellSystem system{line};
  Door door{Services{f.clock, f.screen, f.console, f.view, keyboard, line, system}};
  tt::SetRemoteCallerRecord(door.record);
  line.Open({});
  keyboard.Press(std::string(1, '\0') + static_cast<char>(platform::keys::kF5 >> 8), 1000);
  line.Receive("\r", 2000);  // "I'm back": Enter
  line.Receive("\r", 1000);  // the interrupted prompt
  PressEnter(door);
  EXPECT_EQ(system.heldAtShell, 0u);
  EXPECT_NE(system.sentAtShell.find("Sysop has exited to DOS"), std::string::npos);
  EXPECT_NE(line.sent.find("I'm back."), std::string::npos);
}

}  // namespace
