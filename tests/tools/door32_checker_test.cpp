// `tamarack-dropfile show` and `rewrite` on DOOR32.SYS as each board writes it: the built program
// run in the door's directory with no terminal, as a sysop runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tests/dropfiles/door32_cases.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::Door32BoardCases;
using tamarack::testing::Door32Case;

constexpr int kTimeoutMs = 30000;

struct Result {
  int code = -1;
  std::string out, err;
};

fs::path Program() {
  const char* dir = std::getenv("TAMARACK_BINARY_DIR");
  return fs::path(dir != nullptr ? dir : TAMARACK_BINARY_DIR_DEFAULT) /
         "tools/tamarack-dropfile/tamarack-dropfile";
}

// Runs the program with `command` on door.cfg in `cwd`, in a session of its own with standard
// input from /dev/null; gives up after kTimeoutMs.
Result RunChecker(const fs::path& cwd, const std::string& command) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  const std::string program = Program().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDONLY);
    ::dup2(null, 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::close(out[0]);
    ::close(err[0]);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    ::execl(program.c_str(), program.c_str(), command.c_str(), "door.cfg",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  Result r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* sinks[2] = {&r.out, &r.err};
  for (int open = 2; open > 0;) {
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

TEST(Door32Checker, ShowsWhatTheDoorReadsFromEachBoardsFile) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  for (const Door32Case& c : Door32BoardCases()) {
    SCOPED_TRACE(c.board);
    tamarack::testing::TempDir dir;
    dir.Write(c.diskName, c.bytes);
    dir.Write("door.cfg", std::string(c.diskName) + "\nHarbor Lights\nPat\nSysop\n");
    const Result shown = RunChecker(dir.Path(), "show");
    EXPECT_EQ(shown.code, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    for (const auto& [field, value] : c.fields) {
      const std::string line = std::string(field) + "=" + value + "\n";
      EXPECT_NE(("\n" + shown.out).find("\n" + line), std::string::npos) << line << shown.out;
    }
    EXPECT_TRUE(shown.out.ends_with("\ndropFileType=11\n")) << shown.out;
  }
}

TEST(Door32Checker, RewriteLeavesTheFileAsTheBoardWroteIt) {
  ASSERT_TRUE(fs::exists(Program())) << Program();
  const Door32Case c = Door32BoardCases().front();
  tamarack::testing::TempDir dir;
  dir.Write(c.diskName, c.bytes);
  dir.Write("door.cfg", std::string(c.diskName) + "\r\nHarbor Lights\r\nPat\r\nSysop\r\n");
  const Result rewritten = RunChecker(dir.Path(), "rewrite");
  EXPECT_EQ(rewritten.code, 0) << rewritten.err;
  EXPECT_EQ(rewritten.err,
            "tamarack-dropfile: this drop-file type is not written back; nothing written\n");
  EXPECT_EQ(dir.Read(c.diskName), c.bytes);
}

}  // namespace
