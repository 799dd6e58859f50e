// Connecting to the board's listener: which hosts count as this machine, the connect and its
// bounded wait, and the line over the connection (raw and telnet).
#include "platform/serial/connect_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/un.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/serial/line_factory.h"
#include "tamarack/platform/fake/fake_system.h"
#include "tests/serial/line_fixtures.h"

namespace {

using tamarack::platform::ConnectTarget;
using tamarack::platform::ConnectTo;
using tamarack::platform::HostClass;
using tamarack::testing::Fd;

std::int64_t MsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
      .count();
}

// A listener playing the board: TCP on 127.0.0.1 (an ephemeral port) or a unix-domain socket.
struct Listener {
  static Listener Tcp(int backlog = 4) {
    Listener l;
    l.fd.Reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(l.fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(l.fd.get(), backlog) == 0 &&
        getsockname(l.fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      l.port = ntohs(addr.sin_port);
    }
    return l;
  }
  // On ::1 alone (no IPv4), as a board on an IPv6-only host listens; port 0 when ::1 is not
  // there.
  static Listener Tcp6() {
    Listener l;
    l.fd.Reset(socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int only = 1;
    sockaddr_in6 addr{};
    addr.sin6_family = AF_INET6;
    addr.sin6_addr = in6addr_loopback;
    socklen_t len = sizeof addr;
    if (setsockopt(l.fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only) == 0 &&
        bind(l.fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(l.fd.get(), 4) == 0 &&
        getsockname(l.fd.get(), reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      l.port = ntohs(addr.sin6_port);
    }
    return l;
  }
  static Listener Unix(const std::string& path) {
    Listener l;
    l.fd.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(l.fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(l.fd.get(), 4) == 0) {
      l.path = path;
    }
    return l;
  }
  // The connection that came in, within the tests' patience.
  Fd Accept() const {
    pollfd p{fd.get(), POLLIN, 0};
    if (poll(&p, 1, tamarack::testing::kPatienceMs) <= 0) return Fd();
    return Fd(accept4(fd.get(), nullptr, nullptr, SOCK_CLOEXEC));
  }
  Fd fd;
  int port = 0;
  std::string path;
};

// A directory of its own for unix-domain sockets, removed afterwards.
struct SocketDir {
  SocketDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tamarack-XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~SocketDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::filesystem::path operator/(const char* name) const { return path / name; }
  std::filesystem::path path;
};

// A port nothing listens on: bound a moment ago, then let go.
int DeadPort() {
  return Listener::Tcp().port;
}

ConnectTarget Tcp(const std::string& host, int port) {
  return ConnectTarget{false, host, port, {}};
}

TEST(ConnectLine, WhichHostsAreThisMachine) {
  const struct {
    const char* host;
    HostClass kind;
  } cases[] = {
      {"127.0.0.1", HostClass::kLoopbackAddress},
      {"127.1.2.3", HostClass::kLoopbackAddress},
      {"127.255.255.255", HostClass::kLoopbackAddress},
      {"::1", HostClass::kLoopbackAddress},
      {"0:0:0:0:0:0:0:1", HostClass::kLoopbackAddress},
      {"::ffff:127.0.0.1", HostClass::kLoopbackAddress},
      {"localhost", HostClass::kLocalhostName},
      {"LocalHost", HostClass::kLocalhostName},
      {"128.0.0.1", HostClass::kOther},
      {"126.255.255.255", HostClass::kOther},
      {"10.0.0.1", HostClass::kOther},
      {"192.168.1.10", HostClass::kOther},
      {"0.0.0.0", HostClass::kOther},
      {"::", HostClass::kOther},
      {"::2", HostClass::kOther},
      {"fe80::1", HostClass::kOther},
      {"::ffff:10.0.0.1", HostClass::kOther},
      {"localhost.example.org", HostClass::kOther},
      {"bbs.example.org", HostClass::kOther},
      {"127.1", HostClass::kOther},  // not a dotted quad: a name, so looked up only if allowed
      {"", HostClass::kOther},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamarack::platform::ClassifyHost(c.host), c.kind) << c.host;
  }
  sockaddr_un unixAddress{};
  unixAddress.sun_family = AF_UNIX;
  EXPECT_FALSE(tamarack::platform::IsLoopback(reinterpret_cast<sockaddr*>(&unixAddress)));
}

TEST(ConnectLine, ConnectsToALoopbackListener) {
  const Listener board = Listener::Tcp();
  ASSERT_GT(board.port, 0);
  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    const auto c = ConnectTo(Tcp(host, board.port), false, 5000);
    ASSERT_GE(c.fd, 0) << c.problem;
    const Fd door(c.fd);
    EXPECT_NE(fcntl(door.get(), F_GETFD) & FD_CLOEXEC, 0) << "never inherited by a shell";
    const Fd accepted = board.Accept();
    tamarack::testing::WriteAll(door.get(), "hello");
    EXPECT_EQ(tamarack::testing::ReadSome(accepted.get(), 5), "hello");
  }
}

TEST(ConnectLine, LocalhostReachesABoardListeningOnIpv6Alone) {
  // localhost is 127.0.0.1 and then ::1, asked of no name service.
  const Listener board = Listener::Tcp6();
  if (board.port == 0) GTEST_SKIP() << "no ::1 here";
  for (const char* host : {"localhost", "::1"}) {
    SCOPED_TRACE(host);
    const auto c = ConnectTo(Tcp(host, board.port), false, 5000);
    ASSERT_GE(c.fd, 0) << c.problem;
    const Fd door(c.fd);
    const Fd accepted = board.Accept();
    tamarack::testing::WriteAll(door.get(), "hi");
    EXPECT_EQ(tamarack::testing::ReadSome(accepted.get(), 2), "hi");
  }
}

// Every refusal is quick and says why, in words for the sysop.
TEST(ConnectLine, RefusalsSayWhy) {
  SocketDir dir;
  const std::string longPath = "/" + std::string(120, 'x');
  const struct {
    ConnectTarget target;
    bool allowRemote;
    const char* problem;  // how the message starts
  } cases[] = {
      {Tcp("10.1.2.3", 23), false,
       "10.1.2.3 is not this machine; only 127.0.0.0/8, ::1 and localhost are connected to "
       "unless TAMARACK_ALLOW_REMOTE=1"},
      {Tcp("bbs.example.org", 23), false, "bbs.example.org is not this machine"},
      {Tcp("0.0.0.0", 23), false, "0.0.0.0 is not this machine"},
      {Tcp("127.0.0.1", DeadPort()), false, "cannot connect: Connection refused"},
      {Tcp("127.0.0.1", DeadPort()), true, "cannot connect: Connection refused"},
      {ConnectTarget{true, {}, 0, (dir / "none.sock").string()}, false,
       "cannot connect: No such file or directory"},
      {ConnectTarget{true, {}, 0, longPath}, false, "the socket path is longer than 107 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target.unixSocket ? c.target.path : c.target.host);
    const auto start = std::chrono::steady_clock::now();
    const auto result = ConnectTo(c.target, c.allowRemote, 5000);
    EXPECT_EQ(result.fd, -1);
    EXPECT_EQ(result.problem.rfind(c.problem, 0), 0u) << result.problem;
    EXPECT_LT(MsSince(start), 1000);
  }
}

// With TAMARACK_ALLOW_REMOTE=1 a host that is not loopback is connected to: 0.0.0.0 reaches this
// machine on Linux, so a loopback listener stands in for a remote one.
TEST(ConnectLine, AllowRemoteConnectsElsewhere) {
  const Listener board = Listener::Tcp();
  ASSERT_GT(board.port, 0);
  const auto c = ConnectTo(Tcp("0.0.0.0", board.port), true, 5000);
  ASSERT_GE(c.fd, 0) << c.problem;
  close(c.fd);
}

// A listener that never takes the connection: its backlog is full, so the handshake is never
// answered. The wait ends at the timeout.
TEST(ConnectLine, AListenerThatDoesNotAcceptTimesOut) {
  const Listener board = Listener::Tcp(0);
  ASSERT_GT(board.port, 0);
  std::vector<Fd> queued;
  for (int i = 0; i < 8; ++i) {
    const auto c = ConnectTo(Tcp("127.0.0.1", board.port), false, 200);
    if (c.fd < 0) break;
    queued.emplace_back(c.fd);
  }
  ASSERT_LT(queued.size(), 8u) << "the backlog never filled";
  const auto start = std::chrono::steady_clock::now();
  const auto result = ConnectTo(Tcp("127.0.0.1", board.port), false, 300);
  EXPECT_EQ(result.fd, -1);
  EXPECT_EQ(result.problem, "cannot connect: no answer within 300 ms");
  EXPECT_GE(MsSince(start), 290);
  EXPECT_LT(MsSince(start), 3000);
}

// The line through the factory: TCP raw, TCP telnet and unix, each carrying bytes both ways.
TEST(ConnectLine, TheLineCarriesTheCallerBothWays) {
  SocketDir dir;
  const Listener tcp = Listener::Tcp();
  const Listener unixBoard = Listener::Unix((dir / "node1.sock").string());
  ASSERT_GT(tcp.port, 0);
  ASSERT_FALSE(unixBoard.path.empty());
  const std::string port = std::to_string(tcp.port);
  const struct {
    std::string line;
    const Listener* board;
    bool telnet;
  } cases[] = {
      {"tcp:127.0.0.1:" + port, &tcp, false},
      {"tcp:[::ffff:127.0.0.1]:" + port, &tcp, false},
      {"telnet-tcp:localhost:" + port, &tcp, true},
      {"unix:" + unixBoard.path, &unixBoard, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    tamarack::platform::FakeSystem system;
    system.env["TAMARACK_LINE"] = c.line;
    auto line = tamarack::platform::MakeCallerLine(system);
    EXPECT_FALSE(line->AdoptHandle(0)) << "a named line keeps to it";
    EXPECT_EQ(tamarack::platform::CallerTerminalFd(system), -1);
    line->Open({});
    EXPECT_EQ(system.errors, "");
    const Fd caller = c.board->Accept();
    ASSERT_GE(caller.get(), 0);
    if (c.telnet) {
      EXPECT_EQ(tamarack::testing::ReadSome(caller.get(), 3), "\xFF\xFB\x01");  // IAC WILL ECHO
      tamarack::testing::ReadPending(caller.get(), 50);
      tamarack::testing::WriteAll(caller.get(), "ok\r\0");
    } else {
      tamarack::testing::WriteAll(caller.get(), "ok\r");
    }
    EXPECT_EQ(tamarack::testing::ReadLine(*line, 3), "ok\r");
    line->Transmit("hi\xFF");
    const std::string expected = c.telnet ? "hi\xFF\xFF" : "hi\xFF";
    EXPECT_EQ(tamarack::testing::ReadSome(caller.get(), expected.size()), expected);
    // The connection outlives a close and reopen of the line; the door lets go of it at the end.
    line->Close();
    line->Open({});
    line->Transmit("again");
    EXPECT_EQ(tamarack::testing::ReadSome(caller.get(), 5), "again");
    line->Close();
    line.reset();
    EXPECT_EQ(tamarack::testing::ReadPending(caller.get(), tamarack::testing::kPatienceMs), "")
        << "closed at the end";
  }
}

// A board that hangs up: the carrier is lost.
TEST(ConnectLine, TheBoardClosingIsALostCarrier) {
  const Listener board = Listener::Tcp();
  tamarack::platform::FakeSystem system;
  system.env["TAMARACK_LINE"] = "tcp:127.0.0.1:" + std::to_string(board.port);
  auto line = tamarack::platform::MakeCallerLine(system);
  line->Open({});
  Fd caller = board.Accept();
  ASSERT_GE(caller.get(), 0);
  caller.Reset();
  EXPECT_TRUE(tamarack::testing::WaitForLine(*line));
  EXPECT_TRUE(line->CarrierLost());
  EXPECT_TRUE(line->Event().Pending());
  line->Close();
}

}  // namespace
