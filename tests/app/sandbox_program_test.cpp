// A door that a stranger cannot turn against the board: the probe door (a kit door with a
// deliberate hole) has every try of a caller who took it over refused while it goes on and
// ends as usual; started as root, Marigold! refuses the call, or runs it as TAMARACK_USER's
// user with no groups.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sandbox.h"
#include "tests/app/door_on_pty.h"

namespace {

namespace fs = std::filesystem;
using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;
using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

fs::path ProbeProgram() {
  return tamarack::testing::DoorProgram().parent_path().parent_path() / "tests" / "probe_door";
}

// The value of `field` ("Uid:", "Seccomp:") in /proc/PID/status, blanks as single spaces.
std::string StatusField(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(field)) continue;
    std::string value;
    for (char c : line.substr(field.size())) {
      if (c == '\t') c = ' ';
      if (c == ' ' && (value.empty() || value.back() == ' ')) continue;
      value += c;
    }
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
  }
  return "?";
}

// Gives the installation to `uid`: the door's directory and every file in it.
void GiveTo(const Installation& inst, uid_t uid, gid_t gid) {
  ASSERT_EQ(::chown(inst.dir.Path().c_str(), uid, gid), 0);
  for (const auto& entry : fs::directory_iterator(inst.dir.Path())) {
    ASSERT_EQ(::lchown(entry.path().c_str(), uid, gid), 0);
  }
}

TEST(SandboxProgram, EveryTryOfACallerWhoTookTheDoorOverIsRefusedAndTheDoorGoesOn) {
  const int abi = tamarack::platform::LandlockAbi();
  if (abi == 0) GTEST_SKIP() << "this kernel has no Landlock (or it is off)";
  if (!tamarack::platform::SeccompAvailable()) GTEST_SKIP() << "this kernel has no seccomp";
  Installation inst;
  // As root on purpose when the test runs as root: only the sandbox stands in the way.
  DoorOnPty door(inst.dir, {.program = ProbeProgram()});
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("PROBE READY")) << door.Output();
  EXPECT_EQ(StatusField(door.Pid(), "NoNewPrivs:"), "1");
  EXPECT_EQ(StatusField(door.Pid(), "Seccomp:"), "2");
  inst.ForgetDropFile();

  ASSERT_TRUE(door.Send("X\r"));
  ASSERT_TRUE(door.WaitFor("STILL HERE")) << door.Output();
  const std::string& out = door.Output();
  struct Try {
    const char* what;
    const char* expected;
  };
  const Try tries[] = {
      {"shadow=", "refused EACCES"},  // Landlock, whoever the door runs as
      {"outside=", "refused EACCES"},
      {"socket=", "refused EPERM"},  // seccomp
      {"exec=", "refused EPERM"},
      {"fork=", "refused EPERM"},
      {"ptrace=", "refused EPERM"},
      {"signal=", abi >= 6 ? "refused EPERM" : "DONE"},  // Landlock's signal scope
      {"typing=", "refused EPERM"},
      {"declared=", "1"},  // /bin/false, through the helper
      {"undeclared=", "none"},
  };
  for (const Try& t : tries) {
    const std::size_t at = out.find(t.what);
    ASSERT_NE(at, std::string::npos) << t.what << out;
    EXPECT_EQ(out.substr(at + std::strlen(t.what), std::strlen(t.expected)), t.expected) << t.what;
  }
  EXPECT_FALSE(
      fs::exists(inst.dir.Path().parent_path() / ("probe-outside-" + std::to_string(door.Pid()))));

  // The door goes on: its next prompt, its ending, the drop file written back.
  ASSERT_TRUE(door.Send("Q\r"));
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(inst.DropFileWrittenBack());
  EXPECT_TRUE(door.SettingsAsBefore());
}

TEST(RootProgram, StartedAsRootWithNoUserNamedTheDoorRefusesTheCallAndReadsNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "not run as root";
  for (const bool logThere : {false, true}) {
    SCOPED_TRACE(logThere ? "with a door log" : "without a door log");
    Installation inst;
    if (logThere) inst.dir.Write("marigold.log", "");
    const std::string dropFile = inst.dir.Read("DOOR.SYS");
    DoorOnPty door(inst.dir, {.env = {{"TAMARACK_USER", std::nullopt}}, .captureStderr = true});
    ASSERT_TRUE(door.Started());
    EXPECT_EQ(door.Wait(), 1);
    const std::string problem = "started as root, the door runs no call: set TAMARACK_USER";
    EXPECT_NE(door.Stderr().find(problem), std::string::npos) << door.Stderr();
    EXPECT_EQ(door.Output().find("root"), std::string::npos) << door.Output();
    // Nothing of the call read or written; no file made by root.
    EXPECT_EQ(inst.dir.Read("DOOR.SYS"), dropFile);
    EXPECT_EQ(inst.dir.Read("MARI!.USR"),
              tamarack::platform::ReadFileBytes(tamarack::testing::SourceDir() / "dist/MARI!.USR"));
    EXPECT_EQ(fs::exists(inst.dir / "marigold.log"), logThere);
    if (logThere) {
      EXPECT_NE(inst.dir.Read("marigold.log").find(problem), std::string::npos);
    }
  }
}

TEST(RootProgram, TamarackUserRunsTheCallAsThatUserWithNoGroups) {
  if (geteuid() != 0) GTEST_SKIP() << "not run as root";
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  const std::string ids = std::to_string(uid) + " " + std::to_string(uid) + " " +
                          std::to_string(uid) + " " + std::to_string(uid);
  const std::string groupIds = std::to_string(gid) + " " + std::to_string(gid) + " " +
                               std::to_string(gid) + " " + std::to_string(gid);
  // By name, by number, and as the owner of the door's directory.
  for (const std::string& user : {std::string("nobody"), std::to_string(uid), std::string(".")}) {
    SCOPED_TRACE(user);
    Installation inst;
    GiveTo(inst, uid, gid);
    DoorOnPty door(inst.dir, {.env = {{"TAMARACK_USER", user}}});
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
    EXPECT_EQ(StatusField(door.Pid(), "Uid:"), ids);
    EXPECT_EQ(StatusField(door.Pid(), "Gid:"), groupIds);
    EXPECT_EQ(StatusField(door.Pid(), "Groups:"), "");
    inst.ForgetDropFile();
    ASSERT_TRUE(door.Send("\r"));
    EXPECT_EQ(door.Wait(), 0);
    EXPECT_TRUE(inst.DropFileWrittenBack());
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
    // Written as that user, who owns the files still.
    struct stat st {};
    ASSERT_EQ(::stat((inst.dir / "MARI!.USR").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, uid);
  }
}

TEST(RootProgram, AUserThatCannotBeHadIsARefusalAndRootOnPurposeIsOneWarning) {
  if (geteuid() != 0) GTEST_SKIP() << "not run as root";
  struct Case {
    const char* user;
    int exitCode;
    const char* logged;
  };
  const Case cases[] = {
      {"no-such-user-here", 1, "TAMARACK_USER=no-such-user-here: there is no such user"},
      {".", 1, "the door's directory belongs to root"},
      {"root", 0, "running as root, as TAMARACK_USER=root asks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user);
    Installation inst;
    inst.dir.Write("marigold.log", "");
    DoorOnPty door(inst.dir, {.env = {{"TAMARACK_USER", c.user}}});
    ASSERT_TRUE(door.Started());
    if (c.exitCode == 0) {
      ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
      ASSERT_TRUE(door.Send("\r"));
    }
    EXPECT_EQ(door.Wait(), c.exitCode);
    const std::string log = inst.dir.Read("marigold.log");
    const std::vector<std::string> lines = tamarack::platform::SplitTextLines(log);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.find(c.logged) != l.npos; }),
              1)
        << log;
  }
}

}  // namespace
