// A busy board: N nodes each running a program on a pseudo-terminal of its own (the slave as
// standard input, output and controlling terminal), a new call started on a node the moment its
// last one ends, until CALLS calls have ended; each call answers CR when TEXT appears. Prints, as
// key=value words on one line: calls, failed (exit code other than 0), seconds, calls_per_s and
// the first caller byte's percentiles (first_byte_p50_us, _p90_us, _p99_us; from the fork).
// A helper of bench/run.sh, not a Google Benchmark.
//
//   bench_many_nodes --nodes N --calls CALLS --dir DIR --answer TEXT -- PROGRAM ARGS...
//
// "%n" in an argument is replaced by the node's number (1..N).
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  int nodes = 1;
  int calls = 100;
  int timeoutMs = 300000;
  std::string dir = ".";
  std::string answer;
  std::vector<std::string> argv;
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
    if (a == "--nodes") {
      o.nodes = std::atoi(argv[++i]);
    } else if (a == "--calls") {
      o.calls = std::atoi(argv[++i]);
    } else if (a == "--dir") {
      o.dir = argv[++i];
    } else if (a == "--answer") {
      o.answer = argv[++i];
    } else if (a == "--timeout-ms") {
      o.timeoutMs = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  for (; i < argc; ++i) o.argv.emplace_back(argv[i]);
  return !o.argv.empty() && o.nodes > 0 && o.calls > 0 && !o.answer.empty();
}

std::int64_t Us(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

// One node's call in progress.
struct Node {
  int number = 0;
  pid_t pid = -1;
  int master = -1;
  Clock::time_point started{};
  bool sawByte = false;
  std::string tail;  // the last bytes, for an answer text split between reads
};

// Starts a call on `node`; false when the system refuses.
bool Start(Node& node, const Options& o, const sigset_t& chld) {
  std::vector<std::string> args;
  for (std::string a : o.argv) {
    for (std::size_t at; (at = a.find("%n")) != std::string::npos;) {
      a.replace(at, 2, std::to_string(node.number));
    }
    args.push_back(std::move(a));
  }
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  fcntl(master, F_SETFD, FD_CLOEXEC);
  node.started = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    sigprocmask(SIG_UNBLOCK, &chld, nullptr);
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    if (slave > 2) close(slave);
    if (chdir(o.dir.c_str()) != 0) _exit(120);
    setenv("TAMARACK_CONSOLE", "none", 1);
    unsetenv("TAMARACK_LINE");
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(slave);
  if (pid < 0) {
    close(master);
    return false;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  node.pid = pid;
  node.master = master;
  node.sawByte = false;
  node.tail.clear();
  return true;
}

std::int64_t Percentile(std::vector<std::int64_t> v, int p) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  const std::size_t at =
      std::min(v.size() - 1, (v.size() * static_cast<std::size_t>(p) + 99) / 100 - 1);
  return v[at];
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!ParseOptions(argc, argv, o)) {
    std::fprintf(stderr,
                 "usage: %s --nodes N --calls CALLS --dir DIR --answer TEXT -- PROGRAM ARGS...\n",
                 argv[0]);
    return 2;
  }
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, nullptr);
  const int exitFd = signalfd(-1, &chld, SFD_NONBLOCK | SFD_CLOEXEC);
  std::vector<Node> nodes(static_cast<std::size_t>(o.nodes));
  for (int i = 0; i < o.nodes; ++i) nodes[static_cast<std::size_t>(i)].number = i + 1;
  std::vector<std::int64_t> firstBytes;
  int started = 0, ended = 0, failed = 0;
  const Clock::time_point begin = Clock::now();
  std::vector<char> buf(1 << 16);
  std::vector<pollfd> fds;
  std::vector<Node*> polled;
  while (ended < o.calls) {
    for (Node& node : nodes) {
      if (node.pid < 0 && started < o.calls) {
        if (!Start(node, o, chld)) {
          std::perror("start");
          return 1;
        }
        ++started;
      }
    }
    if (Us(begin, Clock::now()) > std::int64_t{o.timeoutMs} * 1000) {
      std::fprintf(stderr, "timeout\n");
      for (Node& node : nodes) {
        if (node.pid > 0) kill(node.pid, SIGKILL);
      }
      return 1;
    }
    fds.clear();
    polled.clear();
    fds.push_back(pollfd{exitFd, POLLIN, 0});
    for (Node& node : nodes) {
      if (node.master >= 0) {
        fds.push_back(pollfd{node.master, POLLIN, 0});
        polled.push_back(&node);
      }
    }
    if (poll(fds.data(), fds.size(), 1000) <= 0) continue;
    for (std::size_t i = 1; i < fds.size(); ++i) {
      if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      Node& node = *polled[i - 1];
      const ssize_t n = read(node.master, buf.data(), buf.size());
      if (n <= 0) continue;
      if (!node.sawByte) {
        node.sawByte = true;
        firstBytes.push_back(Us(node.started, Clock::now()));
      }
      node.tail.append(buf.data(), static_cast<std::size_t>(n));
      if (node.tail.find(o.answer) != std::string::npos) {
        if (write(node.master, "\r", 1) != 1) std::fprintf(stderr, "could not answer\n");
        node.tail.clear();
      } else if (node.tail.size() > o.answer.size()) {
        node.tail.erase(0, node.tail.size() - o.answer.size());
      }
    }
    if ((fds[0].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      while (read(exitFd, &info, sizeof info) > 0) {
      }
      int status = 0;
      for (pid_t pid; (pid = waitpid(-1, &status, WNOHANG)) > 0;) {
        for (Node& node : nodes) {
          if (node.pid != pid) continue;
          node.pid = -1;
          close(node.master);
          node.master = -1;
          ++ended;
          if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
        }
      }
    }
  }
  const double seconds = static_cast<double>(Us(begin, Clock::now())) / 1e6;
  std::printf(
      "nodes=%d calls=%d failed=%d seconds=%.3f calls_per_s=%.0f first_byte_p50_us=%lld "
      "first_byte_p90_us=%lld first_byte_p99_us=%lld\n",
      o.nodes, ended, failed, seconds, ended / seconds,
      static_cast<long long>(Percentile(firstBytes, 50)),
      static_cast<long long>(Percentile(firstBytes, 90)),
      static_cast<long long>(Percentile(firstBytes, 99)));
  return 0;
}
