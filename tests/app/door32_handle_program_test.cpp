// The built door on the descriptor DOOR32.SYS names on its line 2, as Synchronet's socket mode,
// WWIV's exec mode none and Maximus-NG's xtern_door32 hand it over: TAMARACK_LINE unset, the
// socket inherited; raw by default, telnet with TAMARACK_HANDLE=telnet; and handles that are
// not there: not open, the door's own, sockets with no caller.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MonitorPty;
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

// A listener on 127.0.0.1 that nobody connects to, an unconnected UDP socket: sockets with no
// caller on them.
int ListeningSocket() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int UdpSocket() {
  return socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

// The door's standard I/O as the board gave it: the pseudo-terminal, or a socket pair.
enum class Stdio { kPty, kSocket };

// A board that runs the door on its standard I/O but writes a handle on line 2 that the door
// does not have (WWIV's STDIO mode, Maximus-NG's xtern_run), or one that is the door's own
// (its sysop terminal): the caller gets the screen on standard I/O and is counted; the sysop is
// told on standard error and in the door log.
TEST_F(Door32HandleProgram, AHandleThatIsNotThereLeavesTheCallerOnStandardIo) {
  MonitorPty monitor;
  ASSERT_TRUE(monitor.Ok());
  const struct {
    const char* name;
    int handle;
    Stdio stdio;
    bool sysopTerminal;  // TAMARACK_CONSOLE names a monitor window
    const char* problem;
  } cases[] = {
      {"not open, standard I/O a terminal", 57, Stdio::kPty, false, "is not open"},
      {"not open, standard I/O a socket", 57, Stdio::kSocket, false, "is not open"},
      // 3 and 4 are the signals' pipe, 5 to 7 the sysop's terminal, all opened by the door.
      {"the door's own 5", 5, Stdio::kPty, true,
       "was not open when the door started (it is the door's own)"},
      {"the door's own 6", 6, Stdio::kPty, true,
       "was not open when the door started (it is the door's own)"},
      {"the door's own 7", 7, Stdio::kPty, true,
       "was not open when the door started (it is the door's own)"},
  };
  int calls = 0;
  Installation inst;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string door32 = Door32Sys(c.handle);
    inst.dir.Write("DOOR32.SYS", door32);
    DoorLaunch launch = Launch(inst);
    int sv[2] = {-1, -1};
    if (c.stdio == Stdio::kSocket) {
      ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
      launch.inherit = {{sv[1], 0}, {sv[1], 1}};
    }
    if (c.sysopTerminal) launch.env.emplace_back("TAMARACK_CONSOLE", monitor.Name());
    const std::size_t monitorBefore = monitor.Master().Output().size();
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    if (sv[1] >= 0) close(sv[1]);
    PtyMaster socketCaller(sv[0]);
    PtyMaster& caller = c.stdio == Stdio::kSocket ? socketCaller : door.Caller();
    ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
    EXPECT_NE(caller.Output().find("\x1b[6;14f\x1b[1;37;40mJOEY\x1b[0m"), std::string::npos);
    ASSERT_TRUE(caller.Send("\r"));
    EXPECT_EQ(door.Wait(), 0);
    ++calls;
    const std::string told = "the caller's line: descriptor " + std::to_string(c.handle) +
                             " (the DOOR32.SYS handle) " + c.problem +
                             "; the caller is taken to be on standard I/O";
    EXPECT_EQ(door.Stderr(), "Tamarack: " + told + "\n");
    const std::string log = inst.dir.Read("marigold.log");
    EXPECT_NE(log.find("Marigold! node 2 (JOEY): " + told + "\n"), std::string::npos) << log;
    std::filesystem::remove(inst.dir / "marigold.log");
    if (c.sysopTerminal) {
      // The sysop's window shows the local screen, drawn for it, never the caller's bytes.
      monitor.Master().Drain(100);
      const std::string local = monitor.Master().Output().substr(monitorBefore);
      EXPECT_NE(local.find("JOEY"), std::string::npos);
      EXPECT_EQ(local.find("\x1b[6;14f\x1b[1;37;40mJOEY"), std::string::npos);
    }
    EXPECT_EQ(inst.dir.Read("DOOR32.SYS"), door32);
  }
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"JOEY\"," + std::to_string(calls) + "\r\n");
}

// No line at all: the handle is not there, or is a socket with no caller (a listener, an
// unconnected UDP socket), and standard I/O is /dev/null (Synchronet's socket mode). The door
// ends as on a lost carrier (exit 0), with the reason on standard error, in the door log and
// on the local screen (shown for a moment to a sysop who watches); nothing goes to the board's
// socket, nobody is counted.
TEST_F(Door32HandleProgram, WithNoLineAtAllTheDoorEndsWithTheReasonAndCountsNobody) {
  MonitorPty monitor;
  ASSERT_TRUE(monitor.Ok());
  const struct {
    const char* name;
    int (*make)();  // the descriptor inherited as kHandle; nullptr: the handle names 57
    const char* problem;
    bool watched;  // a sysop's window shows the local screen
  } cases[] = {
      {"not open", nullptr, "is not open", true},
      {"a listening socket", ListeningSocket, "is a listening socket", false},
      {"an unconnected UDP socket", UdpSocket, "is a datagram socket", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    const std::string tally = inst.dir.Read("MARI!.USR");
    const int handle = c.make ? kHandle : 57;
    const std::string door32 = Door32Sys(handle);
    inst.dir.Write("DOOR32.SYS", door32);
    // The board's socket to the caller, inherited under another number than the one written.
    int sv[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    DoorLaunch launch = Launch(inst);
    launch.stdioNull = true;
    if (c.watched) launch.env.emplace_back("TAMARACK_CONSOLE", monitor.Name());
    launch.inherit = {{sv[1], kHandle + 1}};
    const int made = c.make ? c.make() : -1;
    if (c.make) {
      ASSERT_GE(made, 0);
      launch.inherit.emplace_back(made, kHandle);
    }
    const auto start = std::chrono::steady_clock::now();
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    close(sv[1]);
    if (made >= 0) close(made);
    EXPECT_EQ(door.Wait(6000), 0);
    EXPECT_LT(tamarack::testing::MsSince(start), 6000);
    const std::string reason = "the caller's line: descriptor " + std::to_string(handle) +
                               " (the DOOR32.SYS handle) " + c.problem +
                               ", and standard I/O is not a terminal, a pipe or a connected "
                               "socket: the door has no line to the caller";
    EXPECT_EQ(door.Stderr(), "Tamarack: " + reason + "\n");
    const std::string log = inst.dir.Read("marigold.log");
    EXPECT_NE(log.find("Marigold! node 2 (JOEY): " + reason + "\n"), std::string::npos) << log;
    if (c.watched) {
      monitor.Master().Drain(100);
      EXPECT_NE(monitor.Master().Output().find(reason.substr(0, 60)), std::string::npos)
          << monitor.Master().Output();
    }
    PtyMaster board(sv[0]);
    board.Drain(100);
    EXPECT_EQ(board.Output(), "") << "nothing for the caller";
    EXPECT_EQ(door.Output(), "") << "nor on the terminal";
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), tally) << "nobody counted";
    EXPECT_EQ(inst.dir.Read("DOOR32.SYS"), door32);
  }
}

// The board's socket is the handle and, under another number, the door's standard error too:
// a failure after the line is open (the tally gone), or before the drop file that names the
// handle is read (the configuration gone), tells the sysop nothing there, since the caller
// would read it. The door log has it.
TEST_F(Door32HandleProgram, StandardErrorOnTheCallersSocketHearsNothing) {
  const struct {
    const char* name;
    const char* handleMode;
    const char* gone;  // the file removed
  } cases[] = {
      {"after the line is open, raw", "raw", "MARI!.USR"},
      {"after the line is open, telnet", "telnet", "MARI!.USR"},
      {"before the drop file is read", "raw", "MARIGOLD.CFG"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    inst.dir.Write("DOOR32.SYS", Door32Sys(kHandle));
    std::filesystem::remove(inst.dir / c.gone);
    int sv[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    DoorLaunch launch = Launch(inst);
    launch.captureStderr = false;
    launch.inherit = {{sv[1], kHandle}, {sv[1], 2}};
    launch.env.emplace_back("TAMARACK_HANDLE", c.handleMode);
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    close(sv[1]);
    PtyMaster caller(sv[0]);
    EXPECT_NE(door.Wait(), -1);
    caller.Drain(100);
    for (const char* leak : {c.gone, "Marigold!", "Tamarack", "/"}) {
      EXPECT_EQ(caller.Output().find(leak), std::string::npos) << leak << ": " << caller.Output();
    }
    EXPECT_NE(inst.dir.Read("marigold.log").find(c.gone), std::string::npos)
        << "the sysop reads it in the door log";
  }
}

// What the board forwards before the door's first screen (the Enter of its own menu choice,
// keys typed meanwhile) answers nothing; telnet commands among it are still answered. Keys
// after the first screen count.
TEST_F(Door32HandleProgram, WhatCameBeforeTheFirstScreenAnswersNothing) {
  const struct {
    const char* handleMode;
    std::string before;  // in the socket before the door starts
    std::string reply;   // what the door must answer to it all the same
    std::string enter;
  } cases[] = {
      {"raw", "\r", "", "\r"},
      {"telnet", std::string("x\r\0\xFF\xFD\x18", 6), "\xFF\xFC\x18", std::string("\r\0", 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handleMode);
    Installation inst;
    inst.dir.Write("DOOR32.SYS", Door32Sys(kHandle));
    int sv[2] = {-1, -1};
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
    PtyMaster caller(sv[0]);
    ASSERT_TRUE(caller.Send(c.before));
    DoorLaunch launch = Launch(inst);
    launch.inherit = {{sv[1], kHandle}};
    launch.env.emplace_back("TAMARACK_HANDLE", c.handleMode);
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    close(sv[1]);
    ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
    if (!c.reply.empty()) {
      EXPECT_NE(caller.Output().find(c.reply), std::string::npos) << "telnet still answered";
    }
    EXPECT_EQ(door.Wait(300), -1) << "what came before the screen answered its prompt";
    ASSERT_TRUE(caller.Send(c.enter));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"JOEY\",1\r\n");
  }
}

}  // namespace
