// The built door on a pseudo-terminal, started as a board starts it with drop files sysops get
// wrong: a local-mode drop file on a caller's line still ends at once on the board's signals,
// and a drop file that names no caller ends start-up with nothing sent, counted or written back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace tamarack::testing {
namespace {

// The installation's DOOR.SYS with line 1 replaced.
void SetDoorSysLine1(const Installation& inst, const std::string& line1) {
  std::string doorSys = inst.dir.Read("DOOR.SYS");
  doorSys.replace(0, doorSys.find("\r\n"), line1);
  inst.dir.Write("DOOR.SYS", doorSys);
}

// A local run, from the command line or from the drop file, waiting at its prompt on the local
// screen: each signal ends it within a second with 128 + the signal's number, the terminals as
// they were, the drop file not written back.
TEST(LocalRunProgram, EverySignalEndsItAtOnceWithItsExitCode) {
  const struct {
    const char* how;
    std::vector<std::string> args;  // empty: the installation's configuration file
    const char* line1;              // DOOR.SYS line 1; nullptr: as installed
  } runs[] = {
      {"LOCAL on the command line", {"LOCAL"}, nullptr},
      {"DOOR.SYS line 1 COM0:", {}, "COM0:"},
      {"DOOR.SYS line 1 COM0", {}, "COM0"},
  };
  const struct {
    int sig;
    int exitCode;
  } endings[] = {{SIGTERM, 143}, {SIGHUP, 129}, {SIGINT, 130}};
  for (const auto& run : runs) {
    for (const auto& ending : endings) {
      SCOPED_TRACE(std::string(run.how) + ", " + strsignal(ending.sig));
      Installation inst;
      if (run.line1 != nullptr) SetDoorSysLine1(inst, run.line1);
      const std::string doorSys = inst.dir.Read("DOOR.SYS");
      MonitorPty monitor;
      ASSERT_TRUE(monitor.Ok());
      DoorOnPty door(inst.dir, {.args = run.args, .env = {{"TAMARACK_CONSOLE", monitor.Name()}}});
      ASSERT_TRUE(door.Started());
      ASSERT_TRUE(monitor.Master().WaitFor("ENTER")) << monitor.Master().Output();
      door.Signal(ending.sig);
      const auto start = std::chrono::steady_clock::now();
      EXPECT_EQ(door.Wait(1000), ending.exitCode);
      EXPECT_LT(MsSince(start), 1000);
      EXPECT_TRUE(door.SettingsAsBefore());
      EXPECT_EQ(inst.dir.Read("DOOR.SYS"), doorSys);
      if (run.line1 != nullptr) {
        EXPECT_EQ(door.Output(), "");  // the caller's line is not used
      }
    }
  }
}

// A hang-up signal that comes while start-up still expects a line is only marked; when the drop
// file then makes the run local, it ends the run there.
TEST(LocalRunProgram, ASignalDuringStartUpEndsARunTheDropFileMakesLocal) {
  for (const auto& [sig, exitCode] : {std::pair{SIGTERM, 143}, std::pair{SIGHUP, 129}}) {
    SCOPED_TRACE(strsignal(sig));
    Installation inst;
    SetDoorSysLine1(inst, "COM0:");
    const std::string doorSys = inst.dir.Read("DOOR.SYS");
    const std::string tally = inst.dir.Read("MARI!.USR");
    DoorOnPty door(inst.dir, {.pendingSignal = sig});
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(1000), exitCode);
    EXPECT_EQ(door.Output(), "");
    EXPECT_EQ(inst.dir.Read("DOOR.SYS"), doorSys);
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), tally);
    EXPECT_TRUE(door.SettingsAsBefore());
  }
}

// WWIV's DOOR.SYS writes its port without the colon: a call on port 1, with the caller's screen
// on the caller's line.
TEST(DropFileStartProgram, ComOneWithoutItsColonIsACall) {
  Installation inst;
  SetDoorSysLine1(inst, "COM1");
  DoorOnPty door(inst.dir);
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  inst.ForgetDropFile();
  ASSERT_TRUE(door.Send("\r"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(inst.DropFileWrittenBack());
  EXPECT_EQ(inst.dir.Read("DOOR.SYS").substr(0, 6), "COM1\r\n");
}

// A DOOR.SYS that gives no caller: the start-up failure of a missing drop file, with the reason
// for the sysop; the caller sees nothing, the tally and the drop file stay as they were.
TEST(DropFileStartProgram, ADropFileWithoutACallerEndsStartUp) {
  const struct {
    const char* what;
    std::string doorSys;
    const char* why;
  } cases[] = {
      {"empty", "", "the file is empty"},
      {"cut short", "COM1\r\n19200\r\n8\r\n", "the file ends at line 3, before line 10"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    inst.dir.Write("DOOR.SYS", c.doorSys);
    const std::string tally = inst.dir.Read("MARI!.USR");
    DoorOnPty door(inst.dir, {.captureStderr = true});
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(door.Output(), "");
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), tally);
    EXPECT_EQ(inst.dir.Read("DOOR.SYS"), c.doorSys);
    EXPECT_EQ(inst.dir.Read("TAMRAK.ERR").rfind("Tamarack: ERROR #  62  in Line 30  ON ", 0), 0u);
    EXPECT_NE(door.Stderr().find(std::string("DOOR.SYS gives no caller name: ") + c.why + " (" +
                                 (inst.dir / "DOOR.SYS").string() + ")"),
              std::string::npos);
    EXPECT_TRUE(door.SettingsAsBefore());
  }
}

}  // namespace
}  // namespace tamarack::testing
