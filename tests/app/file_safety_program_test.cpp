// The built door and its files under what a real system does to them: another node holding the
// tally's lock while the caller hangs up, FIFOs and devices where files should be, a file-size
// limit, and files that are symbolic links with permissions of their own; and the kit's record
// writes into PCBoard's files beneath it. Every wait is bounded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/dropfiles/pcboard_io.h"
#include "tamarack/base/failure.h"
#include "tests/app/door_on_pty.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::MsSince;
using tamarack::testing::TempDir;

// Another node in the middle of its update: the test holds the tally's lock.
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

// Whether the door has `path` open: it opens the tally, then tries its lock.
bool HasOpen(pid_t pid, const fs::path& path) {
  std::error_code ec;
  const fs::path wanted = fs::canonical(path, ec);
  for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    std::error_code ignored;
    if (fs::read_symlink(fd.path(), ignored) == wanted) return true;
  }
  return false;
}

bool WaitUntilOpen(DoorOnPty& door, const fs::path& path, int ms = 10000) {
  const auto start = std::chrono::steady_clock::now();
  while (!HasOpen(door.Pid(), path)) {
    if (MsSince(start) > ms || !door.Running()) return false;
    door.Drain(10);
  }
  return true;
}

std::string ReadOr(const fs::path& path, const std::string& otherwise) {
  try {
    return tamarack::platform::ReadFileBytes(path);
  } catch (...) {
    return otherwise;
  }
}

TEST(FileSafetyProgram, WaitingForTheTallyLockEndsWithinASecondOnAHangUpOrASignal) {
  const struct {
    const char* name;
    int sig;  // 0: the caller's side of the terminal is closed
  } cases[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"the caller hangs up", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Installation inst;
    const std::string tally = inst.dir.Read("MARI!.USR");
    HeldLock lock(inst.dir / "MARI!.USR");
    DoorOnPty caller(inst.dir);
    ASSERT_TRUE(caller.Started());
    ASSERT_TRUE(WaitUntilOpen(caller, inst.dir / "MARI!.USR"));
    EXPECT_EQ(caller.Wait(300), -1);  // waiting for the other node
    inst.ForgetDropFile();
    const auto start = std::chrono::steady_clock::now();
    if (c.sig != 0) {
      caller.Signal(c.sig);
    } else {
      caller.HangUp();
    }
    EXPECT_EQ(caller.Wait(5000, c.sig != 0), 0);
    EXPECT_LT(MsSince(start), 1000);
    // The ordinary ending: the drop file back for the BBS, the tally untouched.
    EXPECT_TRUE(inst.DropFileWrittenBack());
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), tally);
  }
}

enum class Stand { kFifo, kDevice, kHuge };

// A door installation for a DOOR.SYS caller or a PCBoard one (PCBOARD.SYS, or USERS.SYS with
// PCBOARD.SYS beside it), with the local screen written to SCREEN.TXT when the door ends.
struct Node {
  explicit Node(const std::string& dropFile) {
    if (dropFile != "DOOR.SYS") {
      fs::remove(inst.dir / "DOOR.SYS");
      tamarack::testing::pcboard::WriteSet(inst.dir.Path());
    }
    inst.dir.Write("MARI!.SYS", "7\r\n");  // never shown: the door ends after counting
    inst.dir.Write("MARIGOLD.CFG",
                   (inst.dir / dropFile).string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
  }
  void Put(const std::string& name, Stand stand) const {
    const fs::path path = inst.dir / name;
    fs::remove(path);
    switch (stand) {
      case Stand::kFifo:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        break;
      case Stand::kDevice:
        fs::create_symlink("/dev/zero", path);
        break;
      case Stand::kHuge:
        inst.dir.Write(name, "");
        fs::resize_file(path, tamarack::platform::kMaxReadBytes + 1);  // sparse
        break;
    }
  }
  DoorLaunch Launch() const {
    DoorLaunch launch;
    launch.env = {{"TAMARACK_SNAPSHOT", (inst.dir / "SCREEN.TXT").string()}};
    return launch;
  }
  Installation inst;
};

TEST(FileSafetyProgram, AFifoOrADeviceWhereAFileShouldBeEndsTheDoorAtOnce) {
  const struct {
    const char* dropFile;
    const char* name;
    Stand stand;
    int exitCode;
    const char* shows;  // on the local screen, or in TAMRAK.ERR
  } cases[] = {
      {"DOOR.SYS", "MARI!.SYS", Stand::kFifo, 3, "MARI!.SYS: it is not a regular file"},
      {"DOOR.SYS", "MARI!.SPE", Stand::kDevice, 3, "MARI!.SPE: it is not a regular file"},
      {"DOOR.SYS", "MARI!.SPE", Stand::kHuge, 3, "MARI!.SPE: it is larger than 16 MiB"},
      {"DOOR.SYS", "MARI!.USR", Stand::kFifo, 3, "MARI!.USR: it is not a regular file"},
      {"DOOR.SYS", "MARI!.USR", Stand::kDevice, 3, "MARI!.USR: it is not a regular file"},
      {"DOOR.SYS", "MARIGOLD.CFG", Stand::kFifo, 0, "ERROR #  53 "},
      {"DOOR.SYS", "MARIGOLD.CFG", Stand::kDevice, 0, "ERROR #  53 "},
      {"DOOR.SYS", "MARIGOLD.CFG", Stand::kHuge, 0, "ERROR #  7 "},
      {"DOOR.SYS", "DOOR.SYS", Stand::kFifo, 0, "ERROR #  53 "},
      {"PCBOARD.SYS", "PCBOARD.SYS", Stand::kFifo, 0, "ERROR #  53 "},
      {"PCBOARD.SYS", "PCBOARD.DAT", Stand::kFifo, 0, "ERROR #  53 "},
      {"PCBOARD.SYS", "PCBOARD.DAT", Stand::kDevice, 0, "ERROR #  53 "},
      {"PCBOARD.SYS", "USERS", Stand::kFifo, 0, "ERROR #  53 "},
      {"PCBOARD.SYS", "USERS", Stand::kDevice, 0, "ERROR #  53 "},
      {"USERS.SYS", "USERS.SYS", Stand::kFifo, 0, "ERROR #  53 "},
      {"USERS.SYS", "PCBOARD.SYS", Stand::kFifo, 0, "ERROR #  53 "},
      {"USERS.SYS", "PCBOARD.SYS", Stand::kDevice, 0, "ERROR #  53 "},
  };
  // All at once: each ending shows its message for a few seconds.
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<std::unique_ptr<DoorOnPty>> doors;
  for (const auto& c : cases) {
    nodes.push_back(std::make_unique<Node>(c.dropFile));
    nodes.back()->Put(c.name, c.stand);
    doors.push_back(std::make_unique<DoorOnPty>(nodes.back()->inst.dir, nodes.back()->Launch()));
    ASSERT_TRUE(doors.back()->Started());
  }
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(std::string(c.dropFile) + ", " + c.name + " " +
                 std::to_string(static_cast<int>(c.stand)));
    const TempDir& dir = nodes[i]->inst.dir;
    EXPECT_EQ(doors[i]->Wait(20000), c.exitCode);
    const std::string shown = c.exitCode == 0 ? ReadOr(dir / "TAMRAK.ERR", "(no TAMRAK.ERR)")
                                              : ReadOr(dir / "SCREEN.TXT", "(no snapshot)");
    EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
    struct stat st {};
    EXPECT_EQ(::lstat((dir / c.name).c_str(), &st), 0);
    if (c.stand == Stand::kFifo) {
      EXPECT_TRUE(S_ISFIFO(st.st_mode));  // left as it was
    }
  }
}

TEST(FileSafetyProgram, AnErrorLogThatIsAFifoDoesNotHoldTheDoor) {
  Node node("DOOR.SYS");
  fs::remove(node.inst.dir / "DOOR.SYS");  // a failure to report
  node.Put("TAMRAK.ERR", Stand::kFifo);
  DoorOnPty caller(node.inst.dir, node.Launch());
  ASSERT_TRUE(caller.Started());
  EXPECT_EQ(caller.Wait(20000), 0);
  struct stat st {};
  EXPECT_EQ(::lstat((node.inst.dir / "TAMRAK.ERR").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST(FileSafetyProgram, AnErrorLogLinkPlantedByAnotherUserIsNotFollowed) {
  // Anybody who may add to the door's directory could name TAMRAK.ERR a link to a file of the
  // door's user: the door's error line must not land there.
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another owner needs the superuser to arrange";
  Node node("DOOR.SYS");
  TempDir elsewhere;
  elsewhere.Write("victim", "precious\r\n");
  fs::remove(node.inst.dir / "DOOR.SYS");  // a failure to report
  fs::create_symlink(elsewhere / "victim", node.inst.dir / "TAMRAK.ERR");
  ASSERT_EQ(::lchown((node.inst.dir / "TAMRAK.ERR").c_str(), 4343, 4343), 0);
  DoorOnPty caller(node.inst.dir, node.Launch());
  ASSERT_TRUE(caller.Started());
  EXPECT_EQ(caller.Wait(20000), 0);
  EXPECT_EQ(elsewhere.Read("victim"), "precious\r\n");
  EXPECT_TRUE(fs::is_symlink(node.inst.dir / "TAMRAK.ERR"));
}

TEST(FileSafetyProgram, UnderAFileSizeLimitTheDropFileStaysWholeAndTheFailureIsReported) {
  // Room for the tally and a line of TAMRAK.ERR, not for the drop file: written in place, the
  // file was cut at the limit and the door ended by SIGXFSZ.
  constexpr rlim_t kLimit = 100;
  for (const char* dropFile : {"DOOR.SYS", "PCBOARD.SYS", "USERS.SYS"}) {
    SCOPED_TRACE(dropFile);
    Node node(dropFile);
    const std::string before = node.inst.dir.Read(dropFile);
    ASSERT_GT(before.size(), kLimit);
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const rlimit limit{kLimit, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    DoorOnPty caller(node.inst.dir, node.Launch());  // the door inherits the limit
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    ASSERT_TRUE(caller.Started());
    EXPECT_EQ(caller.Wait(20000), 0);
    EXPECT_EQ(node.inst.dir.Read(dropFile), before);
    const std::string log = ReadOr(node.inst.dir / "TAMRAK.ERR", "(no TAMRAK.ERR)");
    EXPECT_NE(log.find("ERROR #  61 "), std::string::npos) << log;
    for (const auto& e : fs::directory_iterator(node.inst.dir.Path())) {
      EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
    }
  }
}

TEST(FileSafetyProgram, LinkedFilesAreUpdatedAtTheirTargetsWithTheirPermissions) {
  // One tally shared by two door directories, and a drop file that is a link, each with its own
  // mode (and, for a process that may give them, owner and group).
  const bool superuser = ::geteuid() == 0;
  TempDir shared;
  shared.Write("MARI!.USR", "0\r\n");
  // A line past the 52 the door reads: the 52 lines afterwards show the write-back.
  shared.Write("DOOR.SYS",
               tamarack::platform::ReadFileBytes(tamarack::testing::SourceDir() /
                                                 "tests/dropfiles/fixtures/text/DOOR.SYS") +
                   "ONE LINE TOO MANY\r\n");
  ASSERT_EQ(::chmod((shared / "MARI!.USR").c_str(), 0660), 0);
  ASSERT_EQ(::chmod((shared / "DOOR.SYS").c_str(), 0640), 0);
  if (superuser) {
    ASSERT_EQ(::chown((shared / "MARI!.USR").c_str(), 4242, 4343), 0);
  }
  Node a("DOOR.SYS"), b("DOOR.SYS");
  for (Node* n : {&a, &b}) {
    fs::remove(n->inst.dir / "MARI!.USR");
    fs::create_symlink(shared / "MARI!.USR", n->inst.dir / "MARI!.USR");
  }
  fs::remove(a.inst.dir / "DOOR.SYS");
  fs::create_symlink(shared / "DOOR.SYS", a.inst.dir / "DOOR.SYS");
  for (Node* n : {&a, &b}) {
    DoorOnPty caller(n->inst.dir);
    ASSERT_TRUE(caller.Started());
    EXPECT_EQ(caller.Wait(20000), 0);
  }
  for (Node* n : {&a, &b}) EXPECT_TRUE(fs::is_symlink(n->inst.dir / "MARI!.USR"));
  EXPECT_TRUE(fs::is_symlink(a.inst.dir / "DOOR.SYS"));
  EXPECT_EQ(shared.Read("MARI!.USR"), "1\r\n\"Joe Caller\",2\r\n");
  EXPECT_EQ(tamarack::platform::SplitTextLines(shared.Read("DOOR.SYS")).size(), 52u);
  struct stat tally {
  }, drop{};
  ASSERT_EQ(::stat((shared / "MARI!.USR").c_str(), &tally), 0);
  ASSERT_EQ(::stat((shared / "DOOR.SYS").c_str(), &drop), 0);
  EXPECT_EQ(tally.st_mode & 07777, 0660u);
  EXPECT_EQ(drop.st_mode & 07777, 0640u);
  if (superuser) {
    EXPECT_EQ(tally.st_uid, 4242u);
    EXPECT_EQ(tally.st_gid, 4343u);
  }
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(shared.Path())) {
    left.push_back(e.path().filename().string());
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"DOOR.SYS", "MARI!.USR"}));
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_ino;
}

TEST(PcboardRecordWrite, ASmallFileIsReplacedWholeAndAUsersFileWrittenInPlace) {
  TempDir dir;
  // PCBOARD.SYS-sized: the same bytes as a write in place, in a new file with the old mode.
  dir.Write("PCBOARD.SYS", std::string(128, 'o'));
  ASSERT_EQ(::chmod((dir / "PCBOARD.SYS").c_str(), 0640), 0);
  const ino_t before = InodeOf(dir / "PCBOARD.SYS");
  tamarack::WriteInPlaceOrFail(dir / "PCBOARD.SYS", 10, "NEW");
  EXPECT_EQ(dir.Read("PCBOARD.SYS"), std::string(10, 'o') + "NEW" + std::string(115, 'o'));
  EXPECT_NE(InodeOf(dir / "PCBOARD.SYS"), before);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "PCBOARD.SYS").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Past the end, or a file to create: the gap reads as zeros, as after a write in place.
  tamarack::WriteInPlaceOrFail(dir / "NEW.SYS", 4, "AB");
  EXPECT_EQ(dir.Read("NEW.SYS"), std::string("\0\0\0\0AB", 6));
  // A users file of thousands of records stays the file the other nodes hold open.
  dir.Write("USERS", "");
  fs::resize_file(dir / "USERS", (std::size_t{1} << 20) + 400);
  const ino_t users = InodeOf(dir / "USERS");
  tamarack::WriteInPlaceOrFail(dir / "USERS", 400, "REC");
  EXPECT_EQ(InodeOf(dir / "USERS"), users);
  EXPECT_EQ(tamarack::ReadHeadOrFail(dir / "USERS", 403).substr(400), "REC");
  // A FIFO in a record file's place is refused at once, as a missing file.
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0600), 0);
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { tamarack::WriteInPlaceOrFail(dir / "FIFO", 0, "x"); },
           [&] { tamarack::ReadHeadOrFail(dir / "FIFO", 128); },
           [&] { tamarack::ReadRecordOrFail(dir / "FIFO", 128, 1); },
           [&] { tamarack::WriteAfterLastRecordOrFail(dir / "FIFO", 64, std::string(64, 'x')); },
       }) {
    int errNum = 0;
    try {
      call();
    } catch (const tamarack::RunTimeFailure& f) {
      errNum = f.errNum;
    }
    EXPECT_EQ(errNum, tamarack::err::kFileNotFound);
  }
}

}  // namespace
