// marigold-setup as installed: two boards set up twice each in a temporary root (directory,
// owner, modes, wrapper, the printed board text, nothing changed the second time, the tally
// kept), and a door started through the wrapper it linked, on a pseudo-terminal.
#include <pwd.h>
#include <sys/stat.h>

#include <map>

#include "tests/app/door_on_pty.h"
#include "tests/setup/installed.h"

namespace {

namespace fs = std::filesystem;
using namespace tamarack::testing::installed;
using tamarack::testing::TempDir;

struct Entry {
  std::string name;
  fs::file_type type;
  unsigned mode;
  uid_t uid;
  gid_t gid;
  std::string target;  // a link's
  std::string content;
};

// Everything in `dir`, as a listing that changes when anything in it does.
std::map<std::string, Entry> Listing(const fs::path& dir) {
  std::map<std::string, Entry> all;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    struct stat st {};
    ::lstat(e.path().c_str(), &st);
    Entry entry{e.path().lexically_relative(dir).string(),
                e.symlink_status().type(),
                static_cast<unsigned>(st.st_mode & 07777),
                st.st_uid,
                st.st_gid,
                {},
                {}};
    if (e.is_symlink()) {
      entry.target = fs::read_symlink(e.path()).string();
    } else if (e.is_regular_file()) {
      entry.content = tamarack::platform::ReadFileBytes(e.path());
    }
    all[entry.name] = entry;
  }
  return all;
}

bool operator==(const Entry& a, const Entry& b) {
  return a.name == b.name && a.type == b.type && a.mode == b.mode && a.uid == b.uid &&
         a.gid == b.gid && a.target == b.target && a.content == b.content;
}

TEST(MarigoldSetup, TwoBoardsSetUpTwice) {
  const std::string user = BoardUser();
  const passwd* pw = ::getpwnam(user.c_str());
  ASSERT_NE(pw, nullptr) << user;
  struct Case {
    const char* board;
    const char* dir;
    const char* wrapper;
    std::vector<std::string> printed;  // lines of the board's own configuration text
  } cases[] = {
      {"synchronet",
       "/sbbs/xtrn/marigold",
       "node-stdio.sh",
       {"  Command Line                     /sbbs/xtrn/marigold/node-stdio.sh %F %#",
        "  Start-up Directory               /sbbs/xtrn/marigold",
        "  I/O Method                       Standard",
        "  BBS Drop File Type               DOOR32.SYS", "  Multiple Concurrent Users        Yes"}},
      {"wwiv",
       "/opt/wwiv/doors/marigold",
       "node-telnet.sh",
       {"  Filename                         /opt/wwiv/doors/marigold/node-telnet.sh %E %N",
        "  Exec mode                        DOOR32 (Socket)",
        "  Multi user                       Yes"}},
  };
  TempDir root;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.board);
    const std::vector<std::string> command{Bin("marigold-setup").string(),
                                           "--root=" + root.Path().string(), k.board, k.dir, user};
    const Result first = RunCommand(command);
    ASSERT_EQ(first.code, 0) << first.out << first.err;
    const fs::path door = root.Path() / fs::path(k.dir).relative_path();
    for (const std::string& line : k.printed) {
      EXPECT_NE(first.out.find("\n" + line + "\n"), std::string::npos) << line << "\n" << first.out;
    }

    std::map<std::string, Entry> made = Listing(door);
    for (const char* name : {"MARIGOLD.CFG", "MARI!.SYS", "MARI!.SPE", "MARI!.USR", "mari!.scr"}) {
      ASSERT_TRUE(made.contains(name)) << name;
      EXPECT_EQ(made[name].content, tamarack::platform::ReadFileBytes(Share() / "sample" / name))
          << name;
      EXPECT_EQ(made[name].mode, 0640u) << name;
      EXPECT_EQ(made[name].uid, pw->pw_uid) << name;
      EXPECT_EQ(made[name].gid, pw->pw_gid) << name;
    }
    ASSERT_TRUE(made.contains("screens"));
    EXPECT_EQ(made["screens"].mode, 0750u);
    EXPECT_EQ(made["screens"].uid, pw->pw_uid);
    EXPECT_EQ(made[k.wrapper].type, fs::file_type::symlink);
    EXPECT_EQ(fs::path(made[k.wrapper].target), Share() / "wrappers" / k.wrapper);
    EXPECT_EQ(made[k.wrapper].uid, pw->pw_uid);
    EXPECT_EQ(made.size(), 7u);
    struct stat st {};
    ::stat(door.c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
    EXPECT_EQ(st.st_uid, pw->pw_uid);

    // A call later, the tally holds a caller: the second run keeps it and changes nothing.
    const std::string tally = "1\r\n\"JOE CALLER\",7\r\n";
    { std::ofstream(door / "MARI!.USR", std::ios::binary | std::ios::trunc) << tally; }
    made = Listing(door);
    const Result second = RunCommand(command);
    ASSERT_EQ(second.code, 0) << second.out << second.err;
    EXPECT_NE(second.out.find("nothing to change"), std::string::npos) << second.out;
    for (const std::string& line : k.printed) {
      EXPECT_NE(second.out.find("\n" + line + "\n"), std::string::npos) << line;
    }
    EXPECT_TRUE(Listing(door) == made);
    EXPECT_EQ(tamarack::platform::ReadFileBytes(door / "MARI!.USR"), tally);
  }
}

// What the sysop already has stays: a tally whose name differs in letter case, a wrapper of
// their own by the wrapper's name.
TEST(MarigoldSetup, KeepsWhatIsThere) {
  TempDir root;
  const fs::path door = root / "bbs/door";
  fs::create_directories(door);
  { std::ofstream(door / "mari!.usr") << "2\r\n\"A\",1\r\n\"B\",2\r\n"; }
  { std::ofstream(door / "node-stdio.sh") << "#!/bin/sh\n"; }
  const Result r = RunCommand({Bin("marigold-setup").string(), "--root=" + root.Path().string(),
                               "mystic", "/bbs/door", BoardUser()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_FALSE(fs::exists(door / "MARI!.USR"));
  EXPECT_EQ(tamarack::platform::ReadFileBytes(door / "mari!.usr"), "2\r\n\"A\",1\r\n\"B\",2\r\n");
  EXPECT_FALSE(fs::is_symlink(door / "node-stdio.sh"));
  EXPECT_NE(r.out.find("left /bbs/door/node-stdio.sh as it is"), std::string::npos) << r.out;

  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"nosuchboard", "/bbs/door", BoardUser()},
        {"mystic", "relative/door", BoardUser()},
        {"mystic", "/bbs/door", "no-such-user-here"},
        {"wwiv", "/" + std::string(60, 'd'), BoardUser()}}) {
    std::vector<std::string> command{Bin("marigold-setup").string(),
                                     "--root=" + root.Path().string()};
    command.insert(command.end(), bad.begin(), bad.end());
    const Result refused = RunCommand(command);
    EXPECT_EQ(refused.code, 1) << bad[0] << " " << bad[1];
    EXPECT_TRUE(refused.err.starts_with("marigold-setup: ")) << refused.err;
  }
}

// The door as the board starts it through the linked wrapper, on a pseudo-terminal: the
// screen with the caller's name, Enter, exit 0, the snapshot in screens/.
TEST(MarigoldSetup, DoorThroughTheWrapperShowsTheScreen) {
  TempDir root;
  const passwd* me = ::getpwuid(::geteuid());
  ASSERT_NE(me, nullptr);
  const Result setup = RunCommand({Bin("marigold-setup").string(), "--root=" + root.Path().string(),
                                   "synchronet", "/sbbs/xtrn/marigold", me->pw_name});
  ASSERT_EQ(setup.code, 0) << setup.err;
  const fs::path door = root / "sbbs/xtrn/marigold";
  // Synchronet's DOOR32.SYS for a Standard I/O call, in the node directory; TERM as it sets it.
  TempDir node;
  node.Write("DOOR32.SYS",
             "0\n-1\n38400\nSynchronet BBS for Linux  Version 3.22a\n14\n"
             "Joe Caller\nJOEY\n50\n45\n1\n1\n");
  TempDir tmux;  // no monitor window: a tmux server of its own that is not running
  tamarack::testing::DoorLaunch launch;
  launch.program = door / "node-stdio.sh";
  launch.args = {(node / "DOOR32.SYS").string(), "1"};
  launch.env = {{"TERM", "pc3"}, {"TMUX_TMPDIR", tmux.Path().string()}};
  tamarack::testing::DoorOnPty run(node, launch);
  ASSERT_TRUE(run.Started());
  ASSERT_TRUE(run.WaitFor("JOEY")) << run.Output();
  EXPECT_NE(run.Output().find("Caller:"), std::string::npos);
  ASSERT_TRUE(run.Send("\r"));
  EXPECT_EQ(run.Wait(), 0) << run.Output();
  EXPECT_TRUE(fs::exists(door / "screens/node1.txt"));
  EXPECT_NE(tamarack::platform::ReadFileBytes(door / "MARI!.USR").find("\"JOEY\",1"),
            std::string::npos);
}

}  // namespace
