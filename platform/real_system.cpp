// Linux system services.
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/system.h"

namespace tamarack::platform {

RealSystem::RealSystem(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (i > 1) commandLine_ += ' ';
    commandLine_ += argv[i];
  }
}

std::optional<std::string> RealSystem::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::pair<int, int> RealSystem::OsVersion() {
  utsname u{};
  if (uname(&u) != 0) return {0, 0};
  int major = 0, minor = 0;
  std::sscanf(u.release, "%d.%d", &major, &minor);
  return {major, minor};
}

int RealSystem::RunShell() {
  const char* shell = std::getenv("SHELL");
  const std::string program = (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RealSystem::FlushErrorOutput() {
  if (pendingErrors_.empty()) return;
  if (!errorsToStderr_) {
    pendingErrors_.clear();
    return;
  }
  std::fwrite(pendingErrors_.data(), 1, pendingErrors_.size(), stderr);
  std::fflush(stderr);
  pendingErrors_.clear();
}

}  // namespace tamarack::platform
