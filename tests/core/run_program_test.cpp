// External programs on fakes: what the system is asked to run (the caller's descriptors, the
// time left), the line handed over clean, the programs never started, and the door's limits
// after the program.
#include "tamarack/core/run_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tamarack/core/carrier_watch.h"
#include "tamarack/display/output.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::RunProgram;
using tamarack::testing::FakeDoor;

// A remote caller at 12:00:30 with an hour left, on a line whose descriptors are 7 and 8.
struct ProgramCall : FakeDoor {
  ProgramCall() {
    tamarack::testing::SetRemoteCallerRecord(door.record);
    clock.Set(1994, 3, 15, 12, 0, 30);
    line.descriptors = {7, 8};
    line.Open({});
    line.Event().Install([this] { tamarack::CarrierCheck(door); });
    line.Event().Enable();
  }
};

TEST(RunProgram, TheCallersLineAndTimeLeftGoToTheProgram) {
  ProgramCall f;
  f.system.programStatus = 3;
  EXPECT_EQ(RunProgram(f.door, {"/usr/games/maze", "--level", "2 ; rm -rf /"}), 3);
  ASSERT_EQ(f.system.programRuns.size(), 1U);
  const auto& run = f.system.programRuns[0];
  // Each word as given: nothing is joined or read by a shell.
  EXPECT_EQ(run.argv, (std::vector<std::string>{"/usr/games/maze", "--level", "2 ; rm -rf /"}));
  EXPECT_EQ(run.stdio, (std::array<int, 3>{7, 8, -1}));  // standard error to /dev/null
  EXPECT_EQ(run.limits.runMs, 60 * 60000 - 30000);       // until 13:00:00
  EXPECT_EQ(run.limits.graceMs, 2000);
  EXPECT_TRUE(run.limits.endOnHangUp);

  ProgramCall g;
  RunProgram(g.door, {"/bin/cat"}, {.keepTimeLimit = false, .graceMs = 50, .errorsToCaller = true});
  ASSERT_EQ(g.system.programRuns.size(), 1U);
  EXPECT_EQ(g.system.programRuns[0].stdio, (std::array<int, 3>{7, 8, 8}));
  EXPECT_EQ(g.system.programRuns[0].limits.runMs, -1);
  EXPECT_EQ(g.system.programRuns[0].limits.graceMs, 50);
  const std::string log = g.dir.Read("TAMRAK.LOG");  // ordinary events: the door log only
  EXPECT_NE(log.find("RunProgram: started /bin/cat"), std::string::npos) << log;
  EXPECT_NE(log.find("/bin/cat ended with exit status 0"), std::string::npos) << log;
}

TEST(RunProgram, HeldOutputGoesFirstAndTypeAheadIsDropped) {
  ProgramCall f;
  f.line.Receive("typed before");
  std::string sentBefore;
  bool heldBefore = true;
  f.system.whileRunning = [&] {
    sentBefore = f.line.sent;
    heldBefore = f.line.Held() != 0;
  };
  {
    tamarack::platform::LineHold hold(f.line);
    tamarack::PrintAt(f.door, "Off to the maze", {.newline = true});
    RunProgram(f.door, {"/usr/games/maze"});
  }
  EXPECT_NE(sentBefore.find("Off to the maze"), std::string::npos);
  EXPECT_FALSE(heldBefore);
  EXPECT_EQ(f.line.ReadChar(), 0);  // the caller's earlier keys were not the door's
}

TEST(RunProgram, NeverStartedWithoutAnAbsolutePathALineOrTime) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool line;
    int minutesLeft;
    const char* logged;
  };
  const std::vector<Case> cases = {
      {"no words", {}, true, 60, "is not an absolute path"},
      {"a name for a search", {"maze"}, true, 60, "\"maze\" is not an absolute path"},
      {"a relative path", {"games/maze"}, true, 60, "is not an absolute path"},
      {"no caller's line", {"/usr/games/maze"}, false, 60, "no caller's line"},
      {"no time left", {"/usr/games/maze"}, true, 0, "no time left"},
  };
  for (const Case& c : cases) {
    ProgramCall f;
    if (!c.line) f.line.descriptors = {-1, -1};
    f.door.record.minutesLeftNow = static_cast<tamarack::Int>(c.minutesLeft);
    f.door.record.minutesLeft = static_cast<tamarack::Int>(c.minutesLeft);
    EXPECT_EQ(RunProgram(f.door, c.argv), std::nullopt) << c.what;
    EXPECT_TRUE(f.system.programRuns.empty()) << c.what;
    EXPECT_NE(f.system.systemLog.find(c.logged), std::string::npos) << c.what << f.system.systemLog;
    EXPECT_EQ(f.line.sent, "") << c.what;  // nothing about it for the caller
  }
}

TEST(RunProgram, TheDoorsLimitsHoldAgainAfterIt) {
  // The carrier lost while the program ran: the door ends there.
  ProgramCall lost;
  lost.system.programStatus = std::nullopt;  // ended by the hang-up
  lost.system.whileRunning = [&] { lost.line.carrierLost = true; };
  bool returned = false;
  lost.Run([&](Door& d) {
    RunProgram(d, {"/usr/games/maze"});
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_FALSE(lost.line.IsOpen());

  // The caller's time ran out while it ran: the door ends with the time-out message.
  ProgramCall late;
  late.system.whileRunning = [&] { late.clock.Advance(61 * 60000); };
  returned = false;
  late.Run([&](Door& d) {
    RunProgram(d, {"/usr/games/maze"});
    returned = true;
  });
  EXPECT_FALSE(returned);
  EXPECT_NE(late.line.sent.find("Sorry, but your time has expired!"), std::string::npos);

  // A long program with time to spare: the idle keyboard counts from its end.
  ProgramCall slow;
  slow.system.whileRunning = [&] { slow.clock.Advance(30 * 60000); };
  returned = false;
  slow.Run([&](Door& d) {
    RunProgram(d, {"/usr/games/maze"});
    returned = true;
  });
  EXPECT_TRUE(returned);
  EXPECT_EQ(slow.door.record.lastKeySeconds, 12 * 3600 + 30 * 60 + 30);
}

}  // namespace
