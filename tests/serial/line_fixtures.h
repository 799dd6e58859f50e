// Real descriptors for the line tests: pseudo-terminals, pipes, socket pairs, loopback TCP,
// and reads bounded by poll timeouts.
#pragma once

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "tamarack/platform/real_clock.h"
#include "tamarack/platform/serial/serial_line.h"

namespace tamarack::testing {

inline constexpr int kPatienceMs = 5000;  // far beyond what any of these reads needs

// An owned descriptor.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& o) noexcept : fd_(o.Release()) {}
  Fd& operator=(Fd&& o) noexcept {
    Reset(o.Release());
    return *this;
  }
  ~Fd() { Reset(); }
  int get() const { return fd_; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// A pseudo-terminal left cooked with echo on, as a BBS often hands it over.
struct Pty {
  Fd master, slave;
  std::string name;
  Pty() {
    int m = -1, s = -1;
    char path[128] = {};
    if (openpty(&m, &s, path, nullptr, nullptr) != 0) return;
    master.Reset(m);
    slave.Reset(s);
    name = path;
    termios t{};
    tcgetattr(s, &t);
    t.c_lflag |= ECHO | ICANON | ISIG;
    t.c_oflag |= OPOST | ONLCR;
    t.c_iflag |= ICRNL;
    tcsetattr(s, TCSANOW, &t);
  }
};

struct Pair {
  Fd a, b;
};

inline Pair SocketPair() {
  int sv[2] = {-1, -1};
  socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv);
  return Pair{Fd(sv[0]), Fd(sv[1])};
}

// A pipe: a = read end, b = write end.
inline Pair Pipe() {
  int p[2] = {-1, -1};
  if (pipe2(p, O_CLOEXEC) != 0) return {};
  return Pair{Fd(p[0]), Fd(p[1])};
}

// A connected loopback TCP pair: a = the door's side, b = the caller's.
inline Pair LoopbackTcp() {
  Fd listener(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (bind(listener.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      listen(listener.get(), 1) != 0 ||
      getsockname(listener.get(), reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    return {};
  }
  Fd caller(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (connect(caller.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return {};
  Fd door(accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC));
  return Pair{std::move(door), std::move(caller)};
}

// Writes what it can; a peer that has gone ends it (never with SIGPIPE).
inline void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == ENOTSOCK) n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Reads until `count` bytes came, the peer closed, or nothing came for `patienceMs`.
inline std::string ReadSome(int fd, std::size_t count, int patienceMs = kPatienceMs) {
  std::string out;
  while (out.size() < count) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, patienceMs) <= 0) break;
    char buf[65536];
    const ssize_t n = read(fd, buf, std::min(sizeof buf, count - out.size()));
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

// Whatever is readable now or within `patienceMs` (for "nothing came back" checks).
inline std::string ReadPending(int fd, int patienceMs) {
  return ReadSome(fd, 1 << 20, patienceMs);
}

// Waits on the line with the real clock until it has a byte (or the loss) to report.
inline bool WaitForLine(platform::SerialLine& line, int ms = kPatienceMs) {
  platform::RealClock clock;
  platform::Waitable* wake[] = {&line};
  return clock.Wait(ms, wake);
}

// Every byte the line has received, waiting for `count` of them.
inline std::string ReadLine(platform::SerialLine& line, std::size_t count) {
  std::string out;
  while (out.size() < count) {
    const int c = line.ReadChar();
    if (c != 0) {
      out.push_back(static_cast<char>(c));
      continue;
    }
    if (!WaitForLine(line) || line.CarrierLost()) {
      while (const int rest = line.ReadChar()) out.push_back(static_cast<char>(rest));
      break;
    }
  }
  return out;
}

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
         std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

inline termios SettingsOf(int fd) {
  termios t{};
  tcgetattr(fd, &t);
  return t;
}

}  // namespace tamarack::testing
