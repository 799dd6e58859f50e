// Operating-system services the kit needs: command line, environment, version, the door's
// directory, the command interpreter and the standard error stream.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tamarack/platform/sandbox.h"

namespace tamarack::platform {

class TerminalFd;
class Launcher;

// The door's arguments (argv[1] on), each as given, leaving out every --line= word (the
// board's name for the caller's line, see LineWord).
std::vector<std::string> ArgumentWords(int argc, char** argv);

// The door's command tail: ArgumentWords joined by single blanks.
std::string CommandTail(int argc, char** argv);

// The value of the word --line=VALUE among the arguments (the last one when several are
// given), or nothing.
std::optional<std::string> LineWord(int argc, char** argv);

// Where the sysop named the caller's line, and what they named.
struct NamedLine {
  std::string origin;  // "TAMARACK_LINE" or "--line"
  std::string value;
};

// How a program the door runs is watched (System::RunProgram): it is ended, SIGTERM to its
// process group and SIGKILL `graceMs` later, when one of these says so.
struct ProgramLimits {
  // How long it may run, in ms; -1: as long as it likes.
  std::int64_t runMs = -1;
  // From SIGTERM to SIGKILL.
  std::int64_t graceMs = 2000;
  // A hang-up (SIGHUP or SIGTERM to the door: the caller's line is lost) ends it too.
  bool endOnHangUp = true;
};

class System {
 public:
  virtual ~System() = default;
  // The door's command tail: its arguments joined by single blanks (no --line= word).
  virtual std::string CommandLine() = 0;
  // The door's arguments (no --line= word), each one word whatever blanks it holds. By
  // default the words of CommandLine() (split at blanks).
  virtual std::vector<std::string> Arguments();
  virtual std::optional<std::string> GetEnv(const std::string& name) = 0;
  // The caller's line as the sysop named it: TAMARACK_LINE unless it is unset or blank; nothing
  // when it is not named (the default line, or the DOOR32.SYS handle).
  virtual std::optional<NamedLine> LineSetting();
  // Major and minor version of the operating system.
  virtual std::pair<int, int> OsVersion() = 0;
  // The door's current directory, where its own files live.
  virtual std::filesystem::path WorkDir() = 0;
  // Runs the command interpreter interactively on the sysop's terminal and waits for it;
  // returns its exit status, or nothing when the door has no sysop terminal of its own (the
  // caller's line is never given to a shell).
  virtual std::optional<int> RunShell() = 0;
  // Whether RunShell has a sysop terminal to run on.
  virtual bool ShellAvailable() { return true; }
  virtual void ErrorOutput(std::string_view text) = 0;
  // A line for a sysop who has no local screen to read it on: standard error when no sysop
  // terminal is drawn (and standard error is not the caller's line), otherwise nothing; the
  // local screen already shows it.
  virtual void SysopNotice(std::string_view) {}
  // Writes out what ErrorOutput held back while the sysop's terminal was in use.
  virtual void FlushErrorOutput() {}
  // One line for the system log (syslog), when one is running; nothing otherwise.
  virtual void SystemLog(std::string_view) {}
  // The caller's line has been opened: from now on the caller may be reading it.
  virtual void NoteLineOpened() {}
  // The run is local (the command line or the drop file says so): no caller's line will be
  // opened, so a hang-up signal has no line to mark lost and ends the door at once.
  virtual void NoteLocalRun() {}
  // The caller's line uses descriptor `fd` (told by the line when it takes hold of it, the
  // DOOR32.SYS handle and a COM port too): nothing for the sysop goes to the same socket,
  // terminal or pipe through another descriptor.
  virtual void NoteCallerDescriptor(int) {}
  // Start-up is over: the door is confined for the rest of the run (its sandbox), leaving it
  // `paths` and what the system itself needs. Returns lines for the door log (what could not
  // be confined, warnings about the door's user); a system without a sandbox does nothing.
  virtual std::vector<std::string> Confine(const ConfinementPaths&) { return {}; }
  // Runs `argv` (argv[0] the program's absolute path: one the door declared, while its sandbox
  // is on) with `stdio` as its standard input, output and error (-1: /dev/null) in a process
  // group of its own (the terminal's foreground one when stdio[0] is the door's controlling
  // terminal), and waits for it, ending it as `limits` say; the settings of stdio[0] and
  // stdio[1] (a terminal's modes, the descriptors' flags) are put back afterwards. Its exit
  // status, or nothing when it may not or cannot be started, or did not exit by itself.
  virtual std::optional<int> RunProgram(const std::vector<std::string>&, std::array<int, 3>,
                                        const ProgramLimits& = {}) {
    return std::nullopt;
  }
};

class RealSystem final : public System {
 public:
  RealSystem(int argc, char** argv)
      : arguments_(ArgumentWords(argc, argv)),
        commandLine_(CommandTail(argc, argv)),
        lineWord_(LineWord(argc, argv)) {}
  std::string CommandLine() override { return commandLine_; }
  std::vector<std::string> Arguments() override { return arguments_; }
  std::optional<std::string> GetEnv(const std::string& name) override;
  // A non-blank TAMARACK_LINE, else a non-blank --line= word of the command line.
  std::optional<NamedLine> LineSetting() override;
  std::pair<int, int> OsVersion() override;
  std::filesystem::path WorkDir() override { return "."; }
  // The shell runs on `terminal`, the sysop's own (never the caller's line); without one
  // (nullptr, the default) RunShell starts nothing.
  void SetShellTerminal(std::shared_ptr<TerminalFd> terminal) {
    shellTerminal_ = std::move(terminal);
  }
  bool ShellAvailable() override { return shellTerminal_ != nullptr; }
  std::optional<int> RunShell() override;
  // Held until FlushErrorOutput, so messages do not land in the middle of the sysop's screen.
  void ErrorOutput(std::string_view text) override { pendingErrors_.append(text); }
  void FlushErrorOutput() override;
  // Without a sysop terminal the local screen is read by nobody: its notices go to stderr.
  void SysopNotice(std::string_view text) override {
    if (!shellTerminal_) ErrorOutput(text);
  }
  // Standard error is the caller's line (its terminal or socket): error text is kept from it,
  // before the line is opened as after (the sysop reads it on the local screen, in its snapshot
  // and in the door log; the caller must not see the door's insides, nor a board's menu a
  // start-up failure).
  void KeepErrorsFromStandardError() { errorsToStderr_ = false; }
  // The line goes to syslog as the user facility's notice, named `program` with the pid.
  void SystemLog(std::string_view text) override;
  void SetLogIdentity(std::string program) { logIdentity_ = std::move(program); }
  void NoteLocalRun() override;
  // Standard error and the shell's terminal are kept from `fd` when they are the same open
  // file (defined with the platform's assembly, which makes the same check at start).
  void NoteCallerDescriptor(int fd) override;
  // The door's sandbox settings, and lines for the door log from before start-up (the user it
  // runs as); without a call, Confine does nothing and RunProgram runs any program.
  void SetSandbox(SandboxSettings settings, std::vector<std::string> notes);
  // With the sandbox on: the helper that starts the shell and the declared programs, forked
  // first (when the door has a sysop terminal or declared programs), then Landlock and seccomp.
  std::vector<std::string> Confine(const ConfinementPaths& paths) override;
  std::optional<int> RunProgram(const std::vector<std::string>& argv, std::array<int, 3> stdio,
                                const ProgramLimits& limits = {}) override;
  ~RealSystem() override;

 private:
  // The socket to the system log, made once (before the door is confined: it may make none
  // afterwards).
  void ConnectSystemLog();

  std::vector<std::string> arguments_;
  std::string commandLine_;
  std::optional<std::string> lineWord_;
  std::shared_ptr<TerminalFd> shellTerminal_;
  std::string pendingErrors_;
  bool errorsToStderr_ = true;
  std::string logIdentity_ = "tamarack";
  int systemLog_ = -1;  // the datagram socket to /dev/log, once a line was sent
  bool systemLogTried_ = false;
  std::optional<SandboxSettings> sandbox_;  // set by SetSandbox
  std::vector<std::string> sandboxNotes_;
  std::shared_ptr<Launcher> launcher_;  // once confined with a shell or programs to start
  bool confined_ = false;
};

}  // namespace tamarack::platform
