// The built tamarack-dropfile run as a sysop runs it: in the door's directory, with no terminal
// (a new session, standard input from /dev/null), on the real clock, bounded in time.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_command.h"

namespace tamarack::testing::checker_program {

namespace fs = std::filesystem;

using Result = CommandResult;

inline fs::path Program() {
  const char* dir = std::getenv("TAMARACK_BINARY_DIR");
  return fs::path(dir != nullptr ? dir : TAMARACK_BINARY_DIR_DEFAULT) /
         "tools/tamarack-dropfile/tamarack-dropfile";
}

// Runs the program with `args` in `cwd`; PCBDAT is removed from its environment.
inline Result RunProgram(const fs::path& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> command{Program().string()};
  command.insert(command.end(), args.begin(), args.end());
  return RunCommandIn(command, cwd, {"PCBDAT"});
}

}  // namespace tamarack::testing::checker_program
