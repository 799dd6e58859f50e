// The runtime component as installed by the setup test (the programs, the sample, the node
// wrappers, the docs), and its programs run as a sysop runs them: no terminal, standard input
// from /dev/null, bounded in time.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace tamarack::testing::installed {

namespace fs = std::filesystem;

inline fs::path Prefix() {
  const char* dir = std::getenv("TAMARACK_SETUP_PREFIX");
  return dir != nullptr ? fs::path(dir) : fs::path(TAMARACK_SETUP_PREFIX_DEFAULT);
}
inline fs::path Bin(const std::string& program) {
  return Prefix() / TAMARACK_BINDIR / program;
}
inline fs::path Share() {
  return Prefix() / TAMARACK_DATADIR / "marigold";
}
inline fs::path DocDir() {
  return Prefix() / TAMARACK_DOCDIR;
}

// The user marigold-setup can give a directory to here: another one when the test runs as
// root, else the test's own.
inline std::string BoardUser() {
  if (::geteuid() == 0 && ::getpwnam("nobody") != nullptr) return "nobody";
  const passwd* me = ::getpwuid(::geteuid());
  return me != nullptr ? me->pw_name : "";
}

using Result = CommandResult;

// Runs `args` (the program first) in `cwd`.
inline Result RunCommand(const std::vector<std::string>& args,
                         const fs::path& cwd = fs::temp_directory_path()) {
  return RunCommandIn(args, cwd);
}

}  // namespace tamarack::testing::installed
