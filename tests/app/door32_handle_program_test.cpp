// The built door on the descriptor DOOR32.SYS names on its line 2, as Synchronet's socket mode,
// WWIV's exec mode none and Maximus-NG's xtern_door32 hand it over: TAMARACK_LINE unset, the
// socket inherited; raw by default, telnet with TAMARACK_HANDLE=telnet; and a handle that is
// not open.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::PtyMaster;

constexpr int kHandle = 21;  // the descriptor's number in the door

// DOOR32.SYS as a board writes it for a caller on line, the handle on line 2.
std::string Door32Sys(int handle) {
  return "2\n" + std::to_string(handle) +
         "\n38400\nThe Board\n14\nJoe Caller\nJOEY\n100\n45\n1\n2\n";
}

DoorLaunch Launch(const Installation& inst) {
  DoorLaunch launch;
  launch.args = {(inst.dir / "MARIGOLD.CFG").string(), (inst.dir / "DOOR32.SYS").string()};
  launch.captureStderr = true;
  return launch;
}

class Door32HandleProgram : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }  // writing to a door that has ended
};

TEST_F(Door32HandleProgram, TheCallerIsOnTheInheritedSocket) {
  const struct {
    const char* handleMode;  // TAMARACK_HANDLE; nullptr = unset
    bool telnet;
  } cases[] = {{nullptr, false}, {"telnet", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handleMode ? c.handleMode : "(unset)");
    Installation inst;
    const std::string door32 = Door32Sys(kHandle);
    inst.dir.Write("DOOR32.SYS", door32);
    int sv[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    DoorLaunch launch = Launch(inst);
    launch.inherit = {{sv[1], kHandle}};
    if (c.handleMode) launch.env.emplace_back("TAMARACK_HANDLE", c.handleMode);
    DoorOnPty door(inst.dir, launch);
    close(sv[1]);  // the door has its own copy
    ASSERT_TRUE(door.Started());
    PtyMaster caller(sv[0]);
    ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
    EXPECT_NE(caller.Output().find("\x1b[6;14f\x1b[1;37;40mJOEY\x1b[0m"), std::string::npos);
    if (c.telnet) {
      EXPECT_EQ(caller.Output().rfind("\xFF\xFB\x01", 0), 0u) << "IAC WILL ECHO first";
    } else {
      EXPECT_EQ(caller.Output().find('\xFF'), std::string::npos) << "no telnet on a raw line";
    }
    ASSERT_TRUE(caller.Send(c.telnet ? std::string("\r\0", 2) : std::string("\r")));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.Output().find("ENTER"), std::string::npos) << "nothing on standard I/O";
    EXPECT_EQ(door.Stderr(), "");
    EXPECT_EQ(inst.dir.Read("DOOR32.SYS"), door32) << "DOOR32.SYS is never written back";
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"JOEY\",1\r\n");
  }
}

TEST_F(Door32HandleProgram, AHandleThatIsNotOpenIsOneLineAndALostCarrier) {
  Installation inst;
  const std::string door32 = Door32Sys(57);
  inst.dir.Write("DOOR32.SYS", door32);
  const auto start = std::chrono::steady_clock::now();
  DoorOnPty door(inst.dir, Launch(inst));
  ASSERT_TRUE(door.Started());
  EXPECT_EQ(door.Wait(6000), 0);
  EXPECT_LT(tamarack::testing::MsSince(start), 6000);
  const std::string errors = door.Stderr();
  EXPECT_EQ(errors,
            "Tamarack: the caller's line: descriptor 57 (the DOOR32.SYS handle) is not open; if "
            "the board runs the door on its standard I/O, set TAMARACK_LINE=stdio\n");
  EXPECT_EQ(inst.dir.Read("DOOR32.SYS"), door32);
  EXPECT_EQ(door.Output().find("ENTER"), std::string::npos);
}

}  // namespace
