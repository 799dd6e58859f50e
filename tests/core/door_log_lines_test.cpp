// The kit's own lines in the door log: the start once the first screen has gone to the caller,
// the end with its exit code, and the hang-ups, time-outs and failures in between.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tamarack/base/door_log.h"
#include "tamarack/base/failure.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"
#include "tests/support/fake_door.h"

namespace tamarack {
namespace {

// The log's lines with their time stamps and the door and caller taken off.
std::vector<std::string> Events(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    const std::string prefix = "Hello node 2 (Joe Caller): ";
    const std::size_t at = line.find(prefix);
    out.push_back(at == std::string::npos ? "?" + line : line.substr(at + prefix.size()));
  }
  return out;
}

struct Call : testing::FakeDoor {
  Call() {
    dir.Write("DOOR.SYS", platform::ReadFileBytes(testing::SourceDir() /
                                                  "tests/dropfiles/fixtures/text/DOOR.SYS"));
    dir.Write("DOOR.CFG", "DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n");
    system.commandLine = "door.cfg /2";
  }
  // Starts the call and shows the first screen; true when the start line waited for it.
  void Start(Door& d) {
    d.record.doorName = "Hello";
    d.record.keyboardTimeoutSeconds = 240;
    DoorStart(d);
    d.record.nodeNumber = 2;
    d.record.ansiCapable = -1;
    PrintAt(d, "Welcome", {.row = 1, .col = 1});
    startWaited = !std::filesystem::exists(dir / "TAMRAK.LOG");
  }
  std::string StartLine() const {
    return "start: drop file DOOR.SYS, 45 minutes left";  // as the configuration names it
  }
  bool startWaited = false;
};

TEST(DoorLogLines, EachEndingIsLoggedBetweenTheStartAndTheEnd) {
  const struct {
    const char* name;
    void (*body)(Call&, Door&);
    std::vector<std::string> middle;
  } cases[] = {
      {"farewell",
       [](Call& c, Door& d) {
         c.line.Receive("\r", 90000);
         GetKey(d, {.maxLength = 10});
         Log(d, "the caller answered");
         DoorExit(d, Ending::kFarewell);
       },
       {"the caller answered"}},
      {"hang-up",
       [](Call& c, Door& d) {
         c.line.LoseCarrierAfter(5000);
         GetKey(d, {.maxLength = 10});
       },
       {"hang-up: the carrier was lost"}},
      {"idle keyboard",
       [](Call&, Door& d) { GetKey(d, {.maxLength = 10}); },
       {"time-out: no key for 240 seconds"}},
      {"time used up",
       [](Call&, Door& d) {
         d.record.minutesLeft = 1;
         d.record.minutesLeftNow = 1;
         GetKey(d, {.maxLength = 10});
       },
       {"time-out: the caller's time is used up"}},
      {"a failure",
       [](Call&, Door& d) {
         d.Wait(1000);
         throw RunTimeFailure(err::kFileNotFound, "SCORES.DAT", 1234);
       },
       {"File not found (error 53 at location 1234): SCORES.DAT; logged in TAMRAK.ERR"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Call call;
    const int code = RunDoorReported(call.door, [&](Door& d) {
      call.Start(d);
      c.body(call, d);
    });
    EXPECT_TRUE(call.startWaited) << "the start line waited for the first screen";
    const std::vector<std::string> events = Events(call.dir.Read("TAMRAK.LOG"));
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front(), call.StartLine());
    EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end() - 1), c.middle);
    EXPECT_EQ(events.back().rfind("end: exit code " + std::to_string(code) + " after ", 0), 0u)
        << events.back();
    EXPECT_EQ(call.line.sent.find("start"), std::string::npos);
  }
}

// The start line is written when the door first waits, after what it held has gone out.
TEST(DoorLogLines, TheStartLineFollowsTheFirstScreen) {
  Call call;
  std::string sentAtStartLine;
  RunDoorReported(call.door, [&](Door& d) {
    call.Start(d);
    EXPECT_TRUE(call.startWaited);
    const platform::LineHold hold(d.io.line);
    PrintAt(d, "More", {.row = 2, .col = 1});
    d.Wait(10);
    sentAtStartLine = call.line.sent;
    EXPECT_NE(call.dir.Read("TAMRAK.LOG").find("start: "), std::string::npos);
  });
  EXPECT_NE(sentAtStartLine.find("More"), std::string::npos) << "held output went first";
  // The ordinary events are not in the system log; the door log has them.
  EXPECT_EQ(call.system.systemLog, "");
}

}  // namespace
}  // namespace tamarack
