// The built door's command line as boards and sysops write it: words a board adds after the
// configuration path, paths with blanks and with "local" in them, paths beside others of
// another letter case, and options the door does not know.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace tamarack::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kJoeOnScreen[] = "\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m";
constexpr char kAnnOnScreen[] = "\x1b[6;14f\x1b[1;37;40mAnn Caller\x1b[0m";

// The installation's DOOR.SYS with another caller in it.
std::string AnnsDropFile(const Installation& inst) {
  std::string text = inst.dir.Read("DOOR.SYS");
  text.replace(text.find("Joe Caller"), 10, "Ann Caller");
  return text;
}

// Every file below the installation, with its content.
std::map<std::string, std::string> Files(const Installation& inst) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(inst.dir.Path())) {
    const std::string name = fs::relative(entry.path(), inst.dir.Path()).string();
    files[name] = entry.is_regular_file() ? inst.dir.Read(name) : "(directory)";
  }
  return files;
}

// A call through to its end: the screen shows `onScreen`, Enter ends it with exit 0.
void Call(const Installation& inst, const std::vector<std::string>& args, const char* onScreen) {
  DoorOnPty door(inst.dir, DoorLaunch{.args = args});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  EXPECT_NE(door.Output().find(onScreen), std::string::npos) << door.Output();
  door.Send("\r");
  EXPECT_EQ(door.Wait(), 0);
}

bool WrittenBack(const Installation& inst, const std::string& name, const std::string& before) {
  const std::string after = inst.dir.Read(name);
  return after != before && platform::SplitTextLines(after).size() == 52u;
}

TEST(CommandLineProgram, WordsABoardAddsAfterTheConfigurationAreIgnored) {
  const std::vector<std::vector<std::string>> extras = {{"3"}, {"-N3"}, {"/4", "3"}, {"-N3", "x"}};
  for (const auto& extra : extras) {
    SCOPED_TRACE(extra.front());
    Installation inst;
    const std::string before = inst.dir.Read("DOOR.SYS");
    std::vector<std::string> args{(inst.dir / "MARIGOLD.CFG").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    Call(inst, args, kJoeOnScreen);
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
    EXPECT_TRUE(WrittenBack(inst, "DOOR.SYS", before));
    EXPECT_FALSE(fs::exists(inst.dir / "TAMRAK.ERR"));
  }
}

TEST(CommandLineProgram, APathWithBlanksOrTheWordLocalInItIsOneWord) {
  struct Case {
    const char* what;
    const char* configPath;  // below the installation; nullptr: MARIGOLD.CFG
    const char* dropFile;    // where the caller's drop file is, below the installation
    bool dropFileAsWord;     // named on the command line, else on the configuration's line 1
  } cases[] = {
      {"configuration path with blanks", "my bbs/Marigold.cfg", "my bbs/node 1/DOOR.SYS", false},
      {"drop-file word with blanks", nullptr, "my bbs/node 1/DOOR.SYS", true},
      {"local in the configuration path", "my local bbs/MARIGOLD.CFG", "DOOR.SYS", false},
      {"local in the drop-file word", nullptr, "my local bbs/DOOR.SYS", true},
      {"a local directory", "local/MARIGOLD.CFG", "local/DOOR.SYS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Installation inst;
    const std::string doorSys = inst.dir.Read("DOOR.SYS");
    fs::create_directories((inst.dir / c.dropFile).parent_path());
    inst.dir.Write(c.dropFile, doorSys);
    const std::string config = c.configPath != nullptr ? c.configPath : "MARIGOLD.CFG";
    fs::create_directories((inst.dir / config).parent_path());
    const std::string line1 = c.dropFileAsWord ? (inst.dir / "NOWHERE/DOOR.SYS").string()
                                               : (inst.dir / c.dropFile).string();
    inst.dir.Write(config, line1 + "\r\nThe Board\r\nPat\r\nSysop\r\n");
    std::vector<std::string> args{(inst.dir / config).string()};
    if (c.dropFileAsWord) args.push_back((inst.dir / c.dropFile).string());
    Call(inst, args, kJoeOnScreen);
    // A call from the board: the drop file's caller counted, the drop file written back.
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
    EXPECT_TRUE(WrittenBack(inst, c.dropFile, doorSys));
  }
}

TEST(CommandLineProgram, TheDropFileNamedIsUsedBesideOthersOfAnotherLetterCase) {
  struct Case {
    const char* named;  // the path the sysop names (Joe Caller's file)
    const char* other;  // the same path in another letter case (Ann Caller's)
    bool onLineOne;     // named on the configuration's line 1, else on the command line
  } cases[] = {
      {"c/door.sys", "c/DOOR.SYS", false},         {"c/DOOR.SYS", "c/door.sys", false},
      {"node5/DOOR.SYS", "NODE5/DOOR.SYS", false}, {"NODE5/DOOR.SYS", "node5/DOOR.SYS", false},
      {"c/door.sys", "c/DOOR.SYS", true},          {"node5/DOOR.SYS", "NODE5/DOOR.SYS", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.named) + (c.onLineOne ? " on line 1" : " as a word"));
    Installation inst;
    const std::string joe = inst.dir.Read("DOOR.SYS");
    const std::string ann = AnnsDropFile(inst);
    for (const char* path : {c.named, c.other}) {
      fs::create_directories((inst.dir / path).parent_path());
    }
    inst.dir.Write(c.named, joe);
    inst.dir.Write(c.other, ann);
    std::vector<std::string> args{(inst.dir / "MARIGOLD.CFG").string()};
    if (c.onLineOne) {
      inst.dir.Write("MARIGOLD.CFG", std::string(c.named) + "\r\nThe Board\r\nPat\r\nSysop\r\n");
    } else {
      args.push_back((inst.dir / c.named).string());
    }
    Call(inst, args, kJoeOnScreen);
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
    EXPECT_TRUE(WrittenBack(inst, c.named, joe));
    EXPECT_EQ(inst.dir.Read(c.other), ann);  // another caller's file, untouched
  }
}

TEST(CommandLineProgram, AnUnknownOptionIsOneUsageLineAndTouchesNothing) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"CFG", "--bogus"},
      {"--config=/srv/secret bbs/MARIGOLD.CFG", "CFG"},
      {"--LINE=stdio", "CFG"},  // the line word is lower case
      {"--line", "stdio", "CFG"},
      {"--", "CFG"},
      {"--help", "--bogus"},
  };
  for (const auto& words : cases) {
    SCOPED_TRACE(words.front());
    Installation inst;
    const auto before = Files(inst);
    std::vector<std::string> args;
    for (const std::string& w : words) {
      args.push_back(w == "CFG" ? (inst.dir / "MARIGOLD.CFG").string() : w);
    }
    DoorOnPty door(inst.dir, DoorLaunch{.args = args, .captureStderr = true});
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(2000), 2);
    const std::string errors = door.Stderr();
    EXPECT_EQ(errors.rfind("marigold: unknown option; usage: marigold CONFIG [DROPFILE]", 0), 0u)
        << errors;
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_EQ(errors.find("secret"), std::string::npos) << errors;
    EXPECT_EQ(errors.find(inst.dir.Path().string()), std::string::npos) << errors;
    EXPECT_EQ(door.Output(), "");  // nothing on the caller's terminal
    EXPECT_EQ(Files(inst), before);
  }
}

TEST(CommandLineProgram, HelpAndVersionAnswerWhereverTheyStand) {
  const struct {
    std::vector<std::string> args;
    const char* expected;
  } cases[] = {
      {{"CFG", "--help"}, "usage: marigold CONFIG [DROPFILE]"},
      {{"--line=stdio", "--version"}, "marigold 1.10 (Tamarack door kit 1.10)"},
  };
  for (const auto& c : cases) {
    Installation inst;
    const auto before = Files(inst);
    std::vector<std::string> args;
    for (const std::string& w : c.args) {
      args.push_back(w == "CFG" ? (inst.dir / "MARIGOLD.CFG").string() : w);
    }
    DoorOnPty door(inst.dir, DoorLaunch{.args = args});
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(door.WaitFor(c.expected, 2000)) << door.Output();
    EXPECT_EQ(door.Wait(2000), 0);
    EXPECT_EQ(Files(inst), before);
  }
}

// The board's side of a unix-domain socket the door connects to.
class UnixListener {
 public:
  explicit UnixListener(const fs::path& path) {
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.string().copy(addr.sun_path, sizeof addr.sun_path - 1);
    ok_ = bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && listen(fd_, 4) == 0;
  }
  ~UnixListener() {
    if (fd_ >= 0) close(fd_);
  }
  UnixListener(const UnixListener&) = delete;
  UnixListener& operator=(const UnixListener&) = delete;
  bool Ok() const { return ok_; }
  // The door's connection within `ms`, or -1.
  int Accept(int ms) const {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
  }

 private:
  int fd_ = -1;
  bool ok_ = false;
};

TEST(CommandLineProgram, TheSocketNamedIsTheOneConnected) {
  signal(SIGPIPE, SIG_IGN);  // writing to a door that has ended
  Installation inst;
  const UnixListener named(inst.dir / "node1.sock");
  const UnixListener other(inst.dir / "Node1.sock");
  ASSERT_TRUE(named.Ok() && other.Ok());
  DoorOnPty door(inst.dir,
                 DoorLaunch{.args = {(inst.dir / "MARIGOLD.CFG").string(),
                                     "--line=unix:" + (inst.dir / "node1.sock").string()}});
  ASSERT_TRUE(door.Started());
  PtyMaster caller(named.Accept(10000));
  ASSERT_GE(caller.Fd(), 0) << "the door did not connect to the socket named";
  ASSERT_TRUE(caller.WaitFor("ENTER")) << caller.Output();
  caller.Send("\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_EQ(other.Accept(0), -1);
}

}  // namespace
}  // namespace tamarack::testing
