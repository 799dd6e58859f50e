// The built door started as a BBS starts a native door: the caller on standard input and
// output (a pseudo-terminal left in cooked mode), a configuration file naming DOOR.SYS.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "tests/app/door_on_pty.h"

namespace {

using tamarack::testing::DoorOnPty;
using tamarack::testing::Installation;

TEST(DoorProgram, ACallerOnStandardInputAndOutputSeesTheScreenAndReturns) {
  Installation inst;
  DoorOnPty door(inst.dir);
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  EXPECT_NE(door.Output().find("\x1b[6;14f\x1b[1;37;40mJoe Caller\x1b[0m"), std::string::npos);
  EXPECT_NE(door.Output().find("\x1b[9;34f\x1b[1;31;40m1\x1b[0m"), std::string::npos);
  door.Send("\r");
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.SettingsAsBefore());  // the cooked terminal the BBS handed over
  EXPECT_EQ(inst.dir.Read("MARI!.USR"), "1\r\n\"Joe Caller\",1\r\n");
  EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS")).size(), 52u);
}

TEST(DoorProgram, HangupSignalEndsTheDoorThroughItsOrdinaryPath) {
  Installation inst;
  DoorOnPty door(inst.dir);
  ASSERT_TRUE(door.Started());
  ASSERT_TRUE(door.WaitFor("ENTER")) << door.Output();
  tamarack::platform::WriteFileBytes(inst.dir / "DOOR.SYS", "");  // so the write-back shows
  door.Signal(SIGHUP);
  EXPECT_EQ(door.Wait(), 0);
  EXPECT_TRUE(door.SettingsAsBefore());
  EXPECT_EQ(tamarack::platform::SplitTextLines(inst.dir.Read("DOOR.SYS")).size(), 52u);
}

}  // namespace
