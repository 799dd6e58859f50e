// The built door started as a BBS starts a native door: the caller on standard input and
// output, a pseudo-terminal that is the door's controlling terminal, left in cooked mode; a
// second pseudo-terminal for a sysop's monitor window; and an installation of the door's files
// with a DOOR.SYS caller. Every wait is bounded.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

// The master side of a pseudo-terminal, as a terminal window holds it: what was written to
// the slave side is collected as it is read.
class PtyMaster {
 public:
  PtyMaster() = default;
  explicit PtyMaster(int fd) : fd_(fd) {
    if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK);
  }
  ~PtyMaster() { Close(); }
  PtyMaster(const PtyMaster&) = delete;
  PtyMaster& operator=(const PtyMaster&) = delete;
  PtyMaster& operator=(PtyMaster&& other) noexcept {
    std::swap(fd_, other.fd_);
    std::swap(output_, other.output_);
    return *this;
  }

  int Fd() const { return fd_; }
  bool WaitFor(const std::string& text, int ms = 10000) { return WaitForAfter(0, text, ms); }
  // `text` in what came after the first `from` bytes.
  bool WaitForAfter(std::size_t from, const std::string& text, int ms = 10000) {
    const auto start = std::chrono::steady_clock::now();
    while (output_.size() < from || output_.find(text, from) == std::string::npos) {
      const std::int64_t left = ms - MsSince(start);
      if (left <= 0) return false;
      ReadSome(static_cast<int>(left));
    }
    return true;
  }
  // Sends everything within `ms`, reading what comes meanwhile.
  bool Send(const std::string& bytes, int ms = 10000) {
    const auto start = std::chrono::steady_clock::now();
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size() && MsSince(start) < ms) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      pollfd p[1] = {{fd_, POLLOUT | POLLIN, 0}};
      if (poll(p, 1, 50) > 0 && (p[0].revents & POLLIN) != 0) ReadSome(0);
    }
    return done == bytes.size();
  }
  // Reads for `ms`.
  void Drain(int ms) {
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t left = ms; left > 0; left = ms - MsSince(start)) {
      ReadSome(static_cast<int>(left));
    }
  }
  void ReadSome(int ms) {
    if (fd_ < 0) return;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return;
    char buf[65536];
    const ssize_t n = read(fd_, buf, sizeof buf);
    if (n > 0) output_.append(buf, static_cast<std::size_t>(n));
  }
  // What is still there to read, without waiting: after the door's exit, what it wrote last.
  void ReadRest() {
    for (pollfd p{fd_, POLLIN, 0}; fd_ >= 0 && poll(&p, 1, 0) > 0; p.revents = 0) {
      char buf[65536];
      const ssize_t n = read(fd_, buf, sizeof buf);
      if (n <= 0) return;
      output_.append(buf, static_cast<std::size_t>(n));
    }
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  const std::string& Output() const { return output_; }

 private:
  int fd_ = -1;
  std::string output_;
};

// A sysop's monitor window: a terminal of its own, named to the door by TAMARACK_CONSOLE.
class MonitorPty {
 public:
  MonitorPty() {
    int master = -1;
    if (openpty(&master, &slave_, nullptr, nullptr, nullptr) != 0) return;
    // Neither end is the door's to inherit.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &ws);
    char name[256];
    if (ttyname_r(slave_, name, sizeof name) == 0) name_ = name;
    master_ = PtyMaster(master);
  }
  ~MonitorPty() {
    if (slave_ >= 0) close(slave_);
  }
  MonitorPty(const MonitorPty&) = delete;
  MonitorPty& operator=(const MonitorPty&) = delete;
  bool Ok() const { return master_.Fd() >= 0 && !name_.empty(); }
  const std::string& Name() const { return name_; }
  PtyMaster& Master() { return master_; }

 private:
  PtyMaster master_;
  int slave_ = -1;
  std::string name_;
};

// How the door is started: its command line and environment, and a signal waiting for it.
struct DoorLaunch {
  std::vector<std::string> args{};  // empty: the installation's MARIGOLD.CFG
  // Set (a value) or removed (nullopt) in the door's environment, after the defaults:
  // TAMARACK_CONSOLE=none, no TAMARACK_LINE, and TAMARACK_USER=root when the test runs as root.
  std::vector<std::pair<std::string, std::optional<std::string>>> env{};
  // Blocked and raised just before exec, so that it is pending when the door starts.
  int pendingSignal = 0;
  // As a sysop starts it by hand in a terminal: standard error on the terminal too, and no
  // TAMARACK_CONSOLE.
  bool byHand = false;
  // Standard error into a pipe the test reads (DoorOnPty::Stderr) instead of /dev/null.
  bool captureStderr = false;
  // Standard input and output /dev/null, as Synchronet's socket mode has them (the
  // pseudo-terminal stays the controlling terminal).
  bool stdioNull = false;
  // Descriptors the door inherits as a board hands them over: {the test's descriptor, its
  // number in the door} (none the test's descriptor of another pair; 0 to 2 take the place of
  // the standard ones).
  std::vector<std::pair<int, int>> inherit{};
  // The program started; empty: the built door (DoorProgram()).
  std::filesystem::path program{};
};

// The door with the pseudo-terminal's slave as standard input, output and controlling
// terminal, so the caller's Ctrl-C would reach it as a signal if the line let it.
class DoorOnPty {
 public:
  explicit DoorOnPty(const TempDir& dir, const DoorLaunch& launch = {}) {
    int master = -1;
    if (openpty(&master, &slave_, nullptr, nullptr, nullptr) != 0) return;
    tcgetattr(slave_, &before_);
    const std::string program = (launch.program.empty() ? DoorProgram() : launch.program).string();
    std::vector<std::string> args{program};
    if (launch.args.empty()) {
      args.push_back((dir / "MARIGOLD.CFG").string());
    } else {
      args.insert(args.end(), launch.args.begin(), launch.args.end());
    }
    // A test run as root runs the door as root on purpose; the tests of the user it runs as
    // set TAMARACK_USER themselves.
    std::vector<std::pair<std::string, std::optional<std::string>>> changes{
        {"TAMARACK_CONSOLE", launch.byHand ? std::nullopt : std::optional<std::string>("none")},
        {"TAMARACK_LINE", std::nullopt},
        {"TAMARACK_USER", geteuid() == 0 ? std::optional<std::string>("root") : std::nullopt}};
    changes.insert(changes.end(), launch.env.begin(), launch.env.end());
    // Everything the child needs is built before the fork.
    std::vector<std::string> env = Environment(changes);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const std::string workDir = dir.Path().string();
    int errPipe[2] = {-1, -1};
    if (launch.captureStderr && pipe2(errPipe, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      ioctl(slave_, TIOCSCTTY, 0);
      dup2(slave_, 0);
      dup2(slave_, 1);
      if (launch.stdioNull) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        if (null > 2) close(null);
      }
      if (launch.byHand) {
        dup2(slave_, 2);
      } else if (launch.captureStderr) {
        dup2(errPipe[1], 2);
      } else {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
      }
      for (const auto& [from, to] : launch.inherit) {
        if (from == to) {
          fcntl(to, F_SETFD, 0);
        } else {
          dup2(from, to);  // the copy is not close-on-exec
        }
      }
      close(master);
      // The door has the terminal as 0 to 2 only, as a board hands it over.
      if (slave_ > 2 && std::none_of(launch.inherit.begin(), launch.inherit.end(),
                                     [this](const auto& i) { return i.second == slave_; })) {
        close(slave_);
      }
      if (chdir(workDir.c_str()) != 0) _exit(120);
      if (launch.pendingSignal != 0) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, launch.pendingSignal);
        sigprocmask(SIG_BLOCK, &one, nullptr);
        kill(getpid(), launch.pendingSignal);
      }
      execve(argv[0], argv.data(), envp.data());
      _exit(127);
    }
    master_ = PtyMaster(master);
    if (errPipe[1] >= 0) close(errPipe[1]);
    errors_ = errPipe[0];
  }
  ~DoorOnPty() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    HangUp();
    if (slave_ >= 0) close(slave_);
    if (errors_ >= 0) close(errors_);
  }
  DoorOnPty(const DoorOnPty&) = delete;
  DoorOnPty& operator=(const DoorOnPty&) = delete;
  bool Started() const { return pid_ > 0 && master_.Fd() >= 0; }
  bool WaitFor(const std::string& text, int ms = 10000) { return master_.WaitFor(text, ms); }
  // Sends everything within `ms`, reading what the door sends meanwhile.
  bool Send(const std::string& bytes, int ms = 10000) { return master_.Send(bytes, ms); }
  // Reads (and so lets the door write) for `ms`: the door is left waiting meanwhile.
  void Drain(int ms) { master_.Drain(ms); }
  // The exit code, or -1 when the door did not end within `ms`. The output is read meanwhile
  // only when `read` is set.
  int Wait(int ms = 10000, bool read = true) {
    const auto start = std::chrono::steady_clock::now();
    while (MsSince(start) < ms) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        if (read) master_.ReadRest();  // the door's last output may come right before its exit
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (read) {
        master_.ReadSome(20);
      } else {
        poll(nullptr, 0, 20);
      }
    }
    return -1;
  }
  void Signal(int sig) { kill(pid_, sig); }
  void HangUp() { master_.Close(); }
  pid_t Pid() const { return pid_; }
  // The caller's terminal, as its window holds it.
  PtyMaster& Caller() { return master_; }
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
  const std::string& Output() const { return master_.Output(); }
  // With captureStderr: what the door wrote on standard error, read until it closed it (within
  // `ms`), so call it once the door has ended.
  std::string Stderr(int ms = 5000) {
    const auto start = std::chrono::steady_clock::now();
    while (errors_ >= 0 && MsSince(start) < ms) {
      pollfd p{errors_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buf[4096];
      const ssize_t n = read(errors_, buf, sizeof buf);
      if (n <= 0) {
        close(errors_);
        errors_ = -1;
        break;
      }
      stderr_.append(buf, static_cast<std::size_t>(n));
    }
    return stderr_;
  }

 private:
  // The test's own environment with `changes` made.
  static std::vector<std::string> Environment(
      const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
    for (const auto& [name, value] : changes) {
      const std::string prefix = name + "=";
      std::erase_if(env, [&prefix](const std::string& e) { return e.starts_with(prefix); });
      if (value) env.push_back(name + "=" + *value);
    }
    return env;
  }
  PtyMaster master_;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  int errors_ = -1;  // the read end of the captured standard error
  std::string stderr_;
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
