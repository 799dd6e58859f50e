// The built door connecting back to the board, as WWIV's socket modes and ENiGMA's io: socket
// run it: a listener on loopback TCP or a unix-domain socket plays the board, the line named
// by --line= on the command line or by TAMARACK_LINE; the endings when it cannot connect; what
// the board forwards before the first screen; a remote name whose lookup never ends.
#include <gtest/gtest.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <utime.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::PtyMaster;
using tamarack::testing::TempDir;

// The board's side: a listener on 127.0.0.1 (an ephemeral port) or on a unix-domain socket.
class Board {
 public:
  static Board Tcp() {
    Board b;
    b.fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (bind(b.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(b.fd_, 4) == 0 &&
        getsockname(b.fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
      b.port_ = ntohs(addr.sin_port);
    }
    return b;
  }
  static Board Unix(const std::string& path) {
    Board b;
    b.fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    if (bind(b.fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        listen(b.fd_, 4) == 0) {
      b.path_ = path;
    }
    return b;
  }
  Board(Board&& o) noexcept : fd_(std::exchange(o.fd_, -1)), port_(o.port_), path_(o.path_) {}
  ~Board() {
    if (fd_ >= 0) close(fd_);
  }
  bool Ok() const { return port_ > 0 || !path_.empty(); }
  int Port() const { return port_; }
  // The door's connection, within `ms`; a closed descriptor (-1) when none came.
  int Accept(int ms = 10000) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  Board() = default;
  int fd_ = -1;
  int port_ = 0;
  std::string path_;
};

// A port nothing listens on: bound a moment ago, then let go.
int DeadPort() {
  return Board::Tcp().Port();
}

// DOOR.SYS dated long ago, so that a write-back shows in its time.
void AgeDropFile(const Installation& inst) {
  const std::string path = (inst.dir / "DOOR.SYS").string();
  utimbuf old{946684800, 946684800};  // 2000-01-01
  utime(path.c_str(), &old);
}

bool DropFileRewritten(const Installation& inst) {
  struct stat st {};
  return stat((inst.dir / "DOOR.SYS").string().c_str(), &st) == 0 && st.st_mtime > 946684800;
}

class ConnectBackProgram : public ::testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }  // writing to a door that has ended
};

// The caller on the door's own connection: the screen there, Enter there, nothing on the
// terminal the board started the door in, the drop file written back.
TEST_F(ConnectBackProgram, TheScreenGoesOverTheConnectionTheDoorMakes) {
  Installation inst;
  const std::string socketPath = (inst.dir / "node1.sock").string();
  const struct {
    const char* name;
    bool unixSocket;
    std::string (*word)(const Board&, const std::string&);  // the --line word, "" for none
    std::string (*env)(const Board&, const std::string&);   // TAMARACK_LINE, "" for unset
    bool telnet;
  } cases[] = {
      {"--line=tcp: first on the command line", false,
       [](const Board& b, const std::string&) {
         return "--line=tcp:127.0.0.1:" + std::to_string(b.Port());
       },
       [](const Board&, const std::string&) { return std::string(); }, false},
      {"TAMARACK_LINE=unix:", true, [](const Board&, const std::string&) { return std::string(); },
       [](const Board&, const std::string& path) { return "unix:" + path; }, false},
      {"TAMARACK_LINE wins over --line", true,
       [](const Board&, const std::string&) {
         return "--line=tcp:127.0.0.1:" + std::to_string(DeadPort());
       },
       [](const Board&, const std::string& path) { return "unix:" + path; }, false},
      {"--line=telnet-tcp: after the configuration", false,
       [](const Board& b, const std::string&) {
         return "--line=telnet-tcp:localhost:" + std::to_string(b.Port());
       },
       [](const Board&, const std::string&) { return std::string(); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(socketPath);
    const Board board = c.unixSocket ? Board::Unix(socketPath) : Board::Tcp();
    ASSERT_TRUE(board.Ok());
    DoorLaunch launch;
    const std::string word = c.word(board, socketPath);
    const std::string config = (inst.dir / "MARIGOLD.CFG").string();
    launch.args =
        c.telnet ? std::vector<std::string>{config, word} : std::vector<std::string>{word, config};
    if (word.empty()) launch.args = {config};
    if (const std::string env = c.env(board, socketPath); !env.empty()) {
      launch.env.emplace_back("TAMARACK_LINE", env);
    }
    launch.captureStderr = true;
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    PtyMaster caller(board.Accept());
    ASSERT_GE(caller.Fd(), 0) << "the door did not connect";
    ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
    EXPECT_NE(caller.Output().find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
    if (c.telnet) {
      EXPECT_EQ(caller.Output().rfind("\xFF\xFB\x01", 0), 0u) << "IAC WILL ECHO first";
    } else {
      EXPECT_EQ(caller.Output().find('\xFF'), std::string::npos) << "no telnet on a raw line";
    }
    AgeDropFile(inst);
    ASSERT_TRUE(caller.Send(c.telnet ? std::string("\r\0", 2) : std::string("\r")));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_TRUE(DropFileRewritten(inst));
    EXPECT_EQ(door.Output().find("ENTER"), std::string::npos) << "nothing on the board's terminal";
    EXPECT_EQ(door.Stderr(), "");
  }
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",4\r\n");
}

// A line the door cannot connect: one line on standard error, then the lost-carrier ending
// (exit 0, the drop file written back), quickly.
TEST_F(ConnectBackProgram, NoConnectionIsOneLineAndALostCarrier) {
  Installation inst;
  const std::string dead = "tcp:127.0.0.1:" + std::to_string(DeadPort());
  const struct {
    std::string word;
    std::string env;      // TAMARACK_LINE
    std::string message;  // how standard error starts
  } cases[] = {
      {"--line=tcp:10.1.2.3:2323", "",
       "Tamarack: the caller's line: --line=tcp:10.1.2.3:2323: 10.1.2.3 is not this machine; "
       "only 127.0.0.0/8, ::1 and localhost are connected to unless TAMARACK_ALLOW_REMOTE=1\n"},
      {"--line=" + dead, "",
       "Tamarack: the caller's line: --line=" + dead + ": cannot connect: Connection refused\n"},
      {"", "unix:" + (inst.dir / "none.sock").string(),
       "Tamarack: the caller's line: TAMARACK_LINE=unix:" + (inst.dir / "none.sock").string() +
           ": cannot connect: No such file or directory\n"},
      {"--line=bogus", "", "Tamarack: the caller's line: --line=bogus is not understood; use "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word + c.env);
    AgeDropFile(inst);
    DoorLaunch launch;
    launch.args = {(inst.dir / "MARIGOLD.CFG").string()};
    if (!c.word.empty()) launch.args.push_back(c.word);
    if (!c.env.empty()) launch.env.emplace_back("TAMARACK_LINE", c.env);
    launch.captureStderr = true;
    const auto start = std::chrono::steady_clock::now();
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(6000), 0);
    EXPECT_LT(tamarack::testing::MsSince(start), 6000);
    const std::string errors = door.Stderr();
    EXPECT_EQ(errors.rfind(c.message, 0), 0u) << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_TRUE(DropFileRewritten(inst));
  }
}

// Until the peer's side has taken every byte sent on `fd` (acknowledged them), within `ms`.
bool Delivered(int fd, int ms = 5000) {
  const auto start = std::chrono::steady_clock::now();
  for (int unsent = 1; tamarack::testing::MsSince(start) < ms; poll(nullptr, 0, 5)) {
    if (ioctl(fd, SIOCOUTQ, &unsent) != 0) return false;
    if (unsent == 0) return true;
  }
  return false;
}

// WWIV's socket modes: the Enter typed after the menu choice reaches the door's connection
// right after it connects, before the door has shown anything. It answers nothing (telnet
// commands among it are still answered); the caller's Enter after the screen does.
TEST_F(ConnectBackProgram, WhatTheBoardForwardsBeforeTheFirstScreenAnswersNothing) {
  for (const bool telnet : {false, true}) {
    SCOPED_TRACE(telnet ? "telnet-tcp" : "tcp");
    Installation inst;
    const Board board = Board::Tcp();
    ASSERT_TRUE(board.Ok());
    // Another node holds the tally: the door is connected but cannot get to its screen.
    const int tally = open((inst.dir / "MARI!.USR").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_EQ(flock(tally, LOCK_EX), 0);
    DoorLaunch launch;
    launch.args = {(inst.dir / "MARIGOLD.CFG").string(),
                   std::string(telnet ? "--line=telnet-tcp:127.0.0.1:" : "--line=tcp:127.0.0.1:") +
                       std::to_string(board.Port())};
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    PtyMaster caller(board.Accept());
    ASSERT_GE(caller.Fd(), 0) << "the door did not connect";
    const std::string forwarded = telnet ? std::string("\r\0\xFF\xFD\x18", 5) : "\r";
    ASSERT_TRUE(caller.Send(forwarded));
    ASSERT_TRUE(Delivered(caller.Fd()));
    close(tally);  // the lock goes with it
    ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
    if (telnet) {
      EXPECT_NE(caller.Output().find("\xFF\xFC\x18"), std::string::npos) << "telnet answered";
    }
    EXPECT_EQ(door.Wait(300), -1) << "the forwarded Enter answered the prompt";
    ASSERT_TRUE(caller.Send(telnet ? std::string("\r\0", 2) : std::string("\r")));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
  }
}

void WriteText(int fd, const std::string& text) {
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

// A network of the test's own (user, mount and network namespaces): loopback up, and a
// resolv.conf, nsswitch.conf and hosts of its own over the system's, bound in a private mount
// namespace: board.example.org is 127.0.0.1, any other name is asked of 127.0.0.1:53. `body`
// runs there in a child; what it returns (a report of what failed, empty when all held) comes
// back. Nothing when the namespaces cannot be had (`why` says so).
std::optional<std::string> InPrivateNetwork(const TempDir& dir, std::string& why,
                                            const std::function<std::string()>& body) {
  dir.Write("resolv.conf", "nameserver 127.0.0.1\n");
  dir.Write("nsswitch.conf", "hosts: files dns\n");
  dir.Write("hosts", "127.0.0.1 localhost\n127.0.0.1 board.example.org\n");
  int report[2] = {-1, -1};
  if (pipe2(report, O_CLOEXEC) != 0) return std::nullopt;
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  const pid_t child = fork();
  if (child == 0) {
    close(report[0]);
    const auto fail = [&](const char* what) {
      const std::string text = std::string(what) + ": " + std::strerror(errno);
      WriteText(report[1], text);
      _exit(77);
    };
    const int flags = CLONE_NEWNS | CLONE_NEWNET | (uid == 0 ? 0 : CLONE_NEWUSER);
    if (unshare(flags) != 0) fail("unshare");
    if (uid != 0) {
      const auto write = [](const char* path, const std::string& text) {
        const int fd = open(path, O_WRONLY | O_CLOEXEC);
        const bool ok =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        if (fd >= 0) close(fd);
        return ok;
      };
      if (!write("/proc/self/setgroups", "deny") ||
          !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
        fail("the user namespace's maps");
      }
    }
    // Nothing bound here may reach the system's own mounts.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) fail("private mounts");
    for (const char* name : {"resolv.conf", "nsswitch.conf", "hosts"}) {
      const std::string target = std::string("/etc/") + name;
      if (mount((dir / name).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        fail(target.c_str());
      }
    }
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq lo{};
    std::strcpy(lo.ifr_name, "lo");
    lo.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    if (s < 0 || ioctl(s, SIOCSIFFLAGS, &lo) != 0) fail("loopback up");
    close(s);
    // Orphans of the door (a lookup it left running) come here, to be seen.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    std::string text;
    { text = body(); }
    WriteText(report[1], text);
    _exit(0);
  }
  close(report[1]);
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(report[0], buf, sizeof buf)) > 0;) {
    text.append(buf, static_cast<std::size_t>(n));
  }
  close(report[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
    why = text;
    return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return "the child ended with " + std::to_string(status);
  return text;
}

// A remote name whose name server never answers (a local UDP socket that reads and stays
// silent): the lookup has the connect's 5 seconds, not the resolver's 10; SIGTERM ends it at
// once; and no lookup is left running after the door. A name that is found is connected to.
TEST_F(ConnectBackProgram, ARemoteNameLookupIsBoundedAndEndsOnASignal) {
  TempDir scratch;
  std::string why;
  const std::optional<std::string> report = InPrivateNetwork(scratch, why, [] {
    std::string failed;
    const auto check = [&failed](bool ok, const std::string& what) {
      if (!ok) failed += what + "\n";
    };
    // The name server: reads every query and never answers.
    const int server = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(53);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(server, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      return std::string("cannot bind the name server: ") + std::strerror(errno);
    }
    const std::string word = "--line=tcp:bbs.example.org:23";
    const std::string told =
        "Tamarack: the caller's line: " + word + ": cannot find the host bbs.example.org: ";
    for (const bool signalled : {false, true}) {
      const std::string name = signalled ? "SIGTERM: " : "silence: ";
      Installation inst;
      DoorLaunch launch;
      launch.args = {(inst.dir / "MARIGOLD.CFG").string(), word};
      launch.env = {{"TAMARACK_ALLOW_REMOTE", "1"}};
      launch.captureStderr = true;
      const auto start = std::chrono::steady_clock::now();
      DoorOnPty door(inst.dir, launch);
      pollfd query{server, POLLIN, 0};
      check(poll(&query, 1, 5000) == 1, name + "no query reached the name server");
      std::int64_t ended = 0;
      if (signalled) {
        const auto sent = std::chrono::steady_clock::now();
        door.Signal(SIGTERM);
        check(door.Wait(2000) == 0, name + "the door did not end at once with 0");
        ended = tamarack::testing::MsSince(sent);
        check(ended < 1000, name + "ended " + std::to_string(ended) + " ms after the signal");
      } else {
        check(door.Wait(8000) == 0, name + "the door did not end with 0");
        ended = tamarack::testing::MsSince(start);
        check(ended >= 4500 && ended < 6500,
              name + "ended after " + std::to_string(ended) + " ms, not 5 s");
      }
      const std::string errors = door.Stderr();
      const std::string reason = signalled ? "the door was told to end while looking it up\n"
                                           : "no answer within 5 seconds\n";
      check(errors == told + reason, name + "standard error was: " + errors);
      check(waitpid(-1, nullptr, WNOHANG) < 0 && errno == ECHILD,
            name + "a lookup outlived the door");
      for (char buf[512]; recv(server, buf, sizeof buf, MSG_DONTWAIT) > 0;) {
      }
    }
    // A name that is found: the door connects to it, within the same limit.
    Installation inst;
    const Board board = Board::Tcp();
    DoorLaunch launch;
    launch.args = {(inst.dir / "MARIGOLD.CFG").string(),
                   "--line=tcp:board.example.org:" + std::to_string(board.Port())};
    launch.env = {{"TAMARACK_ALLOW_REMOTE", "1"}};
    DoorOnPty door(inst.dir, launch);
    PtyMaster caller(board.Accept());
    check(caller.WaitFor("ENTER"), "found: no screen over the connection: " + caller.Output());
    caller.Send("\r");
    check(door.Wait() == 0, "found: the door did not end with 0");
    close(server);
    return failed;
  });
  if (!report) GTEST_SKIP() << "no network of the test's own: " << why;
  EXPECT_EQ(*report, "");
}

}  // namespace
