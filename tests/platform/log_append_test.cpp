// Appending to a log: only to a regular file, and through a symbolic link only where the
// door's user or the superuser made it, so that a link planted in the door's directory never
// makes the door write into a file of the link maker's choosing.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/kit_files.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::platform::AppendFileBytes;
using tamarack::testing::TempDir;

constexpr uid_t kDoorUser = 4242;
constexpr uid_t kOtherUser = 4343;

// Runs `body` in a child as the door's user (4242, no other groups) and returns its exit code.
int AsDoorUser(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 100;
    if (::setgroups(0, nullptr) != 0 || ::setresgid(kDoorUser, kDoorUser, kDoorUser) != 0 ||
        ::setresuid(kDoorUser, kDoorUser, kDoorUser) != 0) {
      ::_exit(77);
    }
    try {
      code = body();
    } catch (...) {
      code = 101;
    }
    ::_exit(code);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The link's owner changed to `owner` (the superuser may).
void OwnLink(const fs::path& link, uid_t owner) {
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0) << link;
}

TEST(LogAppend, ALinkIsFollowedOnlyWhereTheDoorsUserOrTheSuperuserMadeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of several owners need the superuser to arrange";
  TempDir dir, elsewhere;
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(elsewhere.Path().c_str(), 0777), 0);
  const struct {
    const char* name;
    uid_t owner;  // of the link named TAMRAK.ERR
    bool followed;
  } cases[] = {
      {"the door's user's link", kDoorUser, true},
      {"the superuser's link", 0, true},
      {"another user's link", kOtherUser, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    elsewhere.Write("door.log", "before\r\n");
    ASSERT_EQ(::chmod((elsewhere / "door.log").c_str(), 0666), 0);
    fs::remove(dir / "TAMRAK.ERR");
    fs::create_symlink(elsewhere / "door.log", dir / "TAMRAK.ERR");
    OwnLink(dir / "TAMRAK.ERR", c.owner);
    const int code = AsDoorUser([&] {
      try {
        AppendFileBytes(dir / "TAMRAK.ERR", "line\r\n");
      } catch (const tamarack::platform::UntrustedLink& e) {
        // Reported as permission denied, naming the link.
        if (e.code().value() != EACCES ||
            std::string(e.what()).find("TAMRAK.ERR") == std::string::npos) {
          return 2;
        }
        return 1;
      }
      return 0;
    });
    if (code == 77) GTEST_SKIP() << "no other user to run as";
    EXPECT_EQ(code, c.followed ? 0 : 1);
    EXPECT_EQ(elsewhere.Read("door.log"), c.followed ? "before\r\nline\r\n" : "before\r\n");
    EXPECT_TRUE(fs::is_symlink(dir / "TAMRAK.ERR"));
  }
  // Each link of a chain alike: a trusted link to an untrusted one is refused; a trusted link
  // to a log not there yet creates it.
  fs::remove(dir / "TAMRAK.ERR");
  fs::create_symlink(dir / "hop", dir / "TAMRAK.ERR");
  fs::create_symlink(elsewhere / "door.log", dir / "hop");
  OwnLink(dir / "hop", kOtherUser);
  EXPECT_THROW(AppendFileBytes(dir / "TAMRAK.ERR", "line\r\n"), tamarack::platform::UntrustedLink);
  EXPECT_EQ(elsewhere.Read("door.log"), "before\r\n");
  fs::remove(dir / "hop");
  fs::create_symlink("new.log", dir / "hop");  // relative: beside the link
  AppendFileBytes(dir / "TAMRAK.ERR", "first\r\n");
  EXPECT_EQ(dir.Read("new.log"), "first\r\n");
  // The kit's helper reports the refusal as its permission failure.
  fs::remove(dir / "hop");
  fs::create_symlink(elsewhere / "door.log", dir / "hop");
  OwnLink(dir / "hop", kOtherUser);
  int errNum = 0;
  try {
    tamarack::AppendFileOrFail(dir / "TAMRAK.ERR", "line\r\n");
  } catch (const tamarack::RunTimeFailure& f) {
    errNum = f.errNum;
  }
  EXPECT_EQ(errNum, tamarack::err::kPermissionDenied);
  EXPECT_EQ(elsewhere.Read("door.log"), "before\r\n");
}

TEST(LogAppend, ARegularFileIsAppendedToAndAMissingOneCreated) {
  TempDir dir;
  AppendFileBytes(dir / "TAMRAK.ERR", "one\r\n");
  AppendFileBytes(dir / "TAMRAK.ERR", "two\r\n");
  EXPECT_EQ(dir.Read("TAMRAK.ERR"), "one\r\ntwo\r\n");
  // A loop of links is a failure, not a hang.
  fs::create_symlink("B", dir / "A");
  fs::create_symlink("A", dir / "B");
  try {
    AppendFileBytes(dir / "A", "x");
    ADD_FAILURE() << "a loop of links was appended through";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code().value(), ELOOP);
  }
}

}  // namespace
