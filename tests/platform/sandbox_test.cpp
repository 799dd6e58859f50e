// The process sandbox's file rules, in a confined child: a readable directory is read and not
// written, a writable one takes new files and replacements, a writable file stands for the
// directory its link leads to, one not there yet for the directory it is named in, and nothing
// else is opened.
#include "platform/sandbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::TempDir;

// What the confined child could do: for each of `tries`, 0 or the errno.
struct Try {
  std::string what;  // "read PATH", "write PATH" (create or open for writing), "rename A B"
  int expected;      // 0: allowed, else the errno
};

int Attempt(const std::string& what) {
  const std::size_t blank = what.find(' ');
  const std::string verb = what.substr(0, blank);
  const std::string rest = what.substr(blank + 1);
  int ok = -1;
  if (verb == "read") {
    ok = open(rest.c_str(), O_RDONLY | O_CLOEXEC);
  } else if (verb == "write") {
    ok = open(rest.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  } else if (verb == "rename") {
    const std::size_t to = rest.find(' ');
    ok = rename(rest.substr(0, to).c_str(), rest.substr(to + 1).c_str());
  }
  return ok >= 0 ? 0 : errno;
}

TEST(Sandbox, FileRulesLeaveTheDoorItsDirectoriesAndNothingElse) {
  if (tamarack::platform::LandlockAbi() == 0) GTEST_SKIP() << "this kernel has no Landlock";
  TempDir top;
  for (const char* d : {"own", "readonly", "shared", "elsewhere", "later"}) {
    fs::create_directory(top / d);
  }
  top.Write("own/mine.txt", "1");
  top.Write("readonly/text.txt", "2");
  top.Write("shared/tally", "3");
  top.Write("elsewhere/secret", "4");
  fs::create_symlink(top / "shared/tally", top / "own/tally");
  const std::string t = top.Path().string() + "/";
  const tamarack::platform::SandboxPolicy policy{
      {top / "readonly"}, {top / "own", top / "own/tally", top / "later/not-yet.log"}};
  const std::vector<Try> tries = {
      {"read " + t + "own/mine.txt", 0},
      {"write " + t + "own/new.tmp", 0},
      {"rename " + t + "own/new.tmp " + t + "own/mine.txt", 0},
      {"read " + t + "readonly/text.txt", 0},
      {"write " + t + "readonly/text.txt", EACCES},
      {"write " + t + "shared/tally.tmp", 0},  // beside the link's target
      {"rename " + t + "shared/tally.tmp " + t + "shared/tally", 0},
      {"write " + t + "later/not-yet.log", 0},  // made in the directory it is named in
      {"read " + t + "elsewhere/secret", EACCES},
      {"write " + t + "elsewhere/new", EACCES},
      {"read /etc/passwd", EACCES},
      {"write /dev/null", 0},
  };
  int results[2];
  ASSERT_EQ(pipe(results), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(results[0]);
    const std::string lacking = tamarack::platform::ConfineProcess(policy);
    for (const Try& attempt : tries) {
      const int got = Attempt(attempt.what);
      if (write(results[1], &got, sizeof got) != sizeof got) _exit(2);
    }
    _exit(lacking.find("Landlock could not") == std::string::npos ? 0 : 3);
  }
  close(results[1]);
  for (const Try& attempt : tries) {
    int got = -1;
    ASSERT_EQ(read(results[0], &got, sizeof got), static_cast<ssize_t>(sizeof got));
    EXPECT_EQ(got, attempt.expected) << attempt.what;
  }
  close(results[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
