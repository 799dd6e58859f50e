// A whole local run on fakes: the sysop's own run is counted under "SysOp".
#include <gtest/gtest.h>

#include "app/marigold.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::testing::FakeDoor;

TEST(LocalRun, CountsTheSysopAndReturnsToDos) {
  FakeDoor f;
  f.dir.Write("MARI!.SYS", "7\r\n");
  f.dir.Write("MARI!.SPE", "");
  f.dir.Write("MARI!.USR", "0\r\n");
  f.system.commandLine = "local";
  const int code = f.Run([](tamarack::Door& d) { marigold::MarigoldMain(d); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(f.dir.Read("MARI!.USR"), "1\r\n\"SysOp\",1\r\n");
  EXPECT_TRUE(f.line.calls.empty());
}

}  // namespace
