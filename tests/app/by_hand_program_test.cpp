// The door started by hand in a terminal, as a sysop tries it: help, version, and every
// start-up failure said in one clear line on the terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/app/door_on_pty.h"

namespace tamarack::testing {
namespace {

TEST(ByHand, HelpAndVersionAnswerAtOnceAndTouchNothing) {
  struct Case {
    const char* arg;
    const char* expected;
  } cases[] = {
      {"--help", "usage: marigold CONFIG [DROPFILE]"},
      {"--version", "marigold 1.10 (Tamarack door kit 1.10)"},
  };
  for (const Case& c : cases) {
    Installation inst;
    const std::string tallyBefore = inst.dir.Read("MARI!.USR");
    const auto start = std::chrono::steady_clock::now();
    DoorOnPty door(inst.dir, DoorLaunch{.args = {c.arg}, .byHand = true});
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(door.WaitFor(c.expected, 1000)) << c.arg;
    EXPECT_EQ(door.Wait(1000), 0) << c.arg;
    EXPECT_LT(MsSince(start), 1000) << c.arg;
    EXPECT_EQ(inst.dir.Read("MARI!.USR"), tallyBefore) << c.arg;
    EXPECT_FALSE(std::filesystem::exists(inst.dir / "TAMRAK.ERR")) << c.arg;
  }
}

TEST(ByHand, EveryStartUpFailureIsOneClearLine) {
  struct Case {
    const char* what;
    std::vector<std::string> args;  // "CFG" stands for the installation's configuration file
    const char* configLine1;        // nullptr: as installed
    const char* expected;
  } cases[] = {
      {"no arguments", {}, nullptr, "no configuration file given"},
      {"missing configuration", {"NOPE.CFG"}, nullptr, "File not found (error 53 at location 10)"},
      {"missing drop file", {"CFG"}, "NODE9/DOOR.SYS", "(error 53 at location 30)"},
      {"unrecognised name", {"CFG"}, "CALLER.TXT", "drop file \"CALLER.TXT\" not recognised"},
  };
  for (const Case& c : cases) {
    Installation inst;
    if (c.configLine1 != nullptr) {
      inst.dir.Write("MARIGOLD.CFG", std::string(c.configLine1) + "\r\nThe Board\r\nPat\r\nX\r\n");
    }
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
      args.push_back(a == "CFG" ? (inst.dir / "MARIGOLD.CFG").string() : a);
    }
    DoorLaunch launch{.args = args, .byHand = true};
    if (args.empty()) launch.args = {""};  // a blank command line
    DoorOnPty door(inst.dir, launch);
    ASSERT_TRUE(door.Started());
    EXPECT_TRUE(door.WaitFor(c.expected, 10000)) << c.what;
    EXPECT_EQ(door.Wait(10000), 0) << c.what;  // as BBS programs expect after a reported error
  }
}

}  // namespace
}  // namespace tamarack::testing
