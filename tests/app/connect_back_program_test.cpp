// The built door connecting back to the board, as WWIV's socket modes and ENiGMA's io: socket
// run it: a listener on loopback TCP or a unix-domain socket plays the board, the line named
// by --line= on the command line or by TAMARACK_LINE; and the endings when it cannot connect.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <utime.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorLaunch;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using tamarack::testing::PtyMaster;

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

}  // namespace
