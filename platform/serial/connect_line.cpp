// Connecting to the board's listener, with a bounded wait, and the line over the connection.
#include "platform/serial/connect_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/signals.h"

namespace tamarack::platform {
namespace {

// A unix-domain listener whose backlog is full is tried again this often.
constexpr int kUnixRetryMs = 50;

std::int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string Seconds(std::int64_t ms) {
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " seconds" : std::to_string(ms) + " ms";
}

std::string NoAnswer(std::int64_t timeoutMs) {
  return "cannot connect: no answer within " + Seconds(timeoutMs);
}

std::string SystemError(int error) {
  return std::string("cannot connect: ") + std::strerror(error);
}

// Waits until `fd` is writable (the connect has finished: 0, or its error) or the deadline
// passes (ETIMEDOUT) or a SIGHUP or SIGTERM comes (EINTR).
int AwaitConnect(int fd, std::int64_t deadline) {
  for (;;) {
    if (signals::HangupRequested()) return EINTR;
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) return ETIMEDOUT;
    pollfd fds[2] = {{fd, POLLOUT, 0}, {signals::WakeFd(), POLLIN, 0}};
    const int n = poll(fds, 2, static_cast<int>(left));
    if (n < 0 && errno != EINTR) return errno;
    if (n <= 0 || fds[0].revents == 0) continue;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
    return error;
  }
}

// One connect attempt: the socket, or -1 with `error` set (ETIMEDOUT, EINTR for a signal).
int ConnectOnce(const sockaddr* address, socklen_t size, std::int64_t deadline, int& error) {
  const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    error = errno;
    return -1;
  }
  for (;;) {
    error = connect(fd, address, size) == 0 ? 0 : errno;
    // A unix-domain listener with a full backlog refuses at once: try again until the deadline.
    if (error != EAGAIN || address->sa_family != AF_UNIX) break;
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      error = ETIMEDOUT;
      break;
    }
    pollfd wake{signals::WakeFd(), POLLIN, 0};
    poll(&wake, 1, static_cast<int>(left < kUnixRetryMs ? left : kUnixRetryMs));
    if (signals::HangupRequested()) {
      error = EINTR;
      break;
    }
  }
  // Interrupted, a non-blocking connect goes on by itself.
  if (error == EINPROGRESS || error == EINTR) error = AwaitConnect(fd, deadline);
  if (error != 0) {
    close(fd);
    return -1;
  }
  if (address->sa_family != AF_UNIX) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // keys echo at once
  }
  return fd;
}

Connection Failed(int error, std::int64_t timeoutMs) {
  if (error == ETIMEDOUT) return {-1, NoAnswer(timeoutMs)};
  if (error == EINTR) return {-1, "cannot connect: the door was told to end while connecting"};
  return {-1, SystemError(error)};
}

Connection ConnectUnix(const std::string& path, std::int64_t deadline, std::int64_t timeoutMs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) {
    return {-1, "the socket path is longer than " + std::to_string(sizeof address.sun_path - 1) +
                    " bytes"};
  }
  std::memcpy(address.sun_path, path.data(), path.size());
  int error = 0;
  const int fd =
      ConnectOnce(reinterpret_cast<const sockaddr*>(&address), sizeof address, deadline, error);
  return fd >= 0 ? Connection{fd, {}} : Failed(error, timeoutMs);
}

const char* const kOnlyLoopback =
    " is not this machine; only 127.0.0.0/8, ::1 and localhost are connected to unless "
    "TAMARACK_ALLOW_REMOTE=1";

// One address to connect to.
struct Address {
  sockaddr_storage storage{};
  socklen_t size = 0;
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&storage); }
};

// The longest answer a lookup gives: addresses past it are not tried.
constexpr std::size_t kLookupCap = 64 * 1024;

// The child's side of a lookup: getaddrinfo's answer on `fd`, as 'A' and each address (its
// size in one byte, then its bytes), or 'E' and the reason. The door's handlers are not the
// child's: a signal sent to it ends it. The door has no other threads, so any call is safe.
[[noreturn]] void LookUpInChild(const std::string& host, int port, int fd) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) sigaction(sig, &dfl, nullptr);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int status = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  std::string answer;
  if (status != 0 || found == nullptr) {
    answer = "E";
    answer += status == EAI_SYSTEM ? std::strerror(errno)
              : status != 0        ? gai_strerror(status)
                                   : "no address";
  } else {
    answer = "A";
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
      if (a->ai_addrlen > sizeof(sockaddr_storage) || a->ai_addrlen > 255) continue;
      if (answer.size() + 1 + a->ai_addrlen > kLookupCap) break;
      answer += static_cast<char>(a->ai_addrlen);
      answer.append(reinterpret_cast<const char*>(a->ai_addr), a->ai_addrlen);
    }
  }
  for (std::size_t done = 0; done < answer.size();) {
    const ssize_t n = write(fd, answer.data() + done, answer.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  _exit(0);
}

// A name looked up within the deadline, ended by SIGHUP or SIGTERM: the answer as
// LookUpInChild gives it, or "" with the reason in `problem`. The lookup runs in a child
// process, killed when the wait ends first, because nothing else bounds it: glibc's resolver
// waits out each name server's timeout and attempts (5 seconds twice by default, for the IPv4
// and IPv6 answers) and resumes its waits after a signal; the static door has no resolver of
// its own nor the threads getaddrinfo_a runs on, and a child costs one fork, for remote
// names only.
std::string LookUp(const std::string& host, int port, std::int64_t deadline, std::int64_t timeoutMs,
                   std::string& problem) {
  const std::string failed = "cannot find the host " + host + ": ";
  int fds[2] = {-1, -1};
  if (pipe2(fds, O_CLOEXEC) != 0) {
    problem = failed + std::strerror(errno);
    return {};
  }
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    LookUpInChild(host, port, fds[1]);
  }
  const int forkError = errno;
  close(fds[1]);
  std::string answer;
  bool ended = false;  // the child closed its end: the answer is whole
  while (child > 0 && !ended) {
    if (signals::HangupRequested()) {
      problem = failed + "the door was told to end while looking it up";
      break;
    }
    const std::int64_t left = deadline - MonotonicMs();
    if (left <= 0) {
      problem = failed + "no answer within " + Seconds(timeoutMs);
      break;
    }
    pollfd p[2] = {{fds[0], POLLIN, 0}, {signals::WakeFd(), POLLIN, 0}};
    if (poll(p, 2, static_cast<int>(left)) < 0 && errno != EINTR) {
      problem = failed + std::strerror(errno);
      break;
    }
    if (p[0].revents == 0) continue;
    char buf[4096];
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n > 0 && answer.size() < kLookupCap) answer.append(buf, static_cast<std::size_t>(n));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) ended = true;
  }
  close(fds[0]);
  if (child < 0) {
    problem = failed + std::strerror(forkError);
    return {};
  }
  if (!ended) kill(child, SIGKILL);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  if (!ended) return {};
  if (answer.empty()) {
    problem = failed + "the lookup failed";
  } else if (answer[0] == 'E') {
    problem = failed + answer.substr(1);
    answer.clear();
  }
  return answer;
}

// The addresses of a TCP host, in the order tried, or the reason there are none. A numeric
// address is taken as written and localhost is the loopback addresses (RFC 6761), with no
// lookup: getaddrinfo goes through NSS (/etc/nsswitch.conf), whose modules a statically linked
// door can only load from the glibc it was built with (the linker warns of it), so the
// connect-back lines boards use never depend on them. Only other names, which
// TAMARACK_ALLOW_REMOTE=1 allows, are looked up, within what is left of the connect's limit.
std::string Addresses(const std::string& host, int port, std::int64_t deadline,
                      std::int64_t timeoutMs, std::vector<Address>& out) {
  const auto add4 = [&](const in_addr& a) {
    Address& x = out.emplace_back();
    auto* v4 = reinterpret_cast<sockaddr_in*>(&x.storage);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(static_cast<std::uint16_t>(port));
    v4->sin_addr = a;
    x.size = sizeof *v4;
  };
  const auto add6 = [&](const in6_addr& a) {
    Address& x = out.emplace_back();
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&x.storage);
    v6->sin6_family = AF_INET6;
    v6->sin6_port = htons(static_cast<std::uint16_t>(port));
    v6->sin6_addr = a;
    x.size = sizeof *v6;
  };
  in_addr v4{};
  in6_addr v6{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
    add4(v4);
  } else if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) {
    add6(v6);
  } else if (ClassifyHost(host) == HostClass::kLocalhostName) {
    // IPv4 first: boards listen there far more often; a refusal on loopback costs nothing.
    v4.s_addr = htonl(INADDR_LOOPBACK);
    add4(v4);
    add6(in6addr_loopback);
  } else {
    std::string problem;
    const std::string answer = LookUp(host, port, deadline, timeoutMs, problem);
    if (!problem.empty()) return problem;
    for (std::size_t i = 1; i < answer.size();) {
      const auto size = static_cast<unsigned char>(answer[i]);
      if (size > sizeof(sockaddr_storage) || i + 1 + size > answer.size()) break;
      Address& x = out.emplace_back();
      std::memcpy(&x.storage, answer.data() + i + 1, size);
      x.size = size;
      i += 1 + size;
    }
    if (out.empty()) return "cannot find the host " + host + ": no address";
  }
  return {};
}

}  // namespace

HostClass ClassifyHost(std::string_view host) {
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr = v4;
    return IsLoopback(reinterpret_cast<const sockaddr*>(&a)) ? HostClass::kLoopbackAddress
                                                             : HostClass::kOther;
  }
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) {
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = v6;
    return IsLoopback(reinterpret_cast<const sockaddr*>(&a)) ? HostClass::kLoopbackAddress
                                                             : HostClass::kOther;
  }
  return Lower(host) == "localhost" ? HostClass::kLocalhostName : HostClass::kOther;
}

bool IsLoopback(const sockaddr* address) {
  if (address->sa_family == AF_INET) {
    const auto* a = reinterpret_cast<const sockaddr_in*>(address);
    return (ntohl(a->sin_addr.s_addr) >> 24) == 127;
  }
  if (address->sa_family == AF_INET6) {
    const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
    return IN6_IS_ADDR_LOOPBACK(&a) || (IN6_IS_ADDR_V4MAPPED(&a) && a.s6_addr[12] == 127);
  }
  return false;
}

Connection ConnectTo(const ConnectTarget& target, bool allowRemote, std::int64_t timeoutMs) {
  const std::int64_t deadline = MonotonicMs() + timeoutMs;
  if (target.unixSocket) return ConnectUnix(target.path, deadline, timeoutMs);
  const HostClass host = ClassifyHost(target.host);
  if (!allowRemote && host == HostClass::kOther) return {-1, target.host + kOnlyLoopback};

  std::vector<Address> addresses;
  if (std::string problem = Addresses(target.host, target.port, deadline, timeoutMs, addresses);
      !problem.empty()) {
    return {-1, problem};
  }
  int error = ECONNREFUSED;
  for (const Address& a : addresses) {
    int tried = 0;
    const int fd = ConnectOnce(a.Get(), a.size, deadline, tried);
    if (fd >= 0) return {fd, {}};
    // A machine without IPv6 refuses ::1 as a family; the IPv4 answer says more.
    if (tried != EAFNOSUPPORT || &a == &addresses.front()) error = tried;
    if (error == ETIMEDOUT || error == EINTR) break;
  }
  return Failed(error, timeoutMs);
}

ConnectLine::ConnectLine(System& system, ConnectTarget target, bool telnet, bool allowRemote,
                         std::string name)
    : DescriptorLine(system),
      target_(std::move(target)),
      telnet_(telnet),
      allowRemote_(allowRemote),
      name_(std::move(name)) {}

ConnectLine::~ConnectLine() {
  Close();
  if (fd_ >= 0) close(fd_);
}

std::string ConnectLine::Attach(const LineSettings&, LineEnd& in, LineEnd& out) {
  if (fd_ < 0 && failure_.empty()) {
    const Connection c = ConnectTo(target_, allowRemote_, kConnectTimeoutMs);
    fd_ = c.fd;
    if (fd_ < 0) failure_ = name_ + ": " + c.problem;
  }
  if (fd_ < 0) return failure_;
  if (!DescribeEnd(fd_, in)) return name_ + ": the connection is gone";
  out = in;
  return {};
}

void ConnectLine::Decode(std::string_view wire, std::string& data, std::string& replies) {
  if (!telnet_) {
    DescriptorLine::Decode(wire, data, replies);
    return;
  }
  core_.Receive(wire, data);
  replies += core_.TakeReplies();
}

void ConnectLine::Encode(std::string_view data, std::string& wire) {
  if (!telnet_) {
    DescriptorLine::Encode(data, wire);
    return;
  }
  core_.Send(data, wire);
}

std::string ConnectLine::Greeting() {
  if (!telnet_) return {};
  core_.Start();
  return core_.TakeReplies();
}

}  // namespace tamarack::platform
