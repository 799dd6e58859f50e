// Programs a door starts: the sysop's shell on the sysop's terminal, and the programs the door
// declared. A confined door cannot start a program itself (its children would be confined
// too, and it may start none): a helper forked before the door is confined starts them, and
// only them.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tamarack/platform/system.h"

namespace tamarack::platform {

// The sysop's command interpreter: SHELL, else /bin/sh.
std::string ShellProgram();

// Makes `pgrp` the foreground process group of `tty`, from whichever group the caller is in.
void GiveTerminal(int tty, pid_t pgrp);

// Runs `program` interactively on the terminal `tty` (the sysop's, never the caller's line)
// and waits for it: a job of the door's session in the terminal's foreground when it is the
// door's controlling terminal (`controlling`), otherwise a session of its own. The exit
// status, or -1.
int RunShellOn(const std::string& program, int tty, bool controlling);

// What ends a program while it runs: the time it may run out, a descriptor that becomes
// readable (the door asks the helper to end it, or the door is gone), a hang-up signal to the
// door. It is ended as ProgramLimits says.
struct ProgramWatch {
  std::int64_t deadlineMs = -1;  // CLOCK_MONOTONIC ms (MonotonicMs); -1: none
  std::int64_t graceMs = 2000;   // from SIGTERM to SIGKILL
  int stopFd = -1;               // readable: end it
  bool hangUp = false;           // signals::HangupRequested: end it
};

// The watch for `limits` from now, in the door's own process.
ProgramWatch WatchFor(const ProgramLimits& limits);

// Runs `argv` (argv[0] the program's path, no search) with `stdio` as its standard input,
// output and error (-1: /dev/null), in a process group of its own, and waits for it, ending it
// as `watch` says; then puts back the settings of stdio[0] and stdio[1] (System::RunProgram).
// The exit status, or -1 (not started, or ended by a signal).
int RunProgramOn(const std::vector<std::string>& argv, const std::array<int, 3>& stdio,
                 const ProgramWatch& watch = {});

// The helper process and the door's end of its socket.
class Launcher {
 public:
  // Forks the helper. It keeps the terminal `tty` (or none: -1) for `shell`, and the paths
  // of `programs`, and nothing else of the door's: no other descriptor, none of its signal
  // handlers. Nothing when the fork fails.
  static std::unique_ptr<Launcher> Start(std::string shell, int tty,
                                         std::vector<std::string> programs);
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;
  // The helper ends when the door's end of the socket closes; it is waited for.
  ~Launcher();

  // The shell on the helper's terminal, as RunShellOn; nothing when the helper has no terminal
  // or is gone.
  std::optional<int> RunShell();
  // One of the declared programs (argv[0] exactly as declared), as RunProgramOn; nothing when
  // it is not declared or the helper is gone.
  std::optional<int> RunProgram(const std::vector<std::string>& argv,
                                const std::array<int, 3>& stdio, const ProgramLimits& limits);
  pid_t Pid() const { return pid_; }

 private:
  Launcher(int fd, pid_t pid) : fd_(fd), pid_(pid) {}
  // Sends `request` with `fds` and waits for the answer; with `watch` (its stopFd unused) the
  // helper is asked to end the program when the time runs out or a hang-up comes.
  std::optional<int> Ask(const std::string& request, const std::array<int, 3>& fds,
                         const ProgramWatch* watch = nullptr);

  int fd_ = -1;
  pid_t pid_ = -1;
};

}  // namespace tamarack::platform
