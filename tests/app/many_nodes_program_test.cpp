// One installation for every node: the board names each node's drop file on the door's
// command line, after the one configuration file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/app/door_on_pty.h"

namespace tamarack::testing {
namespace {

TEST(ManyNodes, OneConfigurationServesTwoNodesWithTheirOwnDropFiles) {
  Installation inst;
  // Line 1 names a drop file that does not exist: the command line's wins.
  inst.dir.Write("MARIGOLD.CFG", "NOWHERE/DOOR.SYS\r\nThe Board\r\nPat\r\nSysop\r\n");
  const std::string doorSys = inst.dir.Read("DOOR.SYS");
  std::filesystem::create_directories(inst.dir / "node1");
  std::filesystem::create_directories(inst.dir / "node2");
  std::string second = doorSys;
  second.replace(second.find("Joe Caller"), 10, "Ann Caller");
  inst.dir.Write("node1/DOOR.SYS", doorSys);
  inst.dir.Write("node2/door.sys", second);  // the board's own letter case
  for (const char* node : {"node1/DOOR.SYS", "node2/door.sys"}) {
    const std::string before = inst.dir.Read(node);
    DoorOnPty door(inst.dir, DoorLaunch{.args = {(inst.dir / "MARIGOLD.CFG").string(),
                                                 (inst.dir / node).string()}});
    ASSERT_TRUE(door.Started());
    ASSERT_TRUE(door.WaitFor("ENTER")) << node << door.Output();
    door.Send("\r");
    EXPECT_EQ(door.Wait(), 0) << node;
    // Each node's own file written back.
    EXPECT_NE(inst.dir.Read(node), before) << node;
    EXPECT_EQ(platform::SplitTextLines(inst.dir.Read(node)).size(), 52u) << node;
  }
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "2\r\n\"Joe Caller\",1\r\n\"Ann Caller\",1\r\n");
  EXPECT_EQ(inst.dir.Read("DOOR.SYS"), doorSys);  // the installation's own is not touched
}

}  // namespace
}  // namespace tamarack::testing
