// The door log: one line per event, where the sysop looks for it, failures also in the system
// log, and many nodes appending to one file at once.
#include "tamarack/base/door_log.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fake_door.h"

namespace tamarack::testing {
namespace {

TEST(DoorLog, LinesAreStampedNamedAndAlwaysOneLine) {
  struct Case {
    const char* doorName;
    Int node;
    const char* userName;
    const char* text;
    const char* line;
  } cases[] = {
      {"Marigold!", 3, "", "drop file not found: /srv/bbs/node3/DOOR.SYS",
       "1994-03-15 12:00:00 Marigold! node 3: drop file not found: /srv/bbs/node3/DOOR.SYS"},
      {"", 0, "", "no configuration", "1994-03-15 12:00:00 Tamarack node ?: no configuration"},
      // The caller, once the drop file has named one.
      {"Hello", 2, " Joe Caller ", "start: local run",
       "1994-03-15 12:00:00 Hello node 2 (Joe Caller): start: local run"},
      // A name from a drop file cannot start a second line or send the sysop's terminal
      // escape sequences, in the text or as the caller.
      {"D", 1, "", "caller \"a\r\n1994 forged\x1B[2J\"\t",
       "1994-03-15 12:00:00 D node 1: caller "
       "\"a  1994 forged [2J\""},
      {"D", 1, "Eve\n1994-03-15 x\x1B[2J", "won",
       "1994-03-15 12:00:00 D node 1 (Eve 1994-03-15 x [2J): won"},
  };
  for (const Case& c : cases) {
    CallRecord r;
    r.doorName = c.doorName;
    r.nodeNumber = c.node;
    r.userName = c.userName;
    EXPECT_EQ(DoorLogLine(r, {1994, 3, 15, 12, 0, 0, 0}, c.text), c.line);
  }
}

TEST(DoorLog, GoesBesideTheConfigurationNeverToTheLine) {
  FakeDoor f;
  std::filesystem::create_directory(f.dir / "cfg");
  f.door.record.doorName = "Hello";
  f.door.kit.logName = "hello.log";
  Log(f.door, "before the command line is read");  // the door's directory
  f.door.kit.configSpelling = (f.dir / "cfg" / "Hello.cfg").string();
  f.door.record.nodeNumber = 2;
  Log(f.door, "one");
  Log(f.door, "two");
  EXPECT_EQ(f.dir.Read("hello.log"),
            "1994-03-15 12:00:00 Hello node ?: before the command line is read\n");
  EXPECT_EQ(f.dir.Read("cfg/hello.log"),
            "1994-03-15 12:00:00 Hello node 2: one\n1994-03-15 12:00:00 Hello node 2: two\n");
  // A path of the door's choosing.
  f.door.kit.logName = (f.dir / "elsewhere.log").string();
  Log(f.door, "three");
  EXPECT_EQ(f.dir.Read("elsewhere.log"), "1994-03-15 12:00:00 Hello node 2: three\n");
  EXPECT_EQ(f.line.sent, "");
  EXPECT_EQ(f.system.errors, "");
}

TEST(DoorLog, TheSystemLogGetsFailuresOrWhatTheDoorChose) {
  const struct {
    SystemLogCopy copy;
    const char* systemLog;
  } cases[] = {
      {SystemLogCopy::kFailures, "Hello node ?: broke\nHello node ?: told\n"},
      {SystemLogCopy::kEvery, "Hello node ?: event\nHello node ?: broke\nHello node ?: told\n"},
      {SystemLogCopy::kNone, ""},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    f.door.record.doorName = "Hello";
    f.door.kit.logToSystem = c.copy;
    Log(f.door, "event");
    Log(f.door, "broke", {.failure = true});
    TellSysop(f.door, "told");
    EXPECT_EQ(f.system.systemLog, c.systemLog);
    // The file has every line whatever the copy.
    const std::string file = f.dir.Read("TAMRAK.LOG");
    EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), 3);
    EXPECT_EQ(f.system.notices, "Hello: told\n");
  }
}

TEST(DoorLog, ALogThatCannotBeWrittenIsNoFailure) {
  FakeDoor f;
  f.door.kit.configSpelling = (f.dir / "no-such-dir" / "DOOR.CFG").string();
  EXPECT_NO_THROW(Log(f.door, "lost in the file, kept in the system log", {.failure = true}));
  EXPECT_NO_THROW(Log(f.door, "lost"));
  EXPECT_EQ(f.system.systemLog, "Tamarack node ?: lost in the file, kept in the system log\n");
}

// Sixteen nodes, each a process of its own, log at once into one file: every line arrives
// whole, none lost, each node's in its own order. The lines are long enough (up to 6 KiB) that
// a write in pieces would show.
TEST(DoorLog, SixteenNodesAppendingAtOnceTearNoLine) {
  constexpr int kNodes = 16;
  constexpr int kLines = 150;
  TempDir dir;
  const auto body = [](int node, int i) {
    return std::string(static_cast<std::size_t>(1 + (node * 977 + i * 131) % 6000),
                       static_cast<char>('a' + node));
  };
  int gate[2];
  ASSERT_EQ(pipe(gate), 0);
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(gate[1]);
      char b;
      while (read(gate[0], &b, 1) < 0) {
      }                // all start when the gate closes
      FakeServices f;  // no directory of its own: the child ends without its destructors
      f.door.kit.logName = (dir / "shared.log").string();
      f.door.record.nodeNumber = static_cast<Int>(node);
      for (int i = 0; i < kLines; ++i) Log(f.door, std::to_string(i) + " " + body(node, i));
      _exit(0);
    }
    children.push_back(pid);
  }
  close(gate[0]);
  close(gate[1]);
  for (const pid_t pid : children) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream log(dir.Read("shared.log"));
  std::map<int, int> next;  // node -> the line number it logs next
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    const std::string prefix = "1994-03-15 12:00:00 Tamarack node ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line.substr(0, 80);
    std::istringstream rest(line.substr(prefix.size()));
    int node = 0, i = 0;
    std::string colon, text;
    rest >> node >> colon >> i >> text;
    ASSERT_EQ(colon, ":") << line.substr(0, 80);
    EXPECT_EQ(i, next[node]++) << "node " << node;
    ASSERT_EQ(text, body(node, i)) << "node " << node << " line " << i << " is torn";
  }
  EXPECT_EQ(lines, kNodes * kLines);
}

}  // namespace
}  // namespace tamarack::testing
