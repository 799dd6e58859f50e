// Linux system services.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/screen/terminal_fd.h"
#include "platform/signals.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {
namespace {

// What the shell's child process needs, worked out before the fork: after it the child makes
// only async-signal-safe calls.
struct ShellLaunch {
  const char* program;
  int terminal;      // the sysop's terminal
  bool controlling;  // it is the door's controlling terminal
  int maxFd;         // descriptors to close when close_range is not there
};

[[noreturn]] void ExecShell(const ShellLaunch& launch) {
  // The sysop's terminal as standard input, output and error, and no other descriptor of the
  // door: not the caller's line, not a telnet socket, not the door's files.
  int tty = launch.terminal;
  if (tty <= STDERR_FILENO) tty = fcntl(tty, F_DUPFD, STDERR_FILENO + 1);
  if (tty < 0) _exit(127);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (dup2(tty, fd) < 0) _exit(127);
  }
  if (close_range(STDERR_FILENO + 1, ~0U, 0) != 0) {
    for (int fd = STDERR_FILENO + 1; fd < launch.maxFd; ++fd) close(fd);
  }
  // Every signal is still blocked (the parent blocked them for the fork): the door's handlers
  // and ignored signals go back to the defaults before any can arrive.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
  if (launch.controlling) {
    // A job of the door's session: a process group of its own in the terminal's foreground
    // (with SIGTTOU blocked, a background group may take it).
    setpgid(0, 0);
    tcsetpgrp(STDIN_FILENO, getpid());
  } else if (setsid() >= 0) {
    // A session of its own with the terminal as its controlling terminal; when the terminal
    // already belongs to another session, the shell simply runs on it.
    ioctl(STDIN_FILENO, TIOCSCTTY, 0);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  execl(launch.program, launch.program, static_cast<char*>(nullptr));
  _exit(127);
}

// The command-line word that names the caller's line.
constexpr std::string_view kLineWord = "--line=";

bool Blank(std::string_view s) {
  return s.find_first_not_of(" \t") == std::string_view::npos;
}

int MaxFd() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > 65536) {
    return 65536;
  }
  return static_cast<int>(limit.rlim_cur);
}

// Makes `pgrp` the foreground group of `tty`, from whichever group the door is in.
void GiveTerminal(int tty, pid_t pgrp) {
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  tcsetpgrp(tty, pgrp);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

// Waits for the shell to end, through interrupting signals; a shell that gets stopped is
// given the terminal and continued, since nobody else could continue it. The exit status, or -1.
int WaitForShell(pid_t pid, int tty, bool controlling) {
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WUNTRACED);
    if (got == pid && WIFSTOPPED(status)) {
      if (controlling) GiveTerminal(tty, pid);
      if (kill(-pid, SIGCONT) != 0) kill(pid, SIGCONT);
      continue;
    }
    if (got == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (got < 0 && errno != EINTR) return -1;
  }
}

}  // namespace

std::vector<std::string> ArgumentWords(int argc, char** argv) {
  std::vector<std::string> words;
  for (int i = 1; i < argc; ++i) {
    if (!std::string_view(argv[i]).starts_with(kLineWord)) words.emplace_back(argv[i]);
  }
  return words;
}

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  bool first = true;
  for (const std::string& word : ArgumentWords(argc, argv)) {
    if (!first) tail += ' ';
    tail += word;
    first = false;
  }
  return tail;
}

std::vector<std::string> System::Arguments() {
  std::vector<std::string> words;
  const std::string line = CommandLine();
  for (std::size_t start = 0; start < line.size();) {
    const std::size_t end = std::min(line.find(' ', start), line.size());
    if (end > start) words.push_back(line.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::optional<std::string> LineWord(int argc, char** argv) {
  std::optional<std::string> value;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word.starts_with(kLineWord)) value = std::string(word.substr(kLineWord.size()));
  }
  return value;
}

std::optional<NamedLine> System::LineSetting() {
  const std::optional<std::string> value = GetEnv("TAMARACK_LINE");
  if (!value || Blank(*value)) return std::nullopt;
  return NamedLine{"TAMARACK_LINE", *value};
}

std::optional<NamedLine> RealSystem::LineSetting() {
  if (std::optional<NamedLine> named = System::LineSetting()) return named;
  if (!lineWord_ || Blank(*lineWord_)) return std::nullopt;
  return NamedLine{"--line", *lineWord_};
}

std::optional<std::string> RealSystem::GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::pair<int, int> RealSystem::OsVersion() {
  utsname u{};
  if (uname(&u) != 0) return {0, 0};
  // "6.1.0-18-amd64": the leading numbers (from_chars, not scanf's large machinery at start-up).
  int major = 0, minor = 0;
  const char* end = u.release + std::strlen(u.release);
  const auto [afterMajor, ec] = std::from_chars(u.release, end, major);
  if (ec == std::errc() && afterMajor < end && *afterMajor == '.') {
    std::from_chars(afterMajor + 1, end, minor);
  }
  return {major, minor};
}

std::optional<int> RealSystem::RunShell() {
  if (!shellTerminal_ || shellTerminal_->Get() < 0) return std::nullopt;
  const int tty = shellTerminal_->Get();
  const char* shell = std::getenv("SHELL");
  const std::string program = (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
  const pid_t session = getsid(0);
  const bool controlling = session > 0 && tcgetsid(tty) == session;
  const pid_t foreground = controlling ? tcgetpgrp(tty) : -1;
  // The shell reads its terminal blocking, whatever the door's descriptor was set to.
  const int flags = fcntl(tty, F_GETFL);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(tty, F_SETFL, flags & ~O_NONBLOCK);

  const ShellLaunch launch{program.c_str(), tty, controlling, MaxFd()};
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  const pid_t pid = fork();
  if (pid == 0) ExecShell(launch);
  if (pid > 0 && controlling) {
    // Also done here, so that the group and the terminal are the shell's whichever process
    // runs first.
    setpgid(pid, pid);
    tcsetpgrp(tty, pid);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);

  const int status = pid > 0 ? WaitForShell(pid, tty, controlling) : -1;
  if (foreground > 0) GiveTerminal(tty, foreground);
  if (flags >= 0 && (flags & O_NONBLOCK) != 0) fcntl(tty, F_SETFL, flags);
  return status;
}

void RealSystem::NoteLocalRun() {
  signals::EndWithoutLine();
}

void RealSystem::FlushErrorOutput() {
  if (pendingErrors_.empty()) return;
  if (!errorsToStderr_) {
    pendingErrors_.clear();
    return;
  }
  std::fwrite(pendingErrors_.data(), 1, pendingErrors_.size(), stderr);
  std::fflush(stderr);
  pendingErrors_.clear();
}

}  // namespace tamarack::platform

namespace tamarack::platform {

// syslog(3) would block the door when the log daemon stalls; this client never waits: the
// datagram is sent without blocking, and dropped when the daemon's queue is full or no daemon
// listens.
void RealSystem::SystemLog(std::string_view text) {
  if (!systemLogTried_) {
    systemLogTried_ = true;
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      systemLog_ = fd;
    } else if (fd >= 0) {
      close(fd);
    }
  }
  if (systemLog_ < 0) return;
  // "<13>Jan  4 19:40:12 marigold[123]: text": the user facility, notice level.
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%b %e %T", &local);
  std::string datagram = "<13>";
  datagram += stamp;
  datagram += ' ';
  datagram += logIdentity_;
  datagram += '[' + std::to_string(getpid()) + "]: ";
  datagram.append(text.substr(0, 2048));
  (void)send(systemLog_, datagram.data(), datagram.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

RealSystem::~RealSystem() {
  FlushErrorOutput();
  if (systemLog_ >= 0) close(systemLog_);
}

}  // namespace tamarack::platform
