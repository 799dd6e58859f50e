// Terminal detection on fake terminals: one that answers as an ANSI terminal showing a cell per
// byte, one that answers as a UTF-8 terminal, one that never answers; the bound, the caller's
// typing meanwhile, and TAMARACK_CHARSET=auto at start-up.
#include "tamarack/core/detect_terminal.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/serial/charset_line.h"
#include "tamarack/core/carrier_watch.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/output.h"
#include "tests/support/fake_door.h"

namespace tamarack {
namespace {

using platform::Charset;

// A caller's terminal on the caller's conventions (CharsetLine) over a recording wire, the
// record a remote caller's whose drop file said nothing of ANSI.
struct Terminal : testing::FakeDoor {
  explicit Terminal(bool detect = false)
      : wire(*new platform::RecordingLine(clock)),
        caller(system, std::unique_ptr<platform::SerialLine>(&wire), Charset::kCp437, {}, detect),
        d(Services{clock, screen, console, view, keyboard, caller, system}) {
    testing::SetRemoteCallerRecord(d.record);
    d.record.ansiCapable = 0;
    d.record.ansiOn = 0;
    caller.Open({});
  }
  // What the door reads from the line now, all of it.
  std::string Keys() {
    std::string keys;
    for (int c; (c = caller.ReadChar()) != 0;) keys += static_cast<char>(c);
    return keys;
  }
  platform::RecordingLine& wire;  // owned by `caller`
  platform::CharsetLine caller;
  Door d;
};

TEST(DetectTerminal, TellsTheTerminalFromItsAnswer) {
  const struct {
    const char* name;
    const char* answer;  // nullptr: none
    std::int64_t afterMs;
    bool answered;
    std::optional<Charset> charset;
    std::int64_t ms;
  } cases[] = {
      {"ANSI, a cell per byte", "\x1B[7;5R", 40, true, Charset::kCp437, 40},
      {"ANSI and UTF-8", "\x1B[7;3R", 40, true, Charset::kUtf8, 40},
      {"ANSI, a column that tells nothing", "\x1B[7;9R", 40, true, std::nullopt, 40},
      {"never answers", nullptr, 0, false, std::nullopt, 1000},
      {"answers after the bound", "\x1B[7;3R", 1500, false, std::nullopt, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Terminal t;
    if (c.answer != nullptr) t.wire.Receive(c.answer, c.afterMs);
    const std::int64_t start = t.clock.NowMs();
    const DetectedTerminal found = DetectTerminal(t.d);
    EXPECT_EQ(found.answered, c.answered);
    EXPECT_EQ(found.charset, c.charset);
    EXPECT_EQ(found.ms, c.ms);
    EXPECT_EQ(t.clock.NowMs() - start, c.ms) << "the caller waited no longer";
    EXPECT_EQ(found.typed, 0u);
    // The question, then its erasing, and nothing else.
    EXPECT_EQ(t.wire.sent, std::string(kDetectQuestion) + std::string(kDetectErase));
    EXPECT_EQ(t.wire.writes, 2);
    EXPECT_EQ(t.d.record.ansiCapable, c.answered ? -1 : 0);
    EXPECT_EQ(t.d.record.ansiOn, c.answered ? -1 : 0);
    EXPECT_EQ(t.caller.CharsetInUse(), c.charset.value_or(Charset::kCp437));
    // What the door sends next is in the character set found; a late answer is no key of a
    // letter (the input drops escape sequences).
    t.wire.TakeSent();
    PrintAt(t.d, "[\xC4]", {.literal = true});
    EXPECT_NE(t.wire.TakeSent().find(c.charset == Charset::kUtf8 ? "[\xE2\x94\x80]" : "[\xC4]"),
              std::string::npos);
  }
}

TEST(DetectTerminal, TheBoundIsTheDoorsAndTheRecordMayStay) {
  Terminal t;
  const DetectedTerminal found =
      DetectTerminal(t.d, {.timeoutMs = 250, .setRecord = false, .setCharset = false});
  EXPECT_FALSE(found.answered);
  EXPECT_EQ(found.ms, 250);
  EXPECT_EQ(t.d.record.ansiCapable, 0);
  Terminal u;
  u.d.record.ansiCapable = -1;
  u.wire.Receive("\x1B[1;3R", 10);
  EXPECT_EQ(DetectTerminal(u.d, {.setRecord = false, .setCharset = false}).charset, Charset::kUtf8);
  EXPECT_EQ(u.caller.CharsetInUse(), Charset::kCp437) << "the line's character set stays";
  EXPECT_EQ(u.d.record.ansiCapable, -1);
}

// Keys typed while the door waits for the answer, an escape sequence among them, go to the door
// in order, before what comes after; the answer itself is never one of them.
TEST(DetectTerminal, KeepsWhatTheCallerTypedMeanwhile) {
  Terminal t;
  t.wire.Receive("ab", 5);
  t.wire.Receive("\x1B[A", 5);
  t.wire.Receive("\xC3\xA9\r\n", 5);  // an é typed on the UTF-8 terminal, and Enter
  t.wire.Receive("\x1B[24;3R", 5);
  t.wire.Receive("c", 5);
  const DetectedTerminal found = DetectTerminal(t.d);
  EXPECT_EQ(found.charset, Charset::kUtf8);
  EXPECT_EQ(found.typed, 8u);
  t.clock.Advance(100);
  // The é is read in the character set found (130 in the PC set); CR LF is one Enter.
  EXPECT_EQ(t.Keys(), "ab\x1B[A\x82\rc");
  EXPECT_EQ(t.dir.Read("TAMRAK.LOG").find("8 bytes typed meanwhile kept for the door") !=
                std::string::npos,
            true)
      << t.dir.Read("TAMRAK.LOG");
}

TEST(DetectTerminal, AskedNothingInALocalCallAndEndsOnAHangUp) {
  Terminal local;
  local.d.record.localMode = 1;
  EXPECT_FALSE(DetectTerminal(local.d).answered);
  EXPECT_EQ(local.wire.sent, "");
  Terminal t;
  t.caller.Event().Install([&t] { CarrierCheck(t.d); });  // as start-up leaves the line
  t.caller.Event().Enable();
  t.wire.LoseCarrierAfter(100);
  const std::int64_t start = t.clock.NowMs();
  const int code = RunDoor(t.d, [](Door& d) {
    DetectTerminal(d);
    ADD_FAILURE() << "the door went on after the hang-up";
  });
  EXPECT_EQ(code, 0);
  EXPECT_LE(t.clock.NowMs() - start, 100 + 10) << "the hang-up, not the bound, ended the wait";
}

TEST(TerminalAnswer, ReadsTheReportAndKeepsEveryOtherByte) {
  const struct {
    std::string bytes;
    int column;  // 0: no answer
    std::string typed;
  } cases[] = {
      {"\x1B[12;3R", 3, ""},
      {"x\x1B[A\x1B[2;5R", 5, "x\x1B[A"},
      {"\x1B\x1B[1;3R", 3, "\x1B"},  // Escape, then the answer
      {"\x1BOP\x1B[1;80R", 80, "\x1BOP"},
      {"\x1B[;3R", 0, "\x1B[;3R"},
      {"\x1B[1;2;3R", 0, "\x1B[1;2;3R"},
      {"\x1B[1;3~", 0, "\x1B[1;3~"},
      {"\x1B[11111111111;3R", 0, "\x1B[11111111111;3R"},
      {"\x1B[1;3", 0, "\x1B[1;3"},  // unfinished at the bound
  };
  for (const auto& c : cases) {
    TerminalAnswer answer;
    bool done = false;
    for (const char b : c.bytes) {
      ASSERT_FALSE(done) << "bytes after the answer";
      done = answer.Push(b);
    }
    EXPECT_EQ(done, c.column != 0) << c.bytes.substr(1);
    EXPECT_EQ(answer.Column(), c.column) << c.bytes.substr(1);
    EXPECT_EQ(answer.Typed(), c.typed) << c.bytes.substr(1);
  }
}

// TAMARACK_CHARSET=auto: start-up asks, and the answer decides the character set only; without
// it start-up sends nothing and waits for nothing.
TEST(DetectTerminal, StartUpAsksOnlyWhenTheSysopSaysAuto) {
  for (const bool detect : {true, false}) {
    SCOPED_TRACE(detect ? "auto" : "cp437");
    Terminal t(detect);
    t.dir.Write("DOOR.SYS", platform::ReadFileBytes(testing::SourceDir() /
                                                    "tests/dropfiles/fixtures/text/DOOR.SYS"));
    t.dir.Write("DOOR.CFG", "DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n");
    t.system.commandLine = "door.cfg";
    t.caller.Close();
    t.wire.Receive("\x1B[1;3R", 30);
    const std::int64_t start = t.clock.NowMs();
    RunDoor(t.d, [&](Door& d) {
      DoorStart(d);
      EXPECT_EQ(t.clock.NowMs() - start, detect ? 30 : 0);
      EXPECT_EQ(t.wire.sent,
                detect ? std::string(kDetectQuestion) + std::string(kDetectErase) : std::string());
      EXPECT_EQ(t.caller.CharsetInUse(), detect ? Charset::kUtf8 : Charset::kCp437);
      EXPECT_EQ(d.record.ansiCapable, 0) << "the drop file's word on ANSI stays";
    });
    const std::string log = t.dir.Read("TAMRAK.LOG");
    EXPECT_EQ(log.find("terminal: answered in 30 ms: ANSI, UTF-8") != std::string::npos, detect)
        << log;
  }
}

}  // namespace
}  // namespace tamarack
