// The door started by hand in a terminal, as a sysop tries it: help, version, and every
// start-up failure said in one clear line on the terminal.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace tamarack::testing {
namespace {

TEST(ByHand, HelpAndVersionAnswerAtOnceAndTouchNothing) {
  struct Case {
    const char* arg;
    const char* expected;
  } cases[] = {
      {"--help", "usage: marigold CONFIG [DROPFILE]"},
      {"--help", "See marigold(1), and the recipes per board in the documentation"},
      {"--version", "marigold 1.10 (Tamarack door kit 1.10)"},
  };
  for (const Case& c : cases) {
    Installation inst;
    const std::string tallyBefore = inst.dir.Read("MARI!.USR");
    const auto start = std::chrono::steady_clock::now();
    DoorOnPty door(inst.dir, DoorLaunch{.args = {c.arg}, .byHand = true});
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(door.WaitFor(c.expected, 1000)) << c.arg;
    EXPECT_EQ(door.Wait(1000), 0) << c.arg;
    EXPECT_LT(MsSince(start), 1000) << c.arg;
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), tallyBefore) << c.arg;
    EXPECT_FALSE(std::filesystem::exists(inst.dir / "TAMRAK.ERR")) << c.arg;
  }
}

// A terminal that is the door's standard input, output and error looks exactly like a caller's
// pty, and a board that runs the door on standard I/O hands it the caller's socket as all three:
// a start-up failure sends neither anything. The reason is one line in marigold.log beside the
// configuration file (the current directory without one), with the sysop's path as written.
void StartUpFailuresAreLoggedAndSilent(bool socket) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "CFG" stands for the installation's configuration file
    const char* configLine1;        // nullptr: as installed
    const char* expected;           // in the door log
  } cases[] = {
      {"no arguments", {}, nullptr, "no configuration file given"},
      {"missing configuration", {"NOPE.CFG"}, nullptr, "File not found (error 53 at location 10)"},
      {"missing drop file", {"CFG"}, "node9/DOOR.SYS", "(error 53 at location 30)"},
      {"unrecognised name", {"CFG"}, "Caller.txt", "drop file \"Caller.txt\" not recognised"},
      {"three-line configuration", {"CFG"}, "", "Input Past End (error 62 at location 10)"},
  };
  {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (socket ? " (socket)" : " (terminal)"));
      Installation inst;
      if (c.configLine1 != nullptr) {
        inst.dir.Write("MARIGOLD.CFG",
                       *c.configLine1 == '\0'
                           ? std::string("DOOR.SYS\r\nThe Board\r\nPat\r\n")
                           : std::string(c.configLine1) + "\r\nThe Board\r\nPat\r\nX\r\n");
      }
      std::vector<std::string> args;
      for (const std::string& a : c.args) {
        args.push_back(a == "CFG" ? (inst.dir / "MARIGOLD.CFG").string() : a);
      }
      DoorLaunch launch{.args = args, .byHand = true};
      if (args.empty()) launch.args = {""};  // a blank command line
      int sv[2] = {-1, -1};
      if (socket) {
        // The caller's socket as standard input, output and error, as an inetd-style board
        // starts the door.
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv), 0);
        launch.program = "/bin/sh";
        std::vector<std::string> shell = {"-c", "exec \"$0\" \"$@\" <&3 >&3 2>&3",
                                          DoorProgram().string()};
        shell.insert(shell.end(), launch.args.begin(), launch.args.end());
        launch.args = shell;
        launch.inherit = {{sv[1], 3}};
      }
      DoorOnPty door(inst.dir, launch);
      if (socket) close(sv[1]);
      ASSERT_TRUE(door.Started());
      EXPECT_EQ(door.Wait(10000), 0);  // as BBS programs expect after a reported error
      std::string caller = door.Output();
      if (socket) {
        PtyMaster line(sv[0]);
        line.ReadRest();  // the door has ended: all it sent is there
        caller = line.Output();
      }
      EXPECT_EQ(caller, "") << "nothing reaches the caller";
      const std::string log = inst.dir.Read("marigold.log");
      EXPECT_NE(log.find(c.expected), std::string::npos) << log;
      EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
      EXPECT_NE(log.find(" Marigold! node ?: "), std::string::npos) << log;
      if (c.configLine1 != nullptr && *c.configLine1 != '\0') {
        EXPECT_NE(log.find(c.configLine1), std::string::npos) << "the path as the sysop wrote it";
      }
    }
  }
}

TEST(ByHand, StartUpFailuresNeverReachTheTerminalAndAreLogged) {
  StartUpFailuresAreLoggedAndSilent(false);
}

TEST(ByHand, StartUpFailuresNeverReachTheBoardsSocketAndAreLogged) {
  StartUpFailuresAreLoggedAndSilent(true);
}

}  // namespace
}  // namespace tamarack::testing
