// Runs one program on a pseudo-terminal as a BBS runs a native door (the slave as standard input,
// output and controlling terminal) and prints, as key=value words on one line, what its caller
// saw and when. A helper of bench/run.sh, not a Google Benchmark.
//
//   bench_pty_timer [--dir DIR] [--answer TEXT] [--until TEXT] [--timeout-ms N] -- PROGRAM ARGS...
//
// --answer TEXT sends CR each time TEXT appears again (a prompt); --until TEXT notes when TEXT
// first appears and how many bytes came before it. Times are microseconds from just before the
// fork: first_byte_us, until_us, last_byte_us, exit_us; enter_to_exit_us is from the last CR
// sent to the exit. maxrss_kb is the child's peak resident set and cpu_us its processor time,
// user and system (wait4); status is its exit code.
//
// --idle-ms N holds the first answer back for N ms and reports what the program cost while it
// waited at that prompt, from /proc/PID/schedstat: idle_runs_per_s, how often it was woken and
// run, and idle_cpu_us_per_s, its processor time. --idle-settle-ms S leaves the first S ms of
// the hold out of those figures: the work a program finishes as it begins to wait is not what
// waiting costs.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::string dir = ".";
  std::string answer;
  std::string until;
  int timeoutMs = 120000;
  int idleMs = 0;
  int idleSettleMs = 0;
  std::vector<char*> argv;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (i + 1 >= argc) return false;
    if (a == "--dir") {
      o.dir = argv[++i];
    } else if (a == "--answer") {
      o.answer = argv[++i];
    } else if (a == "--until") {
      o.until = argv[++i];
    } else if (a == "--timeout-ms") {
      o.timeoutMs = std::atoi(argv[++i]);
    } else if (a == "--idle-ms") {
      o.idleMs = std::atoi(argv[++i]);
    } else if (a == "--idle-settle-ms") {
      o.idleSettleMs = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) o.argv.push_back(argv[i]);
  o.argv.push_back(nullptr);
  return o.argv.size() > 1;
}

// Counts the appearances of a text in a stream that arrives in pieces.
class Watch {
 public:
  explicit Watch(std::string text) : text_(std::move(text)) {}
  // New appearances in `chunk`.
  int Feed(std::string_view chunk) {
    if (text_.empty()) return 0;
    tail_.append(chunk);
    int found = 0;
    std::size_t end = 0;
    for (std::size_t at; (at = tail_.find(text_, end)) != std::string::npos;) {
      ++found;
      end = at + text_.size();
    }
    // What follows the last appearance and could begin the next one.
    tail_.erase(0, std::max(end, tail_.size() - std::min(tail_.size(), text_.size() - 1)));
    return found;
  }

 private:
  std::string text_;
  std::string tail_;  // the last bytes, shorter than the text: the start of a split appearance
};

std::int64_t Us(const timeval& t) {
  return std::int64_t{t.tv_sec} * 1000000 + t.tv_usec;
}

std::int64_t Us(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// Processor time (ns) and times run of a process so far; false when it cannot be read.
bool ReadSchedstat(pid_t pid, long long& cpuNs, long long& runs) {
  const std::string path = "/proc/" + std::to_string(pid) + "/schedstat";
  FILE* f = std::fopen(path.c_str(), "r");
  if (f == nullptr) return false;
  long long waitNs = 0;
  const bool ok = std::fscanf(f, "%lld %lld %lld", &cpuNs, &waitNs, &runs) == 3;
  std::fclose(f);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(
        stderr,
        "usage: %s [--dir DIR] [--answer TEXT] [--until TEXT] [--timeout-ms N] [--idle-ms N] "
        "[--idle-settle-ms S] -- PROGRAM ARGS...\n",
        argv[0]);
    return 2;
  }
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    std::perror("openpty");
    return 1;
  }
  // The child's end wakes the poll below at once (a signalfd for SIGCHLD).
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  const int exitFd = signalfd(-1, &chld, SFD_NONBLOCK | SFD_CLOEXEC);
  const Clock::time_point start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    sigprocmask(SIG_UNBLOCK, &chld, nullptr);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(master);
    if (chdir(o.dir.c_str()) != 0) _exit(120);
    setenv("TAMARACK_CONSOLE", "none", 1);
    unsetenv("TAMARACK_LINE");
    execvp(o.argv[0], o.argv.data());
    _exit(127);
  }
  if (pid < 0) {
    std::perror("fork");
    return 1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);

  Watch answer(o.answer), until(o.until);
  std::int64_t firstByte = -1, untilUs = -1, untilBytes = -1, lastByte = -1, exitUs = -1;
  Clock::time_point lastAnswer{};
  bool answered = false;
  std::int64_t bytes = 0;
  int status = 0;
  rusage usage{};
  bool exited = false;
  std::vector<char> buf(1 << 16);
  // After the exit, reading goes on until the line has been quiet for a moment, so that what
  // the program wrote last is counted.
  Clock::time_point quietSince{};
  // The held-back first answer, and the program's figures when it began.
  bool holding = false;
  Clock::time_point holdUntil{};
  Clock::time_point settledAt{};  // where the idle figures begin
  bool settled = false;
  long long idleCpuNs = -1, idleRuns = -1;
  double idleCpuUsPerS = -1, idleRunsPerS = -1;
  const auto answerNow = [&] {
    lastAnswer = Clock::now();
    answered = true;
    const ssize_t w = write(master, "\r", 1);
    if (w != 1) std::fprintf(stderr, "could not answer\n");
  };
  for (;;) {
    const Clock::time_point now = Clock::now();
    if (Us(start, now) > std::int64_t{o.timeoutMs} * 1000) {
      if (!exited) kill(pid, SIGKILL);
      std::fprintf(stderr, "timeout\n");
      if (!exited) waitpid(pid, nullptr, 0);
      return 1;
    }
    if (!exited && wait4(pid, &status, WNOHANG, &usage) == pid) {
      exited = true;
      exitUs = Us(start, Clock::now());
      quietSince = Clock::now();
    }
    if (exited && Us(quietSince, Clock::now()) > 50000) break;
    if (holding && !settled && Clock::now() >= settledAt) {
      settled = true;
      if (!ReadSchedstat(pid, idleCpuNs, idleRuns)) idleCpuNs = -1;
    }
    if (holding && !exited && Clock::now() >= holdUntil) {
      holding = false;
      long long cpuNs = 0, runs = 0;
      const double seconds = std::chrono::duration<double>(holdUntil - settledAt).count();
      if (idleCpuNs >= 0 && ReadSchedstat(pid, cpuNs, runs)) {
        idleCpuUsPerS = static_cast<double>(cpuNs - idleCpuNs) / 1000.0 / seconds;
        idleRunsPerS = static_cast<double>(runs - idleRuns) / seconds;
      }
      answerNow();
    }
    int timeout = exited ? 10 : 1000;
    if (holding) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          (settled ? holdUntil : settledAt) - now);
      timeout = std::clamp(static_cast<int>(left.count()) + 1, 1, timeout);
    }
    pollfd p[2] = {{master, POLLIN, 0}, {exitFd, POLLIN, 0}};
    if (poll(p, exited ? 1 : 2, timeout) <= 0) continue;
    if ((p[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      while (read(exitFd, &info, sizeof info) > 0) {
      }
    }
    if ((p[0].revents & (POLLIN | POLLHUP)) == 0) continue;
    const ssize_t n = read(master, buf.data(), buf.size());
    if (n <= 0) {
      if (exited) break;
      continue;
    }
    const Clock::time_point got = Clock::now();
    if (firstByte < 0) firstByte = Us(start, got);
    lastByte = Us(start, got);
    if (exited) quietSince = got;
    const std::string_view chunk(buf.data(), static_cast<std::size_t>(n));
    if (untilUs < 0 && until.Feed(chunk) > 0) {
      untilUs = lastByte;
      untilBytes = bytes + n;
    }
    bytes += n;
    for (int k = answer.Feed(chunk); k > 0; --k) {
      if (o.idleMs > 0 && !answered && !holding) {
        holding = true;
        holdUntil = Clock::now() + std::chrono::milliseconds(o.idleMs);
        settledAt =
            Clock::now() + std::chrono::milliseconds(std::clamp(o.idleSettleMs, 0, o.idleMs - 1));
        settled = false;
        idleCpuNs = -1;
        continue;
      }
      answerNow();
    }
  }
  close(master);
  close(slave);
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::printf(
      "first_byte_us=%lld until_us=%lld until_bytes=%lld last_byte_us=%lld exit_us=%lld "
      "enter_to_exit_us=%lld bytes=%lld maxrss_kb=%ld cpu_us=%lld status=%d "
      "idle_runs_per_s=%.1f idle_cpu_us_per_s=%.0f\n",
      static_cast<long long>(firstByte), static_cast<long long>(untilUs),
      static_cast<long long>(untilBytes), static_cast<long long>(lastByte),
      static_cast<long long>(exitUs),
      static_cast<long long>(answered ? exitUs - Us(start, lastAnswer) : -1),
      static_cast<long long>(bytes), usage.ru_maxrss,
      static_cast<long long>(Us(usage.ru_utime) + Us(usage.ru_stime)), code, idleRunsPerS,
      idleCpuUsPerS);
  return 0;
}
