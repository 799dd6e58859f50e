// The command line in its parts.
#include "tamarack/base/command_line.h"

#include <gtest/gtest.h>

namespace {

using tamarack::IrqOption;
using tamarack::ParseCommandLine;

// LOCAL counts in any letter case and in any of the positions tried here, but it has to stand
// between blanks or the ends of the line. "LOCALLY" and "xLOCAL" therefore leave the run remote.
TEST(CommandLine, LocalOnlyAsAWholeWord) {
  struct Case {
    const char* line;
    bool local;
    // The first word in upper case, with leading blanks skipped. A lone "  local" both sets the
    // local flag and comes back as the path "LOCAL".
    const char* configPath;
  } cases[] = {
      {"LOCAL", true, "LOCAL"},
      {"  local", true, "LOCAL"},
      {"marigold.cfg LOCAL", true, "MARIGOLD.CFG"},
      {"CONFIG Local /4", true, "CONFIG"},
      // A path that merely contains the word is a remote run.
      {"/usr/local/bbs/MARIGOLD.CFG", false, "/USR/LOCAL/BBS/MARIGOLD.CFG"},
      {"/home/localbbs/door.cfg /4", false, "/HOME/LOCALBBS/DOOR.CFG"},
      {"c:\\doors\\Local.cfg", false, "C:\\DOORS\\LOCAL.CFG"},
      {"door.cfg LOCALLY", false, "DOOR.CFG"},
      {"door.cfg xLOCAL", false, "DOOR.CFG"},
      {"", false, ""},
  };
  for (const Case& c : cases) {
    const auto parts = ParseCommandLine(c.line);
    EXPECT_EQ(parts.local, c.local) << c.line;
    EXPECT_EQ(parts.configPath, c.configPath) << c.line;
  }
}

// A second word that starts with a slash may be a path or an IRQ option. In these rows a further
// slash makes it a path, as in "/bbs/node3/DOOR.SYS", while "/12" and "/x" give no drop file.
// Unlike configPath, the result isn't upper-cased.
TEST(CommandLine, DropFilePathAsTheSecondWord) {
  struct Case {
    const char* line;
    const char* dropFile;  // "" = none: the configuration file's line 1 holds
  } cases[] = {
      {"/bbs/doors/marigold/MARIGOLD.CFG /bbs/node3/DOOR.SYS", "/bbs/node3/DOOR.SYS"},
      {"marigold.cfg temp3/door32.sys /4", "temp3/door32.sys"},  // case kept
      {"marigold.cfg /4", ""},
      {"marigold.cfg /12", ""},
      {"marigold.cfg /%irq%", ""},
      {"marigold.cfg /x", ""},  // a mistyped IRQ option stays one
      {"marigold.cfg DOOR.SYS", "DOOR.SYS"},
      {"marigold.cfg LOCAL", ""},
      {"marigold.cfg local /bbs/node3/DOOR.SYS", ""},  // only the second word
      {"marigold.cfg", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseCommandLine(c.line).dropFilePath, c.dropFile) << c.line;
  }
}

TEST(CommandLine, IrqOption) {
  struct Case {
    const char* line;
    IrqOption irq;
    // One character after the slash is kept, so "/12" yields "1". The %irq% form is reported
    // through the enum alone and leaves this empty.
    const char* text;
  } cases[] = {
      {"door.cfg", IrqOption::kNone, ""},       {"door.cfg /4", IrqOption::kGiven, "4"},
      {"door.cfg /12", IrqOption::kGiven, "1"}, {"door.cfg /%irq%", IrqOption::kEnvironment, ""},
      {"door.cfg %IRQ%", IrqOption::kNone, ""},  // no "/": not looked at
  };
  for (const Case& c : cases) {
    const auto parts = ParseCommandLine(c.line);
    EXPECT_EQ(parts.irq, c.irq) << c.line;
    EXPECT_EQ(parts.irqText, c.text) << c.line;
  }
}

}  // namespace
