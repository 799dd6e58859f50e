// The door log: one line per event, where the sysop looks for it, and a copy in the system log.
#include "tamarack/base/door_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "tests/support/fake_door.h"

namespace tamarack::testing {
namespace {

TEST(DoorLog, LinesAreStampedNamedAndAlwaysOneLine) {
  struct Case {
    const char* doorName;
    Int node;
    const char* text;
    const char* line;
  } cases[] = {
      {"Marigold!", 3, "drop file not found: /srv/bbs/node3/DOOR.SYS",
       "1994-03-15 12:00:00 Marigold! node 3: drop file not found: /srv/bbs/node3/DOOR.SYS"},
      {"", 0, "no configuration", "1994-03-15 12:00:00 Tamarack node ?: no configuration"},
      // A name from a drop file cannot start a second line or send the sysop's terminal
      // escape sequences.
      {"D", 1, "caller \"a\r\n1994 forged\x1B[2J\"\t",
       "1994-03-15 12:00:00 D node 1: caller "
       "\"a  1994 forged [2J\""},
  };
  for (const Case& c : cases) {
    CallRecord r;
    r.doorName = c.doorName;
    r.nodeNumber = c.node;
    EXPECT_EQ(DoorLogLine(r, {1994, 3, 15, 12, 0, 0, 0}, c.text), c.line);
  }
}

TEST(DoorLog, GoesBesideTheConfigurationAndToTheSystemLogNeverToTheLine) {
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
  EXPECT_EQ(f.system.systemLog,
            "Hello node ?: before the command line is read\nHello node 2: one\n"
            "Hello node 2: two\n");
  EXPECT_EQ(f.line.sent, "");
  EXPECT_EQ(f.system.errors, "");
}

TEST(DoorLog, ALogThatCannotBeWrittenIsNoFailure) {
  FakeDoor f;
  f.door.kit.configSpelling = (f.dir / "no-such-dir" / "DOOR.CFG").string();
  EXPECT_NO_THROW(Log(f.door, "lost in the file, kept in the system log"));
  EXPECT_EQ(f.system.systemLog, "Tamarack node ?: lost in the file, kept in the system log\n");
}

}  // namespace
}  // namespace tamarack::testing
