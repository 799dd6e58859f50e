// A door's own files: reads that take a missing file for an answer, whole replacements, and
// updates of a file all nodes share, by doors on the fakes over real files.
#include "tamarack/core/door_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/fake_door.h"

namespace {

using tamarack::DoorFileFailure;
using tamarack::SharedFileUpdate;
using tamarack::testing::FakeDoor;
using tamarack::testing::TempDir;
namespace fs = std::filesystem;

// The failure `f` throws, or nothing when it throws none.
template <typename F>
std::optional<DoorFileFailure> FailureOf(F&& f) {
  try {
    f();
  } catch (const DoorFileFailure& failure) {
    return failure;
  }
  return std::nullopt;
}

TEST(DoorFiles, AMissingFileIsNothingAndWhatStandsInItsPlaceAFailure) {
  TempDir dir;
  EXPECT_EQ(tamarack::ReadDoorFile(dir / "NONE.CFG"), std::nullopt);
  EXPECT_EQ(tamarack::ReadDoorFileLines(dir / "NONE.CFG"), std::nullopt);
  EXPECT_EQ(tamarack::ReadDoorFile(dir / "nodir" / "NONE.CFG"), std::nullopt);
  dir.Write("LIST.TXT", "Ann\r\nBob\nCy\rDee\x1a ignored");
  EXPECT_EQ(tamarack::ReadDoorFile(dir / "LIST.TXT"), "Ann\r\nBob\nCy\rDee\x1a ignored");
  EXPECT_EQ(tamarack::ReadDoorFileLines(dir / "LIST.TXT"),
            (std::vector<std::string>{"Ann", "Bob", "Cy", "Dee"}));

  ASSERT_EQ(::mkfifo((dir / "FIFO.CFG").c_str(), 0600), 0);
  fs::create_directory(dir / "DIR.CFG");
  const fs::path huge = dir / "HUGE.CFG";  // sparse: past the bound without the bytes
  dir.Write("HUGE.CFG", "");
  fs::resize_file(huge, (std::uintmax_t{16} << 20) + 1);
  const struct {
    fs::path path;
    int errNum;
    const char* problem;
  } cases[] = {
      {dir / "FIFO.CFG", tamarack::err::kFileNotFound, "it is not a regular file"},
      {dir / "DIR.CFG", tamarack::err::kFileNotFound, "it is not a regular file"},
      {huge, tamarack::err::kOutOfMemory, "it is larger than 16 MiB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto failure = FailureOf([&] { tamarack::ReadDoorFileLines(c.path); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->errNum, c.errNum);
    EXPECT_EQ(failure->problem, c.problem);
    EXPECT_EQ(failure->file, c.path);
    EXPECT_EQ(std::string(failure->what()), c.path.string() + ": " + c.problem);
  }
}

TEST(DoorFiles, AReplacementIsWholeAndLeavesALinkInPlace) {
  TempDir dir, shared;
  shared.Write("SCORES.DAT", "old");
  ASSERT_EQ(::chmod((shared / "SCORES.DAT").c_str(), 0640), 0);
  fs::create_symlink(shared / "SCORES.DAT", dir / "SCORES.DAT");
  tamarack::ReplaceDoorFile(dir / "SCORES.DAT", "new\r\n");
  EXPECT_TRUE(fs::is_symlink(dir / "SCORES.DAT"));
  EXPECT_EQ(shared.Read("SCORES.DAT"), "new\r\n");
  EXPECT_EQ(fs::status(shared / "SCORES.DAT").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  tamarack::ReplaceDoorFile(dir / "NEW.DAT", "made");  // a missing file is made
  EXPECT_EQ(dir.Read("NEW.DAT"), "made");
  // A directory where the file should be: a failure, and nothing else left behind.
  fs::create_directory(dir / "DIR.DAT");
  const auto failure = FailureOf([&] { tamarack::ReplaceDoorFile(dir / "DIR.DAT", "x"); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->problem, "it is not a regular file");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 3);
}

// A door on the fakes that needs no line: a local call with all the time it could want.
struct LocalDoor : FakeDoor {
  LocalDoor() {
    tamarack::testing::SetRemoteCallerRecord(door.record);
    door.record.localMode = 1;
    door.record.minutesLeft = 999;
  }
};

// Sixteen doors, each its own process, add one to the same counter many times at once: every
// update is made under the lock, so the counter ends at the number of updates made.
TEST(SharedFileUpdate, SixteenDoorsUpdatingAtOnceLoseNothing) {
  constexpr int kDoors = 16;
  constexpr int kUpdates = 25;
  TempDir dir;
  dir.Write("COUNT.DAT", "0");
  int gate[2];
  ASSERT_EQ(::pipe(gate), 0);
  std::vector<pid_t> children;
  for (int n = 0; n < kDoors; ++n) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(gate[1]);
      char b;
      while (::read(gate[0], &b, 1) < 0) {
      }  // all start when the gate closes
      LocalDoor d;
      // The fake clock moves only in the door's waits, however long the others hold the lock.
      const tamarack::SharedFileOptions patient{.patienceMs =
                                                    std::numeric_limits<std::int64_t>::max() / 2};
      const int code = d.Run([&](tamarack::Door& door) {
        for (int i = 0; i < kUpdates; ++i) {
          SharedFileUpdate count(door, dir / "COUNT.DAT", patient);
          count.Write(std::to_string(std::stoi(count.Read()) + 1));
          count.Commit();
        }
      });
      ::_exit(code);
    }
    children.push_back(pid);
  }
  ::close(gate[0]);
  ::close(gate[1]);
  for (const pid_t pid : children) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  EXPECT_EQ(dir.Read("COUNT.DAT"), std::to_string(kDoors * kUpdates));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);
}

// Another node in the middle of its update, through a descriptor of its own (a lock of another
// open file conflicts even within one process).
class HeldLock {
 public:
  explicit HeldLock(const fs::path& path) : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0) << path;
  }
  ~HeldLock() { ::close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_;
};

// While another node holds the lock the door keeps watching its caller: a hang-up or the time
// running out ends it the ordinary way within moments, and the patience running out is a
// failure the door can tell the sysop of; the file is left as it was.
TEST(SharedFileUpdate, WhileTheLockIsHeldElsewhereTheDoorWatchesItsCaller) {
  const struct {
    const char* what;
    std::int64_t carrierLostAfterMs;  // -1: never
    tamarack::Int minutesLeft;
    std::int64_t endsWithinMs;
    int waits;         // at least
    const char* sent;  // what the caller is told, or "" for the quiet ending
    bool fails;        // the update gives up
  } cases[] = {
      {"a hang-up", 2000, 60, 2100, 100, "", false},
      {"time used up", -1, 1, 100, 0, "Sorry, but your time has expired!", false},
      {"the patience spent", -1, 60, 30100, 1000, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDoor f;
    tamarack::testing::SetRemoteCallerRecord(f.door.record);
    f.door.record.minutesLeft = c.minutesLeft;
    f.line.Open({});
    if (c.carrierLostAfterMs >= 0) f.line.LoseCarrierAfter(c.carrierLostAfterMs);
    f.dir.Write("COUNT.DAT", "7");
    HeldLock other(f.dir / "COUNT.DAT");
    const std::int64_t start = f.clock.NowMs();
    bool failed = false, updated = false;
    const int code = f.Run([&](tamarack::Door& door) {
      try {
        SharedFileUpdate count(door, f.dir / "COUNT.DAT");
        updated = true;
      } catch (const DoorFileFailure& failure) {
        failed = true;
        EXPECT_EQ(failure.problem, "another node has held it locked for 30 seconds");
        EXPECT_EQ(failure.errNum, tamarack::err::kPermissionDenied);
      }
    });
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(updated);
    EXPECT_EQ(failed, c.fails);
    EXPECT_LT(f.clock.NowMs() - start, c.endsWithinMs);
    EXPECT_GE(f.clock.Waits(), c.waits);
    if (*c.sent != '\0') {
      EXPECT_NE(f.line.sent.find(c.sent), std::string::npos) << f.line.sent;
    }
    EXPECT_EQ(f.dir.Read("COUNT.DAT"), "7");
  }
}

// Read, Write, Commit and Close: the new content takes the old one's place only on Commit; given
// up before it, the file stays as it was and the next node has the lock at once; after it, the
// replaced file stays open until Close.
TEST(SharedFileUpdate, OnlyCommitPutsTheNewContentInPlace) {
  TempDir dir;
  const fs::path file = dir / "SCORES.DAT";
  dir.Write("SCORES.DAT", "Ann 3\r\nBob 1\r\n");
  {
    SharedFileUpdate scores(file);
    std::string_view line;
    ASSERT_TRUE(scores.ReadLine(line));
    EXPECT_EQ(line, "Ann 3");
    EXPECT_EQ(scores.Read(), "Ann 3\r\nBob 1\r\n");  // whole, wherever the lines stand
    ASSERT_TRUE(scores.ReadLine(line));
    EXPECT_EQ(line, "Bob 1");
    EXPECT_FALSE(scores.ReadLine(line));
    scores.Write("Ann 4\r\n");
    EXPECT_EQ(dir.Read("SCORES.DAT"), "Ann 3\r\nBob 1\r\n");
  }  // given up
  EXPECT_EQ(dir.Read("SCORES.DAT"), "Ann 3\r\nBob 1\r\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), {}), 1);

  SharedFileUpdate scores(file, {.patienceMs = 0});
  scores.Write("Ann 4\r\n");
  scores.Write("Ann 5\r\n");  // the second write is the one
  scores.Commit();
  EXPECT_EQ(dir.Read("SCORES.DAT"), "Ann 5\r\n");
  // The lock is free, though the replaced file is still open.
  SharedFileUpdate next(file, {.patienceMs = 0});
  EXPECT_EQ(next.Read(), "Ann 5\r\n");
  next.Commit();  // nothing written: nothing changes
  EXPECT_EQ(dir.Read("SCORES.DAT"), "Ann 5\r\n");
  scores.Close();
  next.Close();

  const auto missing = FailureOf([&] { SharedFileUpdate none(dir / "NONE.DAT"); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->problem, "the file is missing");
  EXPECT_EQ(missing->errNum, tamarack::err::kFileNotFound);
}

}  // namespace
