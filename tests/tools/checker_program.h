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

namespace tamarack::testing::checker_program {

namespace fs = std::filesystem;

// One limit for both output streams together: the deadline is fixed once, and each poll gets only
// what is left of it.
constexpr int kTimeoutMs = 30000;

struct Result {
  // Stays -1 when no exit code exists: a pipe could not be made, or a signal ended the child, as
  // SIGKILL does after the timeout.
  int code = -1;
  std::string out, err;
};

inline fs::path Program() {
  const char* dir = std::getenv("TAMARACK_BINARY_DIR");
  return fs::path(dir != nullptr ? dir : TAMARACK_BINARY_DIR_DEFAULT) /
         "tools/tamarack-dropfile/tamarack-dropfile";
}

// Runs the program with `args` in `cwd`; PCBDAT is removed from its environment.
inline Result RunProgram(const fs::path& cwd, const std::vector<std::string>& args) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const std::string program = Program().string();
  // The pointers borrow from `program` and `args`, so both must stay alive and unchanged until the
  // exec. execv needs the closing null pointer.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // no controlling terminal
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    ::unsetenv("PCBDAT");
    // 126 means the directory could not be entered, 127 that the program could not be started.
    // _exit skips the exit handlers and buffered output copied from the test process.
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Result r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  // Streams not yet at end of file. Polling both keeps the child from blocking on one full pipe
  // while the other is read. End of file can arrive only because the parent has closed its own
  // write ends.
  int open = 2;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || ::poll(fds, 2, static_cast<int>(left.count())) <= 0) {
      ::kill(pid, SIGKILL);
      ADD_FAILURE() << "tamarack-dropfile did not finish in time";
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        ::close(fds[i].fd);
        // poll ignores negative descriptors, so the finished stream no longer wakes the loop.
        fds[i].fd = -1;
        --open;
      }
    }
  }
  for (const pollfd& p : fds) {
    if (p.fd >= 0) ::close(p.fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

}  // namespace tamarack::testing::checker_program
