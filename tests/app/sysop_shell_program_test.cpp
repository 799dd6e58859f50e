// The built door and the sysop's shell: it runs on the sysop's terminal only, as that
// terminal's foreground job; a caller is never taken for the sysop (a configuration under a
// directory named "local" is still a call); and a hang-up signal that is already waiting when
// the door starts ends it through its ordinary path.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MonitorPty;
using tamarack::testing::PtyMaster;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

constexpr const char* kPrompt = "SHELL-READY> ";
constexpr const char* kF5 = "\x1b[15~";
constexpr const char* kF8 = "\x1b[19~";
constexpr const char* kF10 = "\x1b[21~";

// A plain shell with a prompt of its own, for every test.
Env ShellEnv() {
  return {{"SHELL", "/bin/sh"}, {"PS1", kPrompt}, {"ENV", std::nullopt}, {"TERM", "vt100"}};
}

Env With(Env env, const std::string& name, std::optional<std::string> value) {
  env.emplace_back(name, std::move(value));
  return env;
}

// Has the shell on `terminal` work out a sum and say its process id; the id, or -1.
pid_t AskShell(PtyMaster& terminal) {
  const std::size_t from = terminal.Output().size();
  if (!terminal.Send("echo SYSOP-$((6*7)) PID-$$ END\n")) return -1;
  const std::string answer = "SYSOP-42 PID-";
  if (!terminal.WaitForAfter(from, answer)) return -1;
  const std::size_t at = terminal.Output().find(answer, from) + answer.size();
  if (!terminal.WaitForAfter(at, " END")) return -1;
  return static_cast<pid_t>(std::atoi(terminal.Output().c_str() + at));
}

// Where each open descriptor of process `pid` leads.
std::vector<std::string> DescriptorTargets(pid_t pid) {
  std::vector<std::string> targets;
  const std::filesystem::path dir = "/proc/" + std::to_string(pid) + "/fd";
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    targets.push_back(std::filesystem::read_symlink(entry.path(), ec).string());
  }
  return targets;
}

pid_t ParentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto paren = all.rfind(')');
  if (paren == std::string::npos) return -1;
  std::istringstream fields(all.substr(paren + 2));
  std::string state;
  pid_t parent = -1;
  fields >> state >> parent;
  return parent;
}

// Process `pid` has taken signal `sig` (it is no longer pending) and is blocked waiting for a
// child again (itself, or its helper's answer once it is confined), within `ms`.
bool WaitsForAChildAfter(pid_t pid, int sig, int ms) {
  const std::string proc = "/proc/" + std::to_string(pid);
  const auto start = std::chrono::steady_clock::now();
  while (tamarack::testing::MsSince(start) < ms) {
    std::ifstream status(proc + "/status");
    bool pending = false;
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with("SigPnd:") || line.starts_with("ShdPnd:")) {
        pending = pending || ((std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1) != 0;
      }
    }
    if (pending) continue;
    std::ifstream syscall(proc + "/syscall");
    long number = -1;
    if (syscall >> number && (number == SYS_wait4 || number == SYS_recvfrom)) return true;
  }
  return false;
}

// A descriptor target on the terminal `name`: the device itself, or /dev/tty (which a shell
// with job control opens, and which is its controlling terminal, checked on its own).
::testing::AssertionResult OnTerminal(const std::string& target, const std::string& name) {
  if (target == name || target == "/dev/tty") return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << target << " is not " << name;
}

std::string SlaveName(const PtyMaster& terminal) {
  const char* name = ptsname(terminal.Fd());
  return name != nullptr ? name : "";
}

TEST(SysopShell, RunsOnTheMonitorTerminalAndNeverOnTheCallersLine) {
  Installation inst;
  MonitorPty monitor;
  ASSERT_TRUE(monitor.Ok());
  DoorOnPty door(inst.dir, {.env = With(ShellEnv(), "TAMARACK_CONSOLE", monitor.Name())});
  ASSERT_TRUE(door.Started());
  PtyMaster& sysop = monitor.Master();
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  ASSERT_TRUE(sysop.WaitFor("ENTER")) << sysop.Output();  // the local screen
  inst.ForgetDropFile();

  const std::size_t before = sysop.Output().size();
  ASSERT_TRUE(sysop.Send(kF5));
  ASSERT_TRUE(door.WaitFor("Sysop has exited to DOS")) << door.Output();
  ASSERT_TRUE(sysop.WaitForAfter(before, kPrompt)) << sysop.Output();
  const pid_t shell = AskShell(sysop);
  ASSERT_GT(shell, 0) << sysop.Output();
  // What the caller types meanwhile waits on the caller's line.
  ASSERT_TRUE(door.Send("echo CALLER-RAN-$((6*7))\n"));

  // The shell holds the sysop's terminal and nothing else of the door's (the caller's line is
  // open in the door three times over), leads a session of its own with that terminal as its
  // controlling terminal, and is its foreground job.
  const std::vector<std::string> targets = DescriptorTargets(shell);
  EXPECT_FALSE(targets.empty());
  for (const std::string& target : targets) EXPECT_TRUE(OnTerminal(target, monitor.Name()));
  EXPECT_EQ(getsid(shell), shell);
  EXPECT_EQ(tcgetpgrp(sysop.Fd()), shell);

  const std::size_t shown = sysop.Output().size();
  ASSERT_TRUE(sysop.Send("echo DONE-$((2*3))\n"));
  ASSERT_TRUE(sysop.WaitForAfter(shown, "DONE-6")) << sysop.Output();
  ASSERT_TRUE(sysop.Send("exit\n"));
  ASSERT_TRUE(door.WaitFor("I'm back. Thanks for waiting!")) << door.Output();
  EXPECT_FALSE(std::filesystem::exists("/proc/" + std::to_string(shell)));  // reaped
  // The caller's waiting keys answer the prompts; Enter in case the door dropped them.
  door.Send("\r\r");
  EXPECT_EQ(door.Wait(), 0);

  for (const char* shellOutput : {"SYSOP-42", "DONE-6", kPrompt, "CALLER-RAN-42"}) {
    EXPECT_EQ(door.Output().find(shellOutput), std::string::npos) << shellOutput;
  }
  EXPECT_EQ(sysop.Output().find("CALLER-RAN-42"), std::string::npos);
  EXPECT_TRUE(door.SettingsAsBefore());
  EXPECT_TRUE(inst.DropFileWrittenBack());
}

// A hang-up while the sysop is in the shell is noted; the door still waits for the shell, then
// ends the call through its ordinary path.
TEST(SysopShell, AHangupMeanwhileWaitsForTheShellThenEndsTheCall) {
  if (!std::ifstream("/proc/self/syscall")) GTEST_SKIP() << "no /proc/PID/syscall here";
  Installation inst;
  MonitorPty monitor;
  ASSERT_TRUE(monitor.Ok());
  DoorOnPty door(inst.dir, {.env = With(ShellEnv(), "TAMARACK_CONSOLE", monitor.Name())});
  ASSERT_TRUE(door.Started());
  PtyMaster& sysop = monitor.Master();
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  inst.ForgetDropFile();
  const std::size_t before = sysop.Output().size();
  ASSERT_TRUE(sysop.Send(kF5));
  ASSERT_TRUE(sysop.WaitForAfter(before, kPrompt)) << sysop.Output();
  door.Signal(SIGHUP);
  EXPECT_TRUE(WaitsForAChildAfter(door.Pid(), SIGHUP, 5000));
  const pid_t shell = AskShell(sysop);
  ASSERT_GT(shell, 0) << sysop.Output();
  // The door's child, or the child of the helper the door forked before it was confined.
  const pid_t parent = ParentOf(shell);
  EXPECT_TRUE(parent == door.Pid() || ParentOf(parent) == door.Pid());
  EXPECT_FALSE(inst.DropFileWrittenBack());  // not before the shell ends
  ASSERT_TRUE(sysop.Send("exit\n"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(inst.DropFileWrittenBack());
}

// A local run in the sysop's own terminal, the door's controlling terminal: the shell is a job
// of the door's session in the terminal's foreground, and the door takes the terminal back.
TEST(SysopShell, InTheDoorsOwnTerminalIsItsForegroundJobUntilItEnds) {
  Installation inst;
  DoorOnPty door(inst.dir,
                 {.args = {"LOCAL"}, .env = With(ShellEnv(), "TAMARACK_CONSOLE", std::nullopt)});
  ASSERT_TRUE(door.Started());
  PtyMaster& terminal = door.Caller();
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();

  const std::size_t before = terminal.Output().size();
  ASSERT_TRUE(door.Send(kF5));
  ASSERT_TRUE(terminal.WaitForAfter(before, kPrompt)) << terminal.Output();
  const pid_t shell = AskShell(terminal);
  ASSERT_GT(shell, 0) << terminal.Output();
  for (const std::string& target : DescriptorTargets(shell)) {
    EXPECT_TRUE(OnTerminal(target, SlaveName(terminal)));
  }
  EXPECT_EQ(getsid(shell), door.Pid());
  EXPECT_EQ(getpgid(shell), shell);
  EXPECT_EQ(tcgetpgrp(terminal.Fd()), shell);

  const std::size_t back = terminal.Output().size();
  ASSERT_TRUE(door.Send("exit\n"));
  // Drawing again needs the terminal back: a door left in the background would be stopped.
  ASSERT_TRUE(terminal.WaitForAfter(back, "Thanks for waiting!")) << terminal.Output();
  EXPECT_EQ(tcgetpgrp(terminal.Fd()), door.Pid());
  ASSERT_TRUE(door.Send("\r\r"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.SettingsAsBefore());
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"SysOp\",1\r\n");
}

// "local" as a directory of the configuration's path is no local run: the caller stays the
// caller, with no local screen on the caller's terminal and no sysop key from the caller's
// keyboard, and gets the drop file back.
TEST(CallerIsNeverTheSysop, ConfigurationUnderADirectoryNamedLocalIsACall) {
  for (const char* where : {"usr/Local/bbs", "node1/LOCAL", "local"}) {
    SCOPED_TRACE(where);
    Installation inst;
    const std::filesystem::path bbs = inst.dir / where;
    std::filesystem::create_directories(bbs);
    const std::string relative(where);
    inst.dir.Write(relative + "/DOOR.SYS", inst.dir.Read("DOOR.SYS"));
    inst.dir.Write(relative + "/MARIGOLD.CFG",
                   (bbs / "DOOR.SYS").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
    DoorOnPty door(inst.dir, {.args = {(bbs / "MARIGOLD.CFG").string()},
                              .env = With(ShellEnv(), "TAMARACK_CONSOLE", std::nullopt)});
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
    EXPECT_NE(door.Output().find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
    inst.dir.Write(relative + "/DOOR.SYS", "");
    ASSERT_TRUE(door.Send(std::string(kF5) + "echo CALLER-RAN-$((6*7))\n" + kF8 + kF10 + "\r"));
    EXPECT_EQ(door.Wait(), 0);

    for (const char* sysopOnly : {"exited to DOS", "CHAT", "CALLER-RAN-42", kPrompt, "Sec("}) {
      EXPECT_EQ(door.Output().find(sysopOnly), std::string::npos) << sysopOnly;
    }
    const std::vector<std::string> lines =
        tamarack::platform::SplitTextLines(inst.dir.Read(relative + "/DOOR.SYS"));
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[9], "Joe Caller");
    EXPECT_TRUE(lines[18] == "45" || lines[18] == "44") << lines[18];
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
    EXPECT_TRUE(door.SettingsAsBefore());
  }
}

// The signal is raised while blocked just before exec, so it is waiting before the door could
// have run a line of its own; the door's start-up takes it through the handlers.
TEST(StartupSignals, AHangupWaitingAtStartEndsTheDoorThroughItsOrdinaryPath) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    Installation inst;
    const std::filesystem::path dropFile = inst.dir / "DOOR.SYS";
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24);
    std::filesystem::last_write_time(dropFile, old);
    DoorOnPty door(inst.dir, {.pendingSignal = sig});
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(), 0) << door.Output();
    EXPECT_GT(std::filesystem::last_write_time(dropFile), old);  // written back
    EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS")).size(), 52u);
    EXPECT_TRUE(door.SettingsAsBefore());
  }
}

}  // namespace
