// The road of one typical call: DOOR.SYS, the tally, the persuasion screen, Enter, and the
// drop file written back for the BBS.
#include <gtest/gtest.h>

#include "app/marigold.h"
#include "platform/files.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::testing::FakeDoor;
using tamarack::testing::SourceDir;

struct TypicalCall {
  explicit TypicalCall(const char* showMode) {
    f.clock.Set(1994, 3, 15, 12, 0, 0);
    std::filesystem::create_directories(f.dir / "node1");
    f.dir.Write("node1/door.sys", tamarack::platform::ReadFileBytes(
                                      SourceDir() / "tests/dropfiles/fixtures/text/DOOR.SYS"));
    // The drop-file path is upper-cased; the file is still found in lower case on disk.
    f.dir.Write("MARIGOLD.CFG",
                (f.dir / "node1/door.sys").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
    f.dir.Write("MARI!.SYS", showMode);
    f.dir.Write("MARI!.SPE", "Someone Else\r\n");
    f.dir.Write("MARI!.USR", "1\r\n\"Ann\",4\r\n");
    f.dir.Write("mari!.scr", "\x1b[1;33;44mWelcome\r\nto the door\r\n");
    f.system.commandLine = (f.dir / "MARIGOLD.CFG").string();
  }
  int Run() {
    return f.Run([](tamarack::Door& d) { marigold::MarigoldMain(d); });
  }
  std::vector<std::string> DoorSys() {
    return tamarack::platform::SplitTextLines(f.dir.Read("node1/door.sys"));
  }
  FakeDoor f;
};

TEST(TypicalCall, ShowsTheScreenWaitsForEnterAndWritesTheDropFileBack) {
  TypicalCall call("0\r\n");
  call.f.line.Receive("\r", 5000);  // the caller presses Enter after five seconds
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
  const std::string& sent = call.f.line.sent;
  const auto screen = sent.find("\x1b[1;33;44mWelcome");
  const auto name = sent.find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m");
  const auto count = sent.find("\x1b[9;34f\x1b[1;31;40m1\x1b[0m");
  const auto prompt = sent.find("ENTER");
  ASSERT_NE(screen, std::string::npos) << sent;
  ASSERT_NE(name, std::string::npos) << sent;
  ASSERT_NE(count, std::string::npos) << sent;
  ASSERT_NE(prompt, std::string::npos) << sent;
  EXPECT_LT(screen, name);
  EXPECT_LT(count, prompt);
  // The line was opened for the caller and given back as found: the caller stays connected.
  ASSERT_FALSE(call.f.line.calls.empty());
  EXPECT_EQ(call.f.line.calls.front(), "Open");
  EXPECT_EQ(call.f.line.calls.back(), "Close");
  EXPECT_EQ(call.f.line.Settings().port, 2);
  EXPECT_EQ(call.f.line.Settings().flowControl, 2);
  // DOOR.SYS back for the BBS: the minutes left now, the date as the door keeps it.
  const auto lines = call.DoorSys();
  ASSERT_EQ(lines.size(), 52u);
  EXPECT_EQ(lines[9], "Joe Caller");
  EXPECT_EQ(lines[16], "01-15-94");
  EXPECT_EQ(lines[18], "45");
}

TEST(TypicalCall, ACallerWithoutAnsiStillGetsTheColouredPositionedScreen) {
  TypicalCall call("0\r\n");
  std::string doorSys = call.f.dir.Read("node1/door.sys");
  doorSys.replace(doorSys.find("\r\nGR\r\n"), 6, "\r\nNG\r\n");
  call.f.dir.Write("node1/door.sys", doorSys);
  call.f.line.Receive("\r", 1000);
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.f.door.record.ansiOn, -1);
  EXPECT_EQ(call.f.door.record.ansiCapable, -1);
  EXPECT_NE(call.f.line.sent.find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
  EXPECT_NE(call.f.line.sent.find("\x1b[9;34f\x1b[1;31;40m1\x1b[0m"), std::string::npos);
}

TEST(TypicalCall, NoScreenDueEndsAtOnceAndStillCounts) {
  TypicalCall call("10\r\n");
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
  EXPECT_EQ(call.f.line.sent.find("Joe Caller"), std::string::npos);
  EXPECT_EQ(call.DoorSys()[18], "45");
}

TEST(TypicalCall, AnExcludedCallerLeavesTheTallyAlone) {
  TypicalCall call("0\r\n");
  call.f.dir.Write("MARI!.SPE", "JOE CALLER\r\n");
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "1\r\n\"Ann\",4\r\n");
  EXPECT_EQ(call.DoorSys().size(), 52u);  // the drop file still goes back
}

TEST(TypicalCall, AFailingOwnFileDoesNotWriteTheDropFileBack) {
  TypicalCall call("0\r\n");
  std::filesystem::remove(call.f.dir / "MARI!.SPE");
  const std::string before = call.f.dir.Read("node1/door.sys");
  EXPECT_EQ(call.Run(), marigold::kExitDataFileError);
  EXPECT_EQ(call.f.dir.Read("node1/door.sys"), before);
  EXPECT_EQ(call.f.line.calls.back(), "Close");  // the line is released all the same
}

TEST(TypicalCall, LostCarrierWhileWaitingEndsThroughTheCarrierWatch) {
  TypicalCall call("0\r\n");
  call.f.line.LoseCarrierAfter(10000);  // the caller hangs up at the prompt
  const auto start = call.f.clock.NowMs();
  EXPECT_EQ(call.Run(), 0);
  EXPECT_LT(call.f.clock.NowMs() - start, 12000);  // noticed at once, no timeout needed
  EXPECT_EQ(call.f.Row(10).substr(19, 34), "Carrier lost ... Loading The Board");
  EXPECT_EQ(call.DoorSys()[18], "45");  // the drop file still goes back
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
}

TEST(TypicalCall, NobodyPressesEnterTheKeyboardTimeoutEndsTheCall) {
  TypicalCall call("0\r\n");
  const auto start = call.f.clock.NowMs();
  EXPECT_EQ(call.Run(), 0);
  EXPECT_GE(call.f.clock.NowMs() - start, 240000);
  EXPECT_NE(call.f.line.sent.find("Keyboard timeout after 4.0 minutes . . ."), std::string::npos);
  // As of the ending at 12:04, not of the last half-minute refresh (12:03:30, 42 minutes).
  EXPECT_EQ(call.DoorSys()[18], "41");
}

}  // namespace
