// The built door started as a BBS starts a native door: the caller on standard input and
// output, a pseudo-terminal that is the door's controlling terminal, left in cooked mode; and
// an installation of the door's files with a DOOR.SYS caller. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"
#include "tests/support/fake_door.h"

namespace tamarack::testing {

inline std::filesystem::path DoorProgram() {
  const char* dir = std::getenv("TAMARACK_BINARY_DIR");
  return std::filesystem::path(dir != nullptr ? dir : TAMARACK_BINARY_DIR_DEFAULT) / "app" /
         "marigold";
}

inline std::int64_t MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

// The door with the pseudo-terminal's slave as standard input, output and controlling
// terminal, so the caller's Ctrl-C would reach it as a signal if the line let it.
class DoorOnPty {
 public:
  explicit DoorOnPty(const TempDir& dir) {
    if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &before_);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 2);
      close(master_);
      if (chdir(dir.Path().c_str()) != 0) _exit(120);
      setenv("TAMARACK_CONSOLE", "none", 1);
      unsetenv("TAMARACK_LINE");
      const std::string program = DoorProgram().string();
      const std::string config = (dir / "MARIGOLD.CFG").string();
      execl(program.c_str(), program.c_str(), config.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }
  ~DoorOnPty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    HangUp();
    if (slave_ >= 0) close(slave_);
  }
  bool Started() const { return pid_ > 0 && master_ >= 0; }
  bool WaitFor(const std::string& text, int ms = 10000) {
    const auto start = std::chrono::steady_clock::now();
    while (output_.find(text) == std::string::npos) {
      const std::int64_t left = ms - MsSince(start);
      if (left <= 0) return false;
      ReadSome(static_cast<int>(left));
    }
    return true;
  }
  // Sends everything within `ms`, reading what the door sends meanwhile.
  bool Send(const std::string& bytes, int ms = 10000) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (done < bytes.size() && MsSince(start) < ms) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      pollfd p[1] = {{master_, POLLOUT | POLLIN, 0}};
      if (poll(p, 1, 50) > 0 && (p[0].revents & POLLIN) != 0) ReadSome(0);
    }
    return done == bytes.size();
  }
  // Reads (and so lets the door write) for `ms`: the door is left waiting meanwhile.
  void Drain(int ms) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t left = ms; left > 0; left = ms - MsSince(start)) {
      ReadSome(static_cast<int>(left));
    }
  }
  // The exit code, or -1 when the door did not end within `ms`. The output is read meanwhile
  // only when `read` is set.
  int Wait(int ms = 10000, bool read = true) {
    const auto start = std::chrono::steady_clock::now();
    while (MsSince(start) < ms) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (read) {
        ReadSome(20);
      } else {
        poll(nullptr, 0, 20);
      }
    }
    return -1;
  }
  void Signal(int sig) { kill(pid_, sig); }
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // CPU the door has used so far, in milliseconds.
  long CpuMs() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto paren = all.rfind(')');
    if (paren == std::string::npos) return -1;
    std::istringstream fields(all.substr(paren + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state .. cmajflt
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return (utime + stime) * 1000 / sysconf(_SC_CLK_TCK);
  }
  // The caller's terminal settings are the ones the door was handed.
  bool SettingsAsBefore() const {
    termios after{};
    tcgetattr(slave_, &after);
    return after.c_iflag == before_.c_iflag && after.c_oflag == before_.c_oflag &&
           after.c_cflag == before_.c_cflag && after.c_lflag == before_.c_lflag &&
           std::memcmp(after.c_cc, before_.c_cc, sizeof after.c_cc) == 0;
  }
  // The caller's terminal is cooked again: Ctrl-C would be a signal.
  bool CallerKeysRaiseSignals() const {
    termios now{};
    tcgetattr(slave_, &now);
    return (now.c_lflag & ISIG) != 0;
  }
  bool Running() {
    int status = 0;
    return !exited_ && waitpid(pid_, &status, WNOHANG) == 0;
  }
  const std::string& Output() const { return output_; }

 private:
  void ReadSome(int ms) {
    if (master_ < 0) return;
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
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
  // DOOR.SYS emptied, so that its 52 lines afterwards show the write-back.
  void ForgetDropFile() const { dir.Write("DOOR.SYS", ""); }
  bool DropFileWrittenBack() const {
    return tamarack::platform::SplitTextLines(dir.Read("DOOR.SYS")).size() == 52u;
  }
  TempDir dir;
};

}  // namespace tamarack::testing
