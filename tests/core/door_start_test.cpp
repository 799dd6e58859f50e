// Start-up's command line and the local run, and shutdown's return to the system.
#include "tamarack/core/door_start.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tamarack/base/failure.h"
#include "tamarack/core/door_exit.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::Door;
using tamarack::testing::FakeDoor;

// Runs start-up and shutdown in one Run, so shutdown works on the record that start-up has just
// filled. When start-up ends the door itself, DoorExit is not reached.
int StartAndExit(FakeDoor& f, const char* farewell = "N") {
  return f.Run([&](Door& d) {
    tamarack::DoorStart(d);
    tamarack::DoorExit(d, farewell);
  });
}

TEST(DoorStart, LocalRunSetsTheLocalValues) {
  FakeDoor f;
  f.clock.Set(2026, 12, 20, 9, 7, 30);
  // Leading blanks and lower case are deliberate: the word must be recognised all the same.
  f.system.commandLine = "  local";
  EXPECT_EQ(StartAndExit(f), 0);
  const tamarack::CallRecord& r = f.door.record;
  EXPECT_EQ(r.userName, "SysOp");
  EXPECT_EQ(r.userFirstName, "SysOp");
  EXPECT_EQ(r.minutesLeft, 999);
  EXPECT_EQ(r.timesOn, 1);
  EXPECT_EQ(r.bbsName, "Local");
  EXPECT_EQ(r.comPort, 1);
  EXPECT_EQ(r.userIsSysop, 1);
  EXPECT_EQ(r.localMode, 1);
  EXPECT_EQ(r.nodeNumber, 1);
  // The display and ANSI flags hold -1 for on, while localMode and userIsSysop hold 1, so code
  // comparing them must not mix the two.
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.callStartTime, "09:07");
  EXPECT_EQ(r.callStartMinute, 9 * 60 + 7);
  // Month, day and two-digit year without separators: 12, 20 and 26.
  EXPECT_EQ(r.lastCallDate, "122026");
  EXPECT_EQ(r.connectRate, "LOCAL");
  EXPECT_EQ(r.lockedRate, "LOCAL");
  EXPECT_EQ(r.ansiCapable, -1);
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.dropFileType, 0);
  EXPECT_EQ(r.dropFilePath, "");
  // Fields every run sets.
  EXPECT_EQ(r.doorStartMinute, 9 * 60 + 7);
  // Seconds since midnight: 32400 + 420 + 30 = 32850 for 09:07:30.
  EXPECT_EQ(r.lastKeySeconds, 9 * 3600 + 7 * 60 + 30);
  EXPECT_EQ(r.exitOnCarrierLoss, 1);
  EXPECT_EQ(r.carrierLost, 0);
  EXPECT_EQ(r.timeAdjust, 0);
  // A local run touches no line.
  EXPECT_TRUE(f.line.calls.empty());
  EXPECT_TRUE(f.line.sent.empty());
}

// Each line contains the word local, so start-up returns although the test writes no configuration
// file. The path is still recorded, in capitals, and so is the IRQ digit after the slash.
TEST(DoorStart, CommandLineOptions) {
  struct Case {
    const char* line;
    const char* irqEnv;  // nullptr: unset
    int irq;
    const char* configPath;
    bool local;
  } cases[] = {
      {"LOCAL", nullptr, 0, "LOCAL", true},
      {"door.cfg /4 local", nullptr, 4, "DOOR.CFG", true},
      {"door.cfg /x local", nullptr, 0, "DOOR.CFG", true},   // a non-digit gives 0
      {"door.cfg /12 local", nullptr, 1, "DOOR.CFG", true},  // one character only
      {"door.cfg /%irq% local", "7", 7, "DOOR.CFG", true},
      {"door.cfg /%IRQ% local", nullptr, 0, "DOOR.CFG", true},
      {"door.cfg %IRQ% local", "7", 0, "DOOR.CFG", true},  // no "/": not looked at
      {"/5 LOCAL", nullptr, 5, "/5", true},                // the option as the path
  };
  for (const Case& c : cases) {
    FakeDoor f;
    f.system.commandLine = c.line;
    // The variable is set only when the case gives a value; a %IRQ% option without it must yield
    // 0.
    if (c.irqEnv != nullptr) f.system.env["IRQ"] = c.irqEnv;
    EXPECT_EQ(StartAndExit(f), 0) << c.line;
    EXPECT_EQ(f.door.record.comIrq, c.irq) << c.line;
    EXPECT_EQ(f.door.kit.configPath, c.configPath) << c.line;
    EXPECT_EQ(f.door.record.localMode, c.local ? 1 : 0) << c.line;
  }
}

TEST(DoorStart, TheSecondWordIsTheDropFileOnlyWhenItNamesOne) {
  struct Case {
    std::vector<std::string> words;
    const char* dropFile;  // "": none, line 1 of the configuration names it
  } cases[] = {
      {{"door.cfg", "DOOR.SYS"}, "DOOR.SYS"},
      {{"door.cfg", "node 3/door32.sys"}, "node 3/door32.sys"},  // one word, blank and all
      {{"door.cfg", "Node3/DORINFO1.DEF"}, "Node3/DORINFO1.DEF"},
      {{"door.cfg", "", "DOOR.SYS"}, "DOOR.SYS"},  // an empty word holds no place
      // What boards pass there besides: node numbers, the IRQ option.
      {{"door.cfg", "3"}, ""},
      {{"door.cfg", "-N3"}, ""},
      {{"door.cfg", "/4"}, ""},
      {{"door.cfg", "/%IRQ%"}, ""},
      {{"door.cfg", "CALLER.TXT"}, ""},            // a file, but no drop file's name
      {{"door.cfg", " DOOR.SYS "}, " DOOR.SYS "},  // trimmed, as every drop file's path
      // A drop file's name that is not there is still the drop file: start-up reports it
      // missing rather than read line 1's, another node's on a board that serves every node
      // from one configuration.
      {{"door.cfg", "NODE9/DOOR.SYS"}, "NODE9/DOOR.SYS"},
      {{"door.cfg", "door.sys"}, "door.sys"},
      {{"door.cfg", "3", "DOOR.SYS"}, ""},  // only the second word
  };
  for (const Case& c : cases) {
    FakeDoor f;
    f.dir.Write("DOOR.SYS", "x");
    f.dir.Write("CALLER.TXT", "x");
    std::filesystem::create_directories(f.dir / "node 3");
    std::filesystem::create_directories(f.dir / "Node3");
    std::filesystem::create_directories(f.dir / "dir/DOOR.SYS");
    f.dir.Write("node 3/door32.sys", "x");
    f.dir.Write("Node3/DORINFO1.DEF", "x");
    const std::string& word = c.words.at(1);
    const tamarack::CommandLineParts parts = tamarack::TakeCommandLine(f.door, c.words);
    EXPECT_EQ(f.door.kit.dropFileArgument, c.dropFile) << word;
    EXPECT_EQ(f.door.kit.configPath, "DOOR.CFG") << word;
    EXPECT_EQ(f.door.kit.commandLine, parts.text) << word;
    EXPECT_FALSE(f.door.kit.localRun) << word;
  }
}

TEST(DoorStart, NoConfigurationFileEndsTheDoor) {
  FakeDoor f;
  f.system.commandLine = "";
  const auto before = f.clock.NowMs();
  EXPECT_EQ(f.Run([](Door& d) {
    tamarack::DoorStart(d);
    // Reached only if DoorStart returns; with an empty command line it has to end the door from
    // inside, with exit code 0.
    ADD_FAILURE() << "start-up went on";
  }),
            0);
  EXPECT_NE(f.Row(20).find("No Configuration file has been specified!"), std::string::npos);
  EXPECT_GE(f.clock.NowMs() - before, 2900);  // the 3-second pause, on the fake clock
  EXPECT_TRUE(f.line.calls.empty());
}

// A run started with LOCAL has no drop file, so even "g" ends with 0 and requests no hang-up,
// unlike the local case in HangUpExit, which has a drop file type and ends with 62.
TEST(DoorExit, LocalRunReturnsToDosWhateverTheFarewell) {
  for (const char* farewell : {"N", "Y", "g", ""}) {
    FakeDoor f;
    f.system.commandLine = "LOCAL";
    EXPECT_EQ(StartAndExit(f, farewell), 0) << farewell;
    bool shown = false;
    // Matches only at the start of a row, but accepts whichever row the text ended up on.
    for (int row = 1; row <= 25; ++row) shown |= f.Row(row).rfind("Returning you to DOS", 0) == 0;
    EXPECT_TRUE(shown) << farewell;
    EXPECT_TRUE(f.line.calls.empty());
    EXPECT_EQ(f.door.record.hangUpRequested, 0);
  }
}

// A scope puts the previous code back on a normal return but leaves it alone when an exception
// passes through, so the handler can still report where the failure happened. The value here goes
// 1, 9907, 30, 9907, 4445, 4446 and stays at 4446 after both scopes are gone.
TEST(LocationScope, KeepsTheFailingCodeWhileUnwinding) {
  int location = 1;
  try {
    tamarack::LocationScope outer(location, 9907);
    { tamarack::LocationScope inner(location, 30); }
    EXPECT_EQ(location, 9907);  // back to the caller's code on return
    tamarack::LocationScope inner(location, 4445);
    // Moves on to a new code within the same scope, without opening another one.
    inner.Pass(4446);
    throw tamarack::RunTimeFailure(53, "test");
  } catch (const tamarack::RunTimeFailure&) {
    EXPECT_EQ(location, 4446);  // the code of the failing place
  }
}

}  // namespace
