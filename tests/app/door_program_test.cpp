// The built door started as a BBS starts a native door: the caller on standard input and
// output (a pseudo-terminal left in cooked mode), a configuration file naming DOOR.SYS.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/files.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::SourceDir;
using tamarack::testing::TempDir;

fs::path DoorProgram() {
  const char* dir = std::getenv("TAMARACK_BINARY_DIR");
  return fs::path(dir != nullptr ? dir : TAMARACK_BINARY_DIR_DEFAULT) / "app" / "marigold";
}

// The door on a pseudo-terminal: what it sends is read from the master side.
class DoorOnPty {
 public:
  DoorOnPty(const TempDir& dir, const std::string& args) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      dup2(slave_, 0);
      dup2(slave_, 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(master_);
      if (chdir(dir.Path().c_str()) != 0) _exit(120);
      setenv("TAMARACK_CONSOLE", "none", 1);
      unsetenv("TAMARACK_LINE");
      const std::string program = DoorProgram().string();
      execl(program.c_str(), program.c_str(), args.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~DoorOnPty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  bool Started() const { return pid_ > 0; }
  // Reads what the door sends until `text` has come (or `ms` pass).
  bool WaitFor(const std::string& text, int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !ReadSome(static_cast<int>(left))) return false;
    }
    return true;
  }
  void Send(const std::string& bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The exit code, or -1 when the door did not end within `ms`.
  int Wait(int ms = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      ReadSome(20);
    }
    return -1;
  }
  void Signal(int sig) { kill(pid_, sig); }
  bool SettingsAsBefore() const {
    termios after{};
    tcgetattr(slave_, &after);
    return after.c_iflag == before_.c_iflag && after.c_oflag == before_.c_oflag &&
           after.c_cflag == before_.c_cflag && after.c_lflag == before_.c_lflag &&
           std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc) == 0;
  }
  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(int ms) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return false;
    char buf[4096];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<std::size_t>(n));
    return true;
  }
  int master_ = -1, slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string output_;
};

struct Installation {
  Installation() {
    for (const char* name : {"MARI!.SPE", "MARI!.USR", "mari!.scr"}) {
      dir.Write(name, tamarack::platform::ReadFileBytes(SourceDir() / "dist" / name));
    }
    dir.Write("MARI!.SYS", "0\r\n");
    dir.Write("DOOR.SYS", tamarack::platform::ReadFileBytes(
                              SourceDir() / "tests/dropfiles/fixtures/text/DOOR.SYS"));
    dir.Write("MARIGOLD.CFG", (dir / "DOOR.SYS").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
  }
  TempDir dir;
};

TEST(DoorProgram, ACallerOnStandardInputAndOutputSeesTheScreenAndReturns) {
  Installation inst;
  DoorOnPty door(inst.dir, (inst.dir / "MARIGOLD.CFG").string());
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  EXPECT_NE(door.Output().find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
  EXPECT_NE(door.Output().find("\x1b[9;34f\x1b[1;31;40m1\x1b[0m"), std::string::npos);
  door.Send("\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.SettingsAsBefore());  // the cooked terminal the BBS handed over
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
  EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS")).size(), 52u);
}

TEST(DoorProgram, HangupSignalEndsTheDoorThroughItsOrdinaryPath) {
  Installation inst;
  DoorOnPty door(inst.dir, (inst.dir / "MARIGOLD.CFG").string());
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  tamarack::platform::WriteFileBytes(inst.dir / "DOOR.SYS", "");  // so the write-back shows
  door.Signal(SIGHUP);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.SettingsAsBefore());
  EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS")).size(), 52u);
}

}  // namespace
