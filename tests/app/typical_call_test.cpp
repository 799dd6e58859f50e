// The road of one typical call: DOOR.SYS, the tally, the persuasion screen, Enter, and the
// drop file written back for the BBS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "app/marigold.h"
#include "platform/files.h"
#include "tamarack/base/run_door.h"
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

// The fake clock, with a look at the door before each of its waits.
class LookingClock final : public tamarack::platform::Clock {
 public:
  LookingClock(tamarack::platform::Clock& clock, std::function<void()> look)
      : clock_(clock), look_(std::move(look)) {}
  tamarack::platform::ClockReading Now() override { return clock_.Now(); }
  std::int64_t NowMs() override { return clock_.NowMs(); }
  std::uint32_t Ticks() override { return clock_.Ticks(); }
  bool Wait(std::int64_t ms, std::span<tamarack::platform::Waitable* const> wake) override {
    look_();
    return clock_.Wait(ms, wake);
  }

 private:
  tamarack::platform::Clock& clock_;
  std::function<void()> look_;
};

// The fake clock, with a look at the door each time the door reads it.
class ReadClock final : public tamarack::platform::Clock {
 public:
  ReadClock(tamarack::platform::Clock& clock, std::function<void()> look)
      : clock_(clock), look_(std::move(look)) {}
  tamarack::platform::ClockReading Now() override {
    look_();
    return clock_.Now();
  }
  std::int64_t NowMs() override {
    look_();
    return clock_.NowMs();
  }
  std::uint32_t Ticks() override { return clock_.Ticks(); }
  bool Wait(std::int64_t ms, std::span<tamarack::platform::Waitable* const> wake) override {
    return clock_.Wait(ms, wake);
  }

 private:
  tamarack::platform::Clock& clock_;
  std::function<void()> look_;
};

TEST(TypicalCall, ACallerWhoStopsReadingTheScreenDoesNotHoldTheTallysLock) {
  TypicalCall call("0\r\n");
  call.f.line.StopReadingAfter(20);  // the clear, and then a few bytes of the screen
  call.f.line.ReadAgainAfter(30000);
  call.f.line.Receive("\r", 40000);
  const std::int64_t start = call.f.clock.NowMs();
  std::int64_t countedAt = -1;  // when the door, reading its clock, had the new tally in place
  ReadClock clock(call.f.clock, [&] {
    if (countedAt < 0 && call.f.dir.Read("MARI!.USR") != "1\r\n\"Ann\",4\r\n") {
      countedAt = call.f.clock.NowMs();
    }
  });
  tamarack::Door door{tamarack::Services{clock, call.f.screen, call.f.console, call.f.view,
                                         call.f.keyboard, call.f.line, call.f.system}};
  EXPECT_EQ(tamarack::RunDoor(door, [](tamarack::Door& d) { marigold::MarigoldMain(d); }), 0);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
  // In place as the door began to wait for the caller (a second into the stall), not when the
  // caller came back thirty seconds later.
  ASSERT_GE(countedAt, 0);
  EXPECT_LT(countedAt - start, 5000);
  EXPECT_NE(call.f.line.sent.find("ENTER"), std::string::npos);
}

TEST(TypicalCall, AHangUpDuringTheScreenStillCounts) {
  TypicalCall call("0\r\n");
  call.f.line.StopReadingAfter(20);
  call.f.line.LoseCarrierAfter(500);  // gone before the screen is out, before any pause
  EXPECT_EQ(call.Run(), 0);
  EXPECT_EQ(call.f.line.sent.find("ENTER"), std::string::npos);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
  EXPECT_FALSE(std::filesystem::exists(call.f.dir / "MARI!.USR.tmp"));
  EXPECT_EQ(call.DoorSys().size(), 52u);  // the drop file still goes back
}

TEST(TypicalCall, ATallyThatCannotTakeItsPlaceAtAHangUpEndsTheDoorAsEver) {
  TypicalCall call("0\r\n");
  const std::string doorSys = call.f.dir.Read("node1/door.sys");
  call.f.line.StopReadingAfter(20);
  call.f.line.LoseCarrierAfter(500);
  // The new tally taken away once the screen has begun: its rename fails.
  ReadClock clock(call.f.clock, [&] {
    if (call.f.line.sent.find("\x1b[2J") != std::string::npos) {
      std::filesystem::remove(call.f.dir / "MARI!.USR.tmp");
    }
  });
  tamarack::Door door{tamarack::Services{clock, call.f.screen, call.f.console, call.f.view,
                                         call.f.keyboard, call.f.line, call.f.system}};
  EXPECT_EQ(tamarack::RunDoor(door, [](tamarack::Door& d) { marigold::MarigoldMain(d); }),
            marigold::kExitDataFileError);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "1\r\n\"Ann\",4\r\n");
  EXPECT_EQ(call.f.dir.Read("node1/door.sys"), doorSys);  // not written back, as ever
}

// The sysop's view, with a look at the door each time it is drawn.
class LookingView final : public tamarack::platform::ScreenView {
 public:
  explicit LookingView(std::function<void()> look) : look_(std::move(look)) {}
  void Refresh(const tamarack::platform::TextScreen&) override { look_(); }

 private:
  std::function<void()> look_;
};

TEST(TypicalCall, TheNewTallyTakesItsPlaceOnceTheScreenAndPromptAreOutBeforeTheWaitForEnter) {
  TypicalCall call("0\r\n");
  call.f.line.Receive("\r", 5000);
  struct Look {
    const char* at;
    bool promptSent;
    bool counted;
    bool temporaryLeft;
    bool lockFree;
  };
  std::vector<Look> looks;  // each time the door draws its view or waits, once the screen began
  const auto look = [&](const char* at) {
    if (call.f.line.sent.find("Welcome") == std::string::npos) return;
    const auto usr = call.f.dir / "MARI!.USR";
    const tamarack::platform::FileDescriptor fd(::open(usr.c_str(), O_RDONLY | O_CLOEXEC));
    looks.push_back({at, call.f.line.sent.find("ENTER") != std::string::npos,
                     call.f.dir.Read("MARI!.USR") == "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n",
                     std::filesystem::exists(call.f.dir / "MARI!.USR.tmp"),
                     ::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0});
  };
  LookingClock clock(call.f.clock, [&] { look("wait"); });
  LookingView view([&] { look("view"); });
  tamarack::Door door{tamarack::Services{clock, call.f.screen, call.f.console, view,
                                         call.f.keyboard, call.f.line, call.f.system}};
  EXPECT_EQ(tamarack::RunDoor(door, [](tamarack::Door& d) { marigold::MarigoldMain(d); }), 0);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
  ASSERT_GE(looks.size(), 2u);
  // The view is drawn as the door begins its wait for Enter: the screen and its prompt are
  // out, and the new tally still waits beside the old one, under the lock.
  EXPECT_STREQ(looks[0].at, "view");
  EXPECT_TRUE(looks[0].promptSent);
  EXPECT_FALSE(looks[0].counted);
  EXPECT_TRUE(looks[0].temporaryLeft);
  EXPECT_FALSE(looks[0].lockFree);
  // By the wait itself it has taken the old one's place and the lock is let go.
  EXPECT_STREQ(looks[1].at, "wait");
  EXPECT_TRUE(looks[1].counted);
  EXPECT_FALSE(looks[1].temporaryLeft);
  EXPECT_TRUE(looks[1].lockFree);
}

TEST(TypicalCall, ADoorThatWaitedForTheLockLetsItGoAsSoonAsTheScreenHasBegun) {
  TypicalCall call("0\r\n");
  call.f.line.Receive("\r", 5000);
  // Another node holds the lock until the door has waited once.
  const auto usr = call.f.dir / "MARI!.USR";
  tamarack::platform::FileDescriptor other(::open(usr.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(other.Get(), LOCK_EX | LOCK_NB), 0);
  std::vector<bool> countedAtView;  // each time the view is drawn once the screen has begun
  LookingClock clock(call.f.clock, [&] { other = tamarack::platform::FileDescriptor(); });
  LookingView view([&] {
    if (call.f.line.sent.find("Welcome") == std::string::npos) return;
    countedAtView.push_back(call.f.dir.Read("MARI!.USR") ==
                            "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
  });
  tamarack::Door door{tamarack::Services{clock, call.f.screen, call.f.console, view,
                                         call.f.keyboard, call.f.line, call.f.system}};
  EXPECT_EQ(tamarack::RunDoor(door, [](tamarack::Door& d) { marigold::MarigoldMain(d); }), 0);
  // In place by the time the prompt is out: renamed just after the first bytes.
  ASSERT_FALSE(countedAtView.empty());
  EXPECT_TRUE(countedAtView[0]);
  EXPECT_EQ(call.f.dir.Read("MARI!.USR"), "2\r\n\"Ann\",4\r\n\"Joe Caller\",1\r\n");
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
