// Starting the sysop's shell and the door's programs, directly or through the helper.
#include "platform/launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>

#include "platform/signals.h"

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

int MaxFd() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > 65536) {
    return 65536;
  }
  return static_cast<int>(limit.rlim_cur);
}

void CloseFrom(int first, int maxFd) {
  if (close_range(static_cast<unsigned>(first), ~0U, 0) != 0) {
    for (int fd = first; fd < maxFd; ++fd) close(fd);
  }
}

// Every signal back to its default and unblocked, for a program about to be started (the
// parent blocked them all for the fork: none can arrive before).
void DefaultSignals() {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig = 1; sig < NSIG; ++sig) {
    if (sig != SIGKILL && sig != SIGSTOP) sigaction(sig, &dfl, nullptr);
  }
}

void UnblockSignals() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

[[noreturn]] void ExecShell(const ShellLaunch& launch) {
  // The sysop's terminal as standard input, output and error, and no other descriptor of the
  // door: not the caller's line, not a telnet socket, not the door's files.
  int tty = launch.terminal;
  if (tty <= STDERR_FILENO) tty = fcntl(tty, F_DUPFD, STDERR_FILENO + 1);
  if (tty < 0) _exit(127);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (dup2(tty, fd) < 0) _exit(127);
  }
  CloseFrom(STDERR_FILENO + 1, launch.maxFd);
  // The door's handlers and ignored signals go back to the defaults before any can arrive.
  DefaultSignals();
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
  UnblockSignals();
  execl(launch.program, launch.program, static_cast<char*>(nullptr));
  _exit(127);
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

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// What a program's standard descriptors were before it ran: a terminal's modes and the open
// file's flags (made blocking for the program), put back once it has ended.
class SavedDescriptors {
 public:
  explicit SavedDescriptors(const std::array<int, 3>& stdio) {
    for (std::size_t i = 0; i < 2; ++i) {
      Saved& s = saved_[i];
      s.fd = stdio[i];
      if (s.fd < 0 || (i == 1 && s.fd == stdio[0])) continue;
      s.flags = fcntl(s.fd, F_GETFL);
      s.terminal = tcgetattr(s.fd, &s.modes) == 0;
    }
    // A program expects its standard I/O to block (the line may have it non-blocking). Both
    // are saved first: two descriptors (the helper's copies) may share one open file.
    for (const Saved& s : saved_) {
      if (s.flags >= 0 && (s.flags & O_NONBLOCK) != 0) fcntl(s.fd, F_SETFL, s.flags & ~O_NONBLOCK);
    }
  }
  void Restore() const {
    for (auto s = saved_.rbegin(); s != saved_.rend(); ++s) {
      if (s->terminal) tcsetattr(s->fd, TCSANOW, &s->modes);
      if (s->flags >= 0) fcntl(s->fd, F_SETFL, s->flags);
    }
  }

 private:
  struct Saved {
    int fd = -1;
    int flags = -1;
    bool terminal = false;
    termios modes{};
  };
  std::array<Saved, 2> saved_{};
};

// Waits for the program `pid` (the leader of its process group), ending the group when
// `watch` says so: SIGTERM, then SIGKILL after the grace. The exit status, or -1.
int WaitWatched(pid_t pid, const ProgramWatch& watch) {
  constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
  const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  std::int64_t killAt = kNever;  // once ending: when SIGKILL goes
  bool ending = false;
  bool stopAsked = false;
  int status = 0;
  for (;;) {
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) break;
    const std::int64_t now = MonotonicMs();
    if (!ending && (stopAsked || (watch.deadlineMs >= 0 && now >= watch.deadlineMs) ||
                    (watch.hangUp && signals::HangupRequested()))) {
      ending = true;
      kill(-pid, SIGTERM);
      kill(-pid, SIGCONT);  // a stopped program gets its SIGTERM too
      killAt = now + std::max<std::int64_t>(watch.graceMs, 0);
    }
    if (ending && now >= killAt) {
      kill(-pid, SIGKILL);
      killAt = kNever;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (pidfd >= 0) fds[n++] = {pidfd, POLLIN, 0};
    const nfds_t stopAt = n;
    if (!ending && watch.stopFd >= 0) fds[n++] = {watch.stopFd, POLLIN, 0};
    const nfds_t wakeAt = n;
    if (!ending && watch.hangUp && signals::WakeFd() >= 0)
      fds[n++] = {signals::WakeFd(), POLLIN, 0};
    std::int64_t until = ending ? killAt : (watch.deadlineMs >= 0 ? watch.deadlineMs : kNever);
    if (pidfd < 0) until = std::min(until, now + 50);  // no pidfd: look again soon
    const int timeout =
        until == kNever ? -1 : static_cast<int>(std::clamp<std::int64_t>(until - now, 0, 60000));
    if (poll(fds, n, timeout) <= 0) continue;
    if (stopAt < wakeAt && fds[stopAt].revents != 0) {
      char c = 0;
      (void)recv(watch.stopFd, &c, 1, MSG_DONTWAIT);
      stopAsked = true;  // the door asks, or it is gone
    }
    if (wakeAt < n && fds[wakeAt].revents != 0) signals::DrainWake();
  }
  if (pidfd >= 0) close(pidfd);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The helper's requests: a kind, which of the three standard descriptors come with it (one
// bit each, in order), then (a program's) the grace in ms as decimal digits and the program's
// arguments, each ended by a NUL. While a program runs, one byte (kStopRequest) asks the
// helper to end it.
constexpr char kShellRequest = 'S';
constexpr char kProgramRequest = 'P';
constexpr char kStopRequest = 'T';
constexpr std::size_t kMaxRequest = 65536;

// The helper's answer: whether it ran what was asked, and the exit status.
struct Reply {
  std::int32_t ran;
  std::int32_t status;
};

// The helper's descriptors once it has settled: its socket and the sysop's terminal.
constexpr int kHelperSocket = 3;
constexpr int kHelperTerminal = 4;

// Receives one request and the descriptors that came with it (closed by the caller); the
// request's length, 0 at the end of the door, -1 on a failure.
ssize_t Receive(int sock, std::string& request, std::vector<int>& fds) {
  request.resize(kMaxRequest);
  iovec data{request.data(), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))];
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  message.msg_control = control;
  message.msg_controllen = sizeof control;
  ssize_t n = 0;
  do {
    n = recvmsg(sock, &message, MSG_CMSG_CLOEXEC);
  } while (n < 0 && errno == EINTR);
  for (cmsghdr* c = CMSG_FIRSTHDR(&message); n >= 0 && c != nullptr; c = CMSG_NXTHDR(&message, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (std::size_t i = 0; i < count; ++i) {
      int fd = -1;
      std::memcpy(&fd, CMSG_DATA(c) + i * sizeof(int), sizeof fd);
      fds.push_back(fd);
    }
  }
  request.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return n;
}

// A program request's arguments and standard descriptors, from what came with it.
bool ParseProgram(const std::string& request, const std::vector<int>& fds,
                  std::vector<std::string>& argv, std::array<int, 3>& stdio,
                  std::int64_t& graceMs) {
  if (request.size() < 2) return false;
  const auto given = static_cast<unsigned char>(request[1]);
  std::size_t next = 0;
  for (int i = 0; i < 3; ++i) {
    stdio[static_cast<std::size_t>(i)] = -1;
    if ((given & (1U << i)) == 0) continue;
    if (next >= fds.size()) return false;
    stdio[static_cast<std::size_t>(i)] = fds[next++];
  }
  std::string_view rest = std::string_view(request).substr(2);
  const std::size_t graceEnd = rest.find('\0');
  if (graceEnd == std::string_view::npos) return false;
  graceMs = std::strtoll(std::string(rest.substr(0, graceEnd)).c_str(), nullptr, 10);
  rest.remove_prefix(graceEnd + 1);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return false;
    argv.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
  return !argv.empty();
}

[[noreturn]] void Serve(const std::string& shell, bool hasTerminal,
                        const std::vector<std::string>& programs) {
  for (;;) {
    std::string request;
    std::vector<int> fds;
    const ssize_t n = Receive(kHelperSocket, request, fds);
    if (n <= 0) _exit(0);  // the door has ended
    Reply reply{0, -1};
    if (request[0] == kShellRequest && hasTerminal) {
      const pid_t session = getsid(0);
      const bool controlling = session > 0 && tcgetsid(kHelperTerminal) == session;
      reply = {1, RunShellOn(shell, kHelperTerminal, controlling)};
    } else if (request[0] == kProgramRequest) {
      std::vector<std::string> argv;
      std::array<int, 3> stdio{};
      ProgramWatch watch{.stopFd = kHelperSocket};
      if (ParseProgram(request, fds, argv, stdio, watch.graceMs) &&
          std::find(programs.begin(), programs.end(), argv[0]) != programs.end()) {
        reply = {1, RunProgramOn(argv, stdio, watch)};
      }
    }
    for (const int fd : fds) close(fd);
    (void)send(kHelperSocket, &reply, sizeof reply, MSG_NOSIGNAL);
  }
}

// The helper's start in the forked child: its own signals and descriptors, then its loop.
[[noreturn]] void StartHelper(int sock, int tty, const std::string& shell,
                              const std::vector<std::string>& programs, int maxFd) {
  // The door's signals are the door's: the helper ends with the door's end of the socket.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  DefaultSignals();
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) {
    sigaction(sig, &ignore, nullptr);
  }
  UnblockSignals();
  prctl(PR_SET_NAME, "tamarack-helper", 0, 0, 0);
  // Standard I/O on /dev/null, the socket and the terminal at known numbers, nothing else.
  const int highSock = fcntl(sock, F_DUPFD, 16);
  const int highTty = tty >= 0 ? fcntl(tty, F_DUPFD, 16) : -1;
  const int null = open("/dev/null", O_RDWR);
  if (highSock < 0 || null < 0 || (tty >= 0 && highTty < 0)) _exit(127);
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) dup2(null, fd);
  dup2(highSock, kHelperSocket);
  fcntl(kHelperSocket, F_SETFD, FD_CLOEXEC);
  if (highTty >= 0) {
    dup2(highTty, kHelperTerminal);
    fcntl(kHelperTerminal, F_SETFD, FD_CLOEXEC);
  }
  CloseFrom(highTty >= 0 ? kHelperTerminal + 1 : kHelperSocket + 1, maxFd);
  Serve(shell, highTty >= 0, programs);
}

}  // namespace

void GiveTerminal(int tty, pid_t pgrp) {
  sigset_t ttou, saved;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &saved);
  tcsetpgrp(tty, pgrp);
  sigprocmask(SIG_SETMASK, &saved, nullptr);
}

std::string ShellProgram() {
  const char* shell = std::getenv("SHELL");
  return (shell != nullptr && *shell != '\0') ? shell : "/bin/sh";
}

int RunShellOn(const std::string& program, int tty, bool controlling) {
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
  return pid > 0 ? WaitForShell(pid, tty, controlling) : -1;
}

ProgramWatch WatchFor(const ProgramLimits& limits) {
  return ProgramWatch{.deadlineMs = limits.runMs >= 0 ? MonotonicMs() + limits.runMs : -1,
                      .graceMs = limits.graceMs,
                      .hangUp = limits.endOnHangUp};
}

int RunProgramOn(const std::vector<std::string>& argv, const std::array<int, 3>& stdio,
                 const ProgramWatch& watch) {
  if (argv.empty()) return -1;
  // The program's group is the terminal's foreground one when its input is the door's
  // controlling terminal (so it may read it), given back to the door's group afterwards.
  const pid_t session = getsid(0);
  const bool controlling = stdio[0] >= 0 && session > 0 && tcgetsid(stdio[0]) == session;
  const SavedDescriptors saved(stdio);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const int maxFd = MaxFd();
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  const pid_t pid = fork();
  if (pid == 0) {
    // Each standard descriptor above 2 first, so that none is overwritten before it is used.
    int from[3];
    for (int i = 0; i < 3; ++i) {
      const int fd =
          stdio[static_cast<std::size_t>(i)] >= 0 ? stdio[static_cast<std::size_t>(i)] : null;
      from[i] = fd >= 0 ? fcntl(fd, F_DUPFD, STDERR_FILENO + 1) : -1;
      if (from[i] < 0) _exit(127);
    }
    for (int i = 0; i < 3; ++i) {
      if (dup2(from[i], i) < 0) _exit(127);
    }
    CloseFrom(STDERR_FILENO + 1, maxFd);
    DefaultSignals();
    // A group of its own, so that ending it ends what it started (with every signal blocked,
    // a background group may take the terminal).
    setpgid(0, 0);
    if (controlling) tcsetpgrp(STDIN_FILENO, getpid());
    UnblockSignals();
    execv(args[0], args.data());
    _exit(127);
  }
  if (pid > 0) {
    // Also done here, so that the group and the terminal are the program's whichever process
    // runs first.
    setpgid(pid, pid);
    if (controlling) GiveTerminal(stdio[0], pid);
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (null >= 0) close(null);
  if (pid <= 0) return -1;
  const int status = WaitWatched(pid, watch);
  if (controlling) GiveTerminal(stdio[0], getpgrp());
  saved.Restore();
  return status;
}

std::unique_ptr<Launcher> Launcher::Start(std::string shell, int tty,
                                          std::vector<std::string> programs) {
  int pair[2] = {-1, -1};
  if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return nullptr;
  const int maxFd = MaxFd();
  sigset_t all, saved;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &saved);
  const pid_t pid = fork();
  if (pid == 0) {
    close(pair[0]);
    StartHelper(pair[1], tty, shell, programs, maxFd);
  }
  sigprocmask(SIG_SETMASK, &saved, nullptr);
  close(pair[1]);
  if (pid < 0) {
    close(pair[0]);
    return nullptr;
  }
  return std::unique_ptr<Launcher>(new Launcher(pair[0], pid));
}

Launcher::~Launcher() {
  close(fd_);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

std::optional<int> Launcher::Ask(const std::string& request, const std::array<int, 3>& fds,
                                 const ProgramWatch* watch) {
  iovec data{const_cast<char*>(request.data()), request.size()};
  alignas(cmsghdr) char control[CMSG_SPACE(3 * sizeof(int))] = {};
  msghdr message{};
  message.msg_iov = &data;
  message.msg_iovlen = 1;
  int count = 0;
  int given[3];
  for (const int fd : fds) {
    if (fd >= 0) given[count++] = fd;
  }
  if (count > 0) {
    message.msg_control = control;
    message.msg_controllen = CMSG_SPACE(static_cast<std::size_t>(count) * sizeof(int));
    cmsghdr* c = CMSG_FIRSTHDR(&message);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(static_cast<std::size_t>(count) * sizeof(int));
    std::memcpy(CMSG_DATA(c), given, static_cast<std::size_t>(count) * sizeof(int));
  }
  ssize_t sent = 0;
  do {
    sent = sendmsg(fd_, &message, MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  if (sent != static_cast<ssize_t>(request.size())) return std::nullopt;
  // The door waits for the answer, through interrupting signals; with a watch it asks the
  // helper once to end the program when the time runs out or a hang-up comes (otherwise a
  // hang-up is noted and acted on once the shell has ended).
  bool stopSent = watch == nullptr;
  while (!stopSent) {
    const std::int64_t now = MonotonicMs();
    if ((watch->deadlineMs >= 0 && now >= watch->deadlineMs) ||
        (watch->hangUp && signals::HangupRequested())) {
      (void)send(fd_, &kStopRequest, 1, MSG_NOSIGNAL);
      stopSent = true;
      break;
    }
    pollfd fds2[2] = {{fd_, POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    const nfds_t n = watch->hangUp && signals::WakeFd() >= 0 ? 2 : 1;
    const int timeout =
        watch->deadlineMs < 0
            ? -1
            : static_cast<int>(std::clamp<std::int64_t>(watch->deadlineMs - now, 0, 60000));
    if (poll(fds2, n, timeout) <= 0) continue;
    if (n == 2 && fds2[1].revents != 0) signals::DrainWake();
    if (fds2[0].revents != 0) break;  // the answer, or the helper gone
  }
  Reply reply{};
  ssize_t got = 0;
  do {
    got = recv(fd_, &reply, sizeof reply, 0);
  } while (got < 0 && errno == EINTR);
  if (got != static_cast<ssize_t>(sizeof reply) || reply.ran == 0) return std::nullopt;
  return reply.status;
}

std::optional<int> Launcher::RunShell() {
  return Ask(std::string(1, kShellRequest), {-1, -1, -1});
}

std::optional<int> Launcher::RunProgram(const std::vector<std::string>& argv,
                                        const std::array<int, 3>& stdio,
                                        const ProgramLimits& limits) {
  std::string request{kProgramRequest, '\0'};
  for (int i = 0; i < 3; ++i) {
    if (stdio[static_cast<std::size_t>(i)] >= 0) {
      request[1] = static_cast<char>(request[1] | (1 << i));
    }
  }
  request += std::to_string(limits.graceMs);
  request += '\0';
  for (const std::string& a : argv) {
    request += a;
    request += '\0';
  }
  if (argv.empty() || request.size() > kMaxRequest) return std::nullopt;
  const ProgramWatch watch = WatchFor(limits);
  const std::optional<int> status = Ask(request, stdio, &watch);
  if (!status || *status < 0) return std::nullopt;  // not started, or ended by a signal
  return status;
}

}  // namespace tamarack::platform
