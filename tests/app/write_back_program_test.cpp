// The built door writing back where a replacement by rename is refused (a sticky node
// directory holding the board's drop file, a door directory owned by root, hard-linked files),
// run as a board's user that is not the superuser; and killed at random moments, after which
// the next ordinary call leaves no temporary file behind. Every wait is bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "app/tally.h"
#include "tests/app/door_on_pty.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::DoorProgram;
using tamarack::testing::Installation;
using tamarack::testing::TempDir;

constexpr uid_t kDoorUser = 4242;   // the board runs the door as this user
constexpr uid_t kBoardUser = 4343;  // the board's own files belong to this one
constexpr const char* kSetpriv = "/usr/bin/setpriv";

// The door started as `uid` (group `uid`, no other groups), or as the test's own user for 0.
DoorLaunch LaunchAs(const Installation& inst, const fs::path& dropFile, uid_t uid) {
  const std::vector<std::string> door = {(inst.dir / "MARIGOLD.CFG").string(), dropFile.string()};
  if (uid == 0) return DoorLaunch{.args = door};
  std::vector<std::string> args = {"--reuid=" + std::to_string(uid),
                                   "--regid=" + std::to_string(uid), "--clear-groups", "--",
                                   DoorProgram().string()};
  args.insert(args.end(), door.begin(), door.end());
  // Started as that user already, as a board running as it starts the door: nothing to become.
  return DoorLaunch{.args = args, .env = {{"TAMARACK_USER", std::nullopt}}, .program = kSetpriv};
}

// One ordinary call: the screen, Enter, the ending. The exit code, or -1.
int OrdinaryCall(const TempDir& dir, const DoorLaunch& launch) {
  DoorOnPty door(dir, launch);
  if (!door.Started() || !door.WaitFor("ENTER", 20000)) return -1;
  door.Send("\r");
  return door.Wait(20000);
}

// The names in `dir`, leaving out the door log (a sanitizer build notes its sandbox there).
std::vector<std::string> Entries(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.path().filename() != "marigold.log") names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The names in `dir` that a temporary file of the door would have.
std::vector<std::string> Temporaries(const fs::path& dir) {
  std::vector<std::string> found;
  for (const std::string& name : Entries(dir)) {
    if (name.find(".tmp") != std::string::npos) found.push_back(name);
  }
  return found;
}

// The process has ended (it is left to be waited for).
bool Ended(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

struct stat StatOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st;
}

// The installation's DOOR.SYS with one line past the 52 the door reads, so that the 52 lines
// afterwards show the write-back (and, written in place, that the old end was cut off).
std::string DropFileWithALineTooMany(const Installation& inst) {
  return inst.dir.Read("DOOR.SYS") + "ONE LINE TOO MANY\r\n";
}

TEST(WriteBackProgram, WhereARenameIsRefusedTheDoorWritesBackInPlaceAndCountsExactly) {
  if (::geteuid() != 0) GTEST_SKIP() << "arranging other users' files needs the superuser";
  if (::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "no setpriv to run the door as another user";
  const struct {
    const char* name;
    uid_t doorDirOwner;  // the directory of the configuration and the tally
    uid_t nodeDirOwner;
    mode_t nodeDirMode;
    uid_t dropFileOwner;
    mode_t dropFileMode;
    bool hardLinks;     // the tally and the drop file have second names
    bool tallyInPlace;  // the tally cannot be replaced either
  } cases[] = {
      // The board's DOOR.SYS in a node directory anybody may add to: the rename over another
      // user's file is refused (the old release wrote it in place).
      {"sticky node directory", kDoorUser, 0, 01777, kBoardUser, 0666, false, false},
      // The door's user may write its files but add nothing beside them.
      {"directories owned by root", 0, 0, 0755, kDoorUser, 0644, false, true},
      // A new file would leave the other names with the old content.
      {"hard-linked tally and drop file", kDoorUser, kDoorUser, 0755, kDoorUser, 0644, true, true},
  };
  constexpr int kCalls = 3;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    TempDir second;  // another door directory, and another node's name, for the hard links
    const fs::path node = inst.dir / "node";
    const fs::path dropFile = node / "DOOR.SYS";
    fs::create_directory(node);
    inst.dir.Write("node/DOOR.SYS", DropFileWithALineTooMany(inst));
    if (c.hardLinks) {
      fs::create_hard_link(inst.dir / "MARI!.USR", second / "MARI!.USR");
      fs::create_hard_link(dropFile, node / "NODE1.SYS");
    }
    ASSERT_EQ(::chown((inst.dir / "MARI!.USR").c_str(), kDoorUser, kDoorUser), 0);
    ASSERT_EQ(::chown(dropFile.c_str(), c.dropFileOwner, c.dropFileOwner), 0);
    ASSERT_EQ(::chmod(dropFile.c_str(), c.dropFileMode), 0);
    ASSERT_EQ(::chown(inst.dir.Path().c_str(), c.doorDirOwner, c.doorDirOwner), 0);
    ASSERT_EQ(::chmod(inst.dir.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(node.c_str(), c.nodeDirOwner, c.nodeDirOwner), 0);
    ASSERT_EQ(::chmod(node.c_str(), c.nodeDirMode), 0);
    const struct stat tallyBefore = StatOf(inst.dir / "MARI!.USR");
    const struct stat dropBefore = StatOf(dropFile);
    const auto doorEntries = Entries(inst.dir.Path());
    const auto nodeEntries = Entries(node);
    for (int call = 1; call <= kCalls; ++call) {
      EXPECT_EQ(OrdinaryCall(inst.dir, LaunchAs(inst, dropFile, kDoorUser)), 0) << call;
    }
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\"," + std::to_string(kCalls) + "\r\n");
    EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("node/DOOR.SYS")).size(), 52u);
    if (c.hardLinks) {
      EXPECT_EQ(second.Read("MARI!.USR"), inst.dir.Read("MARI!.USR"));
      EXPECT_EQ(inst.dir.Read("node/NODE1.SYS"), inst.dir.Read("node/DOOR.SYS"));
    }
    // The same files where they were written in place, with their owners and modes, and
    // nothing beside them (no TAMRAK.ERR).
    for (const auto& [before, path, inPlace] :
         {std::tuple{tallyBefore, inst.dir / "MARI!.USR", c.tallyInPlace},
          std::tuple{dropBefore, dropFile, true}}) {
      const struct stat after = StatOf(path);
      if (inPlace) {
        EXPECT_EQ(after.st_ino, before.st_ino) << path;
      }
      EXPECT_EQ(after.st_uid, before.st_uid) << path;
      EXPECT_EQ(after.st_mode, before.st_mode) << path;
      EXPECT_EQ(after.st_nlink, before.st_nlink) << path;
    }
    EXPECT_EQ(Entries(inst.dir.Path()), doorEntries);
    EXPECT_EQ(Entries(node), nodeEntries);
  }
}

TEST(WriteBackProgram, ThirtyRandomKillsLeaveNoTemporaryFileAfterTheNextCall) {
  Installation inst;
  const fs::path node = inst.dir / "node";
  const fs::path dropFile = node / "DOOR.SYS";
  fs::create_directory(node);
  inst.dir.Write("node/DOOR.SYS", inst.dir.Read("DOOR.SYS"));
  const DoorLaunch launch = LaunchAs(inst, dropFile, 0);

  // What killed doors leave, as the next call finds it: the one temporary name of the tally
  // and of the drop file, and a random one of an earlier release. All are removed; a link
  // under such a name is not the door's, and stays.
  inst.dir.Write("MARI!.USR.tmp", "1\r\n\"Joe Caller\",99\r\n");
  inst.dir.Write("node/DOOR.SYS.tmp", "half a drop file");
  inst.dir.Write("node/DOOR.SYS.tmp-0123456789abcdef", "an earlier release's");
  fs::create_symlink(inst.dir / "MARIGOLD.CFG", node / "DOOR.SYS.tmp-fedcba9876543210");
  EXPECT_EQ(OrdinaryCall(inst.dir, launch), 0);
  EXPECT_EQ(Temporaries(inst.dir.Path()), std::vector<std::string>{});
  EXPECT_EQ(Temporaries(node), std::vector<std::string>{"DOOR.SYS.tmp-fedcba9876543210"});
  fs::remove(node / "DOOR.SYS.tmp-fedcba9876543210");
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");

  // A call driven as the caller's terminal would, Enter sent as soon as the screen is in,
  // killed once `killAtUs` have passed since `from` (or run to its end). The times it reached
  // (us from the start: the first byte, the Enter, the end), or nullopt past the bound.
  enum From { kStart, kFirstByte, kEnter };
  struct Times {
    std::int64_t firstByte = -1, enter = -1, end = -1;
  };
  const auto drive = [&](DoorOnPty& door, From from,
                         std::int64_t killAtUs) -> std::optional<Times> {
    const auto began = std::chrono::steady_clock::now();
    Times t;
    for (;;) {
      const std::int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(
                                  std::chrono::steady_clock::now() - began)
                                  .count();
      const std::int64_t since = from == kStart ? 0 : from == kFirstByte ? t.firstByte : t.enter;
      if (since >= 0 && us - since >= killAtUs) {
        door.Signal(SIGKILL);
        return t;
      }
      if (Ended(door.Pid())) {
        t.end = us;
        return t;
      }
      if (us > 20'000'000) return std::nullopt;
      door.Caller().ReadSome(0);
      if (t.firstByte < 0 && !door.Output().empty()) t.firstByte = us;
      if (t.enter < 0 && door.Output().find("ENTER") != std::string::npos && door.Send("\r")) {
        t.enter = us;
      }
    }
  };
  // A whole call's times, the longest of a few: the kills fall anywhere in it, a third from its
  // start, a third from its first byte (the tally's update, around it), a third from the
  // Enter (the drop file's write-back and the ending).
  Times longest;
  for (int i = 0; i < 3; ++i) {
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    const auto t = drive(door, kStart, INT64_MAX);
    ASSERT_TRUE(t && t->end >= t->enter && t->enter >= t->firstByte && t->firstByte >= 0);
    ASSERT_EQ(door.Wait(20000), 0);
    longest.firstByte = std::max(longest.firstByte, t->firstByte);
    longest.enter = std::max(longest.enter, t->enter - t->firstByte);
    longest.end = std::max(longest.end, t->end - t->enter);
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  constexpr int kKills = 30;
  int ordinary = 4;
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE("kill " + std::to_string(kill));
    const From from = static_cast<From>(kill % 3);
    const std::int64_t span = from == kStart       ? longest.firstByte + longest.enter + longest.end
                              : from == kFirstByte ? longest.enter / 4
                                                   : longest.end;
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(drive(door, from, std::uniform_int_distribution<std::int64_t>(0, span)(random)));
    const int code = door.Wait(20000);
    EXPECT_TRUE(code == 128 + SIGKILL || code == 0) << code;
    EXPECT_EQ(OrdinaryCall(inst.dir, launch), 0);
    ++ordinary;
    EXPECT_EQ(Temporaries(inst.dir.Path()), std::vector<std::string>{});
    EXPECT_EQ(Temporaries(node), std::vector<std::string>{});
    // The tally whole, with every ordinary call counted (a killed call may or may not be).
    const auto tally = marigold::ParseTally(inst.dir.Read("MARI!.USR")).entries;
    ASSERT_EQ(tally.size(), 1u);
    EXPECT_GE(tally[0].calls, ordinary);
    EXPECT_LE(tally[0].calls, ordinary + kill + 1);
    EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("node/DOOR.SYS")).size(), 52u);
  }
}

}  // namespace
