// Confining a process for good: Landlock rules for its file access and a seccomp filter for
// the system calls a door has no business making, each as far as the running kernel allows.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamarack::platform {

// What a confined process may still do with files (see ConfinementPaths): a directory stands
// for everything beneath it; a writable file for the directory it is in (where a link to it
// leads), one that is not there yet for the directory it is named in.
struct SandboxPolicy {
  std::vector<std::filesystem::path> readable;
  std::vector<std::filesystem::path> writable;
};

// The Landlock ABI version of the running kernel; 0 without Landlock (or with it off).
int LandlockAbi();
// The running kernel filters system calls (seccomp).
bool SeccompAvailable();

// Confines the calling process and everything it starts from now on: no_new_privs; Landlock
// with `policy` (and /dev/null, the time zone files); the seccomp filter refusing (EPERM) new
// processes and programs, new sockets, ptrace, mounts, namespaces, key management, kernel
// modules and the like, and typing into a terminal (TIOCSTI). Never fails: what the kernel
// cannot confine is left open and said in the one line returned (nothing when all is
// confined).
std::string ConfineProcess(const SandboxPolicy& policy);

}  // namespace tamarack::platform
