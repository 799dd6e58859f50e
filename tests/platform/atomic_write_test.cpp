// Replacing a file whole: no name a local user plants is followed, links keep their place, the
// owner and permissions stay, a full disk or a size limit leaves the old content, and no
// temporary file outlives a killed writer.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::platform::ReplaceFile;
using tamarack::platform::ReplaceOptions;
using tamarack::platform::WriteFileBytes;
using tamarack::testing::TempDir;

// Every kind of temporary file: unnamed where the file system has them, the named fallback,
// and the one name of a writer holding the file's lock.
enum class Temp { kUnnamed, kNamed, kLocked };
const Temp kTemporaryKinds[] = {Temp::kUnnamed, Temp::kNamed, Temp::kLocked};

ReplaceOptions Kind(Temp kind) {
  ReplaceOptions options;
  options.unnamedTemporary = kind == Temp::kUnnamed;
  options.lockedByCaller = kind == Temp::kLocked;
  return options;
}

const char* KindName(Temp kind) {
  return kind == Temp::kUnnamed ? " unnamed" : kind == Temp::kNamed ? " named" : " locked";
}

std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Runs `body` in a child process and returns its exit code (128 + signal when killed), so that
// limits and mount namespaces stay out of the test process.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    int code = 100;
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

// The errno a call fails with, 0 when it succeeds.
int ErrnoOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::system_error& e) {
    return e.code().value();
  }
  return 0;
}

TEST(AtomicWrite, NoPlantedNameIsFollowed) {
  for (Temp kind : kTemporaryKinds) {
    SCOPED_TRACE(KindName(kind));
    TempDir dir, elsewhere;
    dir.Write("MARI!.USR", "old");
    elsewhere.Write("victim", "precious");
    // The names a predictable writer would use next: the door's pid and the pids after it.
    for (pid_t pid = ::getpid(); pid < ::getpid() + 64; ++pid) {
      for (const char* pattern : {"MARI!.USR.new.", "MARI!.USR.tmp.", "MARI!.USR.tmp-"}) {
        fs::create_symlink(elsewhere / "victim", dir / (pattern + std::to_string(pid)));
      }
    }
    const auto planted = Entries(dir.Path());
    ReplaceFile(dir / "MARI!.USR", "new", Kind(kind));
    EXPECT_EQ(elsewhere.Read("victim"), "precious");
    EXPECT_FALSE(fs::is_symlink(dir / "MARI!.USR"));
    EXPECT_EQ(dir.Read("MARI!.USR"), "new");
    EXPECT_EQ(Entries(dir.Path()), planted);  // nothing added, nothing taken
  }
}

TEST(AtomicWrite, ALinkedFileIsReplacedAtItsTarget) {
  for (Temp kind : kTemporaryKinds) {
    SCOPED_TRACE(KindName(kind));
    TempDir door, shared;
    shared.Write("DOOR.SYS", "old");
    ::chmod((shared / "DOOR.SYS").c_str(), 0640);
    fs::create_symlink(shared / "DOOR.SYS", door / "hop");  // absolute, then relative
    fs::create_symlink("hop", door / "DOOR.SYS");
    fs::create_symlink(shared / "NEW.SYS", door / "NEW.SYS");  // a link to a file to create
    ReplaceFile(door / "DOOR.SYS", "new", Kind(kind));
    ReplaceFile(door / "NEW.SYS", "created", Kind(kind));
    EXPECT_TRUE(fs::is_symlink(door / "DOOR.SYS"));
    EXPECT_TRUE(fs::is_symlink(door / "NEW.SYS"));
    EXPECT_EQ(shared.Read("DOOR.SYS"), "new");
    EXPECT_EQ(shared.Read("NEW.SYS"), "created");
    EXPECT_EQ(ModeOf(shared / "DOOR.SYS"), 0640u);
    EXPECT_EQ(Entries(shared.Path()), (std::vector<std::string>{"DOOR.SYS", "NEW.SYS"}));
    EXPECT_EQ(Entries(door.Path()), (std::vector<std::string>{"DOOR.SYS", "NEW.SYS", "hop"}));
  }
  // A loop of links is a failure, not a hang.
  TempDir dir;
  fs::create_symlink("B", dir / "A");
  fs::create_symlink("A", dir / "B");
  EXPECT_EQ(ErrnoOf([&] { WriteFileBytes(dir / "A", "x"); }), ELOOP);
}

TEST(AtomicWrite, KeepsPermissionsOwnerAndGroup) {
  TempDir dir;
  for (Temp kind : kTemporaryKinds) {
    for (mode_t mode : {0660, 0600, 0644, 0604, 0666, 0400}) {
      SCOPED_TRACE(std::to_string(mode) + KindName(kind));
      dir.Write("F", "old");
      ASSERT_EQ(::chmod((dir / "F").c_str(), mode), 0);
      // Read-only to its owner: replaced only where the process could have written it.
      const bool writable = ::access((dir / "F").c_str(), W_OK) == 0;
      EXPECT_EQ(ErrnoOf([&] { ReplaceFile(dir / "F", "new", Kind(kind)); }), writable ? 0 : EACCES);
      EXPECT_EQ(dir.Read("F"), writable ? "new" : "old");
      EXPECT_EQ(ModeOf(dir / "F"), mode);
      ::chmod((dir / "F").c_str(), 0600);
    }
  }
  // Another owner and group: kept by a process that may give them (the superuser).
  if (::geteuid() != 0) GTEST_SKIP() << "changing a file's owner needs the superuser";
  dir.Write("G", "old");
  ASSERT_EQ(::chown((dir / "G").c_str(), 4242, 4343), 0);
  ASSERT_EQ(::chmod((dir / "G").c_str(), 02660), 0);
  WriteFileBytes(dir / "G", "new");
  struct stat st {};
  ASSERT_EQ(::stat((dir / "G").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 4242u);
  EXPECT_EQ(st.st_gid, 4343u);
  EXPECT_EQ(st.st_mode & 07777, 02660u);
}

TEST(AtomicWrite, OverTheFileSizeLimitTheOldFileStays) {
  // The kernel would cut the write short and then end the process (SIGXFSZ): the write must be
  // refused before it starts, and the old file must stay whole.
  TempDir dir;
  const std::string old(300, 'o');
  const std::string big(5000, 'n');
  dir.Write("DOOR.SYS", old);
  dir.Write("TAMRAK.ERR", std::string(90, 'e'));
  const int code = InChild([&] {
    const rlimit limit{100, 100};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    if (ErrnoOf([&] { WriteFileBytes(dir / "DOOR.SYS", big); }) != EFBIG) return 1;
    if (ErrnoOf([&] { ReplaceFile(dir / "DOOR.SYS", big, Kind(Temp::kNamed)); }) != EFBIG) return 2;
    if (ErrnoOf([&] { tamarack::platform::AppendFileBytes(dir / "TAMRAK.ERR", "0123456789+"); }) !=
        EFBIG) {
      return 3;
    }
    if (ErrnoOf([&] { WriteFileBytes(dir / "SMALL", "fits"); }) != 0) return 4;
    return 0;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir.Read("DOOR.SYS"), old);
  EXPECT_EQ(dir.Read("TAMRAK.ERR"), std::string(90, 'e'));
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"DOOR.SYS", "SMALL", "TAMRAK.ERR"}));
}

TEST(AtomicWrite, OnAFullDiskTheOldFileStays) {
  // A small file system of its own: a tmpfs mounted in a private mount namespace of a child.
  TempDir dir;
  const std::string old = "old content\r\n";
  const int code = InChild([&] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tamarack-test", dir.Path().c_str(), "tmpfs", 0, "size=64k") != 0) return 77;
    int step = 10;
    for (Temp kind : kTemporaryKinds) {
      dir.Write("DOOR.SYS", old);
      // Fill what is left, then ask for more than a page.
      const int fill = ::open((dir / "FILL").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const std::string page(4096, 'f');
      while (::write(fill, page.data(), page.size()) > 0) {
      }
      ::close(fill);
      const std::string big(16384, 'n');
      if (ErrnoOf([&] { ReplaceFile(dir / "DOOR.SYS", big, Kind(kind)); }) != ENOSPC) {
        return step + 1;
      }
      if (dir.Read("DOOR.SYS") != old) return step + 2;
      if (Entries(dir.Path()) != std::vector<std::string>{"DOOR.SYS", "FILL"}) return step + 3;
      fs::remove(dir / "FILL");
      step += 10;
    }
    // Rewritten in place (a file with two names): its space is reserved before any old byte
    // is overwritten.
    dir.Write("DOOR.SYS", old);
    fs::create_hard_link(dir / "DOOR.SYS", dir / "NODE1.SYS");
    const int fill = ::open((dir / "FILL").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string page(4096, 'f');
    while (::write(fill, page.data(), page.size()) > 0) {
    }
    ::close(fill);
    if (ErrnoOf([&] { WriteFileBytes(dir / "DOOR.SYS", std::string(16384, 'n')); }) != ENOSPC) {
      return step + 1;
    }
    if (dir.Read("NODE1.SYS") != old) return step + 2;
    return 0;
  });
  if (code == 77) GTEST_SKIP() << "no private mount namespace for a small file system";
  EXPECT_EQ(code, 0);
}

TEST(AtomicWrite, NoTemporaryFileOutlivesAKilledWriter) {
  // Killed with the new content complete, just before the rename: an unnamed file never had a
  // name; a named one is "<name>.tmp", which the next writer of any kind finds with its lock
  // free (nobody at work on it), removes and takes, without searching the directory.
  for (Temp kind : kTemporaryKinds) {
    for (Temp next : kTemporaryKinds) {
      SCOPED_TRACE(std::string(KindName(kind)) + ", then" + KindName(next));
      TempDir dir;
      dir.Write("MARI!.USR", "old");
      const int code = InChild([&] {
        ReplaceOptions options = Kind(kind);
        options.beforeRename = [] { ::raise(SIGKILL); };
        ReplaceFile(dir / "MARI!.USR", "new", options);
        return 0;
      });
      EXPECT_EQ(code, 128 + SIGKILL);
      EXPECT_EQ(dir.Read("MARI!.USR"), "old");
      EXPECT_EQ(Entries(dir.Path()).size(), kind == Temp::kUnnamed ? 1u : 2u);
      ReplaceFile(dir / "MARI!.USR", "newer", Kind(next));
      EXPECT_EQ(dir.Read("MARI!.USR"), "newer");
      EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"MARI!.USR"});
    }
  }
}

TEST(AtomicWrite, WhatIsNotAKilledWritersFileIsNeverRemoved) {
  // Under the one name: a link, a directory, a file a writer at work holds, a file with another
  // name, another user's file. Each stays as it is; the writer takes a random name instead and
  // leaves nothing else behind.
  struct Planted {
    const char* what;
    // Returns a descriptor to close once the case is done, or -1.
    std::function<int(const TempDir&, const fs::path&)> plant;
    bool needsSuperuser = false;
  };
  const Planted planted[] = {
      {"a link",
       [](const TempDir& d, const fs::path& at) {
         fs::create_symlink(d / "victim", at);
         return -1;
       }},
      {"a directory",
       [](const TempDir&, const fs::path& at) {
         fs::create_directory(at);
         return -1;
       }},
      {"a held file",
       [](const TempDir& d, const fs::path& at) {
         d.Write(at.filename().string(), "a writer's");
         // Held by a writer at work: this test process, until the case is done.
         const int fd = ::open(at.c_str(), O_RDONLY | O_CLOEXEC);
         EXPECT_EQ(::flock(fd, LOCK_EX), 0);
         return fd;
       }},
      {"a file with two names",
       [](const TempDir& d, const fs::path& at) {
         d.Write(at.filename().string(), "kept");
         fs::create_hard_link(at, d / "other name");
         return -1;
       }},
      {"another user's file",
       [](const TempDir& d, const fs::path& at) {
         d.Write(at.filename().string(), "theirs");
         EXPECT_EQ(::chown(at.c_str(), 4242, 4242), 0);
         return -1;
       },
       true},
  };
  for (const Planted& p : planted) {
    if (p.needsSuperuser && ::geteuid() != 0) continue;
    for (Temp kind : kTemporaryKinds) {
      SCOPED_TRACE(std::string(p.what) + KindName(kind));
      TempDir dir;
      dir.Write("DOOR.SYS", "old");
      dir.Write("victim", "precious");
      const fs::path at = dir / "DOOR.SYS.tmp";
      const int holder = p.plant(dir, at);
      struct stat before {};
      ASSERT_EQ(::lstat(at.c_str(), &before), 0);
      const auto entries = Entries(dir.Path());
      ReplaceFile(dir / "DOOR.SYS", "new", Kind(kind));
      EXPECT_EQ(dir.Read("DOOR.SYS"), "new");
      EXPECT_EQ(dir.Read("victim"), "precious");
      struct stat after {};
      ASSERT_EQ(::lstat(at.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(Entries(dir.Path()), entries);
      if (holder >= 0) ::close(holder);
    }
  }
  // Under random names: a dead writer's file is removed whatever its age by the next writer
  // without the file's lock; one a writer at work holds, a link, and names that only look like
  // a temporary file's are kept.
  TempDir dir;
  dir.Write("DOOR.SYS", "old");
  dir.Write("victim", "precious");
  const std::string dead = "DOOR.SYS.tmp-0123456789abcdef";
  const std::string held = "DOOR.SYS.tmp-fedcba9876543210";
  const std::string link = "DOOR.SYS.tmp-00000000000000aa";
  const std::string other = "DOOR.SYS.tmp-notatemporary!";
  for (const std::string& name : {dead, held, other}) dir.Write(name, "x");
  fs::create_symlink(dir / "victim", dir / link);
  const int holder = ::open((dir / held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  // A writer holding the file's lock searches only when it must take a random name itself.
  ReplaceFile(dir / "DOOR.SYS", "by a locked writer", Kind(Temp::kLocked));
  EXPECT_TRUE(fs::exists(dir / dead));
  fs::create_directory(dir / "DOOR.SYS.tmp");
  ReplaceFile(dir / "DOOR.SYS", "by a locked writer with a random name", Kind(Temp::kLocked));
  EXPECT_FALSE(fs::exists(dir / dead));
  fs::remove(dir / "DOOR.SYS.tmp");
  dir.Write(dead, "x");
  WriteFileBytes(dir / "DOOR.SYS", "new");
  EXPECT_EQ(Entries(dir.Path()),
            (std::vector<std::string>{"DOOR.SYS", link, held, other, "victim"}));
  EXPECT_EQ(dir.Read("victim"), "precious");
  ::close(holder);
}

TEST(AtomicWrite, ADropFileWithOtherNamesIsRewrittenInPlaceUnderAllOfThem) {
  TempDir dir;
  dir.Write("DOOR.SYS", "a longer old content");
  fs::create_hard_link(dir / "DOOR.SYS", dir / "NODE1.SYS");
  WriteFileBytes(dir / "DOOR.SYS", "new");
  EXPECT_EQ(dir.Read("NODE1.SYS"), "new");
  EXPECT_EQ(fs::hard_link_count(dir / "DOOR.SYS"), 2u);
  // Over the size limit it still fails before the first byte.
  const int code = InChild([&] {
    const rlimit limit{10, 10};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 77;
    return ErrnoOf([&] { WriteFileBytes(dir / "DOOR.SYS", std::string(50, 'n')); }) == EFBIG ? 0
                                                                                             : 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(dir.Read("NODE1.SYS"), "new");
}

// Runs `body` in a child as user and group 4242 with no other groups: a door run by a board's
// user that does not own the files or directories the superuser arranged.
int AsAnotherUser(const std::function<int()>& body) {
  return InChild([&] {
    if (::setgroups(0, nullptr) != 0 || ::setresgid(4242, 4242, 4242) != 0 ||
        ::setresuid(4242, 4242, 4242) != 0) {
      return 77;
    }
    return body();
  });
}

TEST(AtomicWrite, WhereTheRenameIsRefusedTheFileIsRewrittenInPlace) {
  // As drop files and the tally always were where a replacement is refused: a sticky directory
  // (mode 1777) where the file is another user's, a directory the writer may not add to while
  // the file may be written, and a file with other names. Each is written in place with every
  // name, owner and mode kept, exactly the new content (longer, then shorter, than the old),
  // and nothing left beside it; a writer that allows no rewrite in place fails instead with
  // the old content kept.
  if (::geteuid() != 0) GTEST_SKIP() << "arranging another user's files needs the superuser";
  const struct {
    const char* name;
    mode_t dirMode;
    uid_t dirOwner;
    uid_t fileOwner;
    mode_t fileMode;
    bool otherName;
    int refused;  // the errno of a replacement without the rewrite in place; 0: not tried
  } cases[] = {
      {"sticky directory", 01777, 0, 4343, 0666, false, EPERM},
      {"closed directory", 0755, 0, 4242, 0644, false, EACCES},
      {"other names", 0755, 4242, 4242, 0640, true, 0},
  };
  for (const auto& c : cases) {
    for (bool locked : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (locked ? ", under the caller's lock" : ", drop file"));
      TempDir top;
      ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
      const fs::path dir = top / "node";
      fs::create_directory(dir);
      top.Write("node/DOOR.SYS", "the old content");
      const fs::path file = dir / "DOOR.SYS";
      if (c.otherName) fs::create_hard_link(file, dir / "NODE1.SYS");
      ASSERT_EQ(::chown(file.c_str(), c.fileOwner, c.fileOwner), 0);
      ASSERT_EQ(::chmod(file.c_str(), c.fileMode), 0);
      ASSERT_EQ(::chown(dir.c_str(), c.dirOwner, c.dirOwner), 0);
      ASSERT_EQ(::chmod(dir.c_str(), c.dirMode), 0);
      struct stat before {};
      ASSERT_EQ(::stat(file.c_str(), &before), 0);
      const auto entries = Entries(dir);
      const auto write = [&](const std::string& content) {
        if (!locked) {
          WriteFileBytes(file, content);
          return;
        }
        // The tally's way: its own descriptor, locked, and the rewrite in place through it.
        const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0 || ::flock(fd, LOCK_EX) != 0) throw 1;
        tamarack::platform::Replacement r =
            tamarack::platform::PrepareReplacement(file, content,
                                                   {.beforeRename = {},
                                                    .lockedByCaller = true,
                                                    .targetStatus = &st,
                                                    .targetFd = fd,
                                                    .inPlaceAsLastResort = true});
        // Nothing is written before Commit.
        if (tamarack::platform::ReadFileBytes(file) == content) throw 2;
        r.Commit();
        ::close(fd);
      };
      const int code = AsAnotherUser([&] {
        if (c.refused != 0 && ErrnoOf([&] {
                                ReplaceFile(file, "not to be",
                                            Kind(locked ? Temp::kLocked : Temp::kUnnamed));
                              }) != c.refused) {
          return 1;
        }
        if (tamarack::platform::ReadFileBytes(file) != "the old content") return 2;
        write("a new content, longer than the old");
        if (tamarack::platform::ReadFileBytes(file) != "a new content, longer than the old") {
          return 3;
        }
        write("short");
        return tamarack::platform::ReadFileBytes(file) == "short" ? 0 : 4;
      });
      if (code == 77) GTEST_SKIP() << "no other user to run as";
      EXPECT_EQ(code, 0);
      struct stat after {};
      ASSERT_EQ(::stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(after.st_uid, c.fileOwner);
      EXPECT_EQ(after.st_mode, before.st_mode);
      EXPECT_EQ(after.st_nlink, before.st_nlink);
      if (c.otherName) {
        EXPECT_EQ(top.Read("node/NODE1.SYS"), "short");
      }
      EXPECT_EQ(Entries(dir), entries);
    }
  }
}

TEST(AtomicWrite, ADirectoryClosedToNewFilesGetsADropFileRewrittenInPlace) {
  // A directory whose entries cannot change (immutable) but whose files can be written: drop
  // files there were always written in place, and still are.
  if (::geteuid() != 0) GTEST_SKIP() << "setting a directory immutable needs the superuser";
  TempDir dir;
  fs::create_directory(dir / "node");
  dir.Write("node/DOOR.SYS", "a longer old content");
  const int fd = ::open((dir / "node").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system keeps no immutable flag";
  }
  const int immutable = flags | FS_IMMUTABLE_FL;
  if (::ioctl(fd, FS_IOC_SETFLAGS, &immutable) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system keeps no immutable flag";
  }
  const int written = ErrnoOf([&] { WriteFileBytes(dir / "node/DOOR.SYS", "new"); });
  const int replaced = ErrnoOf([&] { ReplaceFile(dir / "node/DOOR.SYS", "newer"); });
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
  ::close(fd);
  EXPECT_EQ(written, 0);
  EXPECT_EQ(replaced, EPERM);  // the tally's way: whole or not at all
  EXPECT_EQ(dir.Read("node/DOOR.SYS"), "new");
  EXPECT_EQ(Entries(dir / "node"), std::vector<std::string>{"DOOR.SYS"});
}

}  // namespace
