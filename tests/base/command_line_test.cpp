// The command line in its parts, from the door's argument words.
#include "tamarack/base/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tamarack::IrqOption;
using tamarack::ParseCommandLine;
using Words = std::vector<std::string>;

// Brackets keep empty and blank words visible in a failure message: {"", "  "} prints as [][  ],
// while an empty list prints nothing.
std::string Shown(const Words& words) {
  std::string text;
  for (const std::string& w : words) text += "[" + w + "]";
  return text;
}

// LOCAL counts in any position and in any case, with blanks around it ignored, but only when it is
// a whole argument. {"door.cfg local"} is a single argument, so it stays remote and the entire
// text becomes the path.
TEST(CommandLine, LocalOnlyAsAWordOfItsOwn) {
  struct Case {
    Words words;
    bool local;
    // The first word that is not blank, trimmed and upper-cased. It is filled even when that word
    // is LOCAL itself, and is empty when no such word exists.
    const char* configPath;
  } cases[] = {
      {{"LOCAL"}, true, "LOCAL"},
      {{"  local"}, true, "LOCAL"},
      {{"marigold.cfg", "LOCAL"}, true, "MARIGOLD.CFG"},
      {{"CONFIG", "Local", "/4"}, true, "CONFIG"},
      {{"door.cfg", "/4", " local "}, true, "DOOR.CFG"},
      // A path that merely contains the word is a remote run, also when the word stands
      // between blanks inside one argument.
      {{"/usr/local/bbs/MARIGOLD.CFG"}, false, "/USR/LOCAL/BBS/MARIGOLD.CFG"},
      {{"/home/localbbs/door.cfg", "/4"}, false, "/HOME/LOCALBBS/DOOR.CFG"},
      {{"c:\\doors\\Local.cfg"}, false, "C:\\DOORS\\LOCAL.CFG"},
      {{"my local bbs/MARIGOLD.CFG"}, false, "MY LOCAL BBS/MARIGOLD.CFG"},
      {{"door.cfg", "my local bbs/DOOR.SYS"}, false, "DOOR.CFG"},
      {{"door.cfg local"}, false, "DOOR.CFG LOCAL"},
      {{"door.cfg", "LOCALLY"}, false, "DOOR.CFG"},
      {{"door.cfg", "xLOCAL"}, false, "DOOR.CFG"},
      {{}, false, ""},
      {{"", "  "}, false, ""},
  };
  for (const Case& c : cases) {
    const auto parts = ParseCommandLine(c.words);
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the words
    // identify the row that failed.
    EXPECT_EQ(parts.local, c.local) << Shown(c.words);
    EXPECT_EQ(parts.configPath, c.configPath) << Shown(c.words);
  }
}

TEST(CommandLine, WordsStayWholeAndBlankWordsHoldNoPlace) {
  struct Case {
    Words words;
    // Blanks at the front of the line are dropped but inner ones stay: "  marigold.cfg " and "-N3"
    // join with two blanks, one trailing the first word and one joining them.
    const char* text;            // upper-cased, joined by blanks
    const char* configSpelling;  // the first word as written
    // Counted after blank words are skipped, so {"", "marigold.cfg", " ", "3", "/4"} gives "3". It
    // keeps its case, and is empty when there is only one word.
    const char* secondWord;
  } cases[] = {
      {{"/bbs/doors/MARIGOLD.CFG", "/bbs/node3/DOOR.SYS"},
       "/BBS/DOORS/MARIGOLD.CFG /BBS/NODE3/DOOR.SYS",
       "/bbs/doors/MARIGOLD.CFG",
       "/bbs/node3/DOOR.SYS"},
      {{"/srv/my bbs/Marigold.cfg", "/srv/my bbs/node 3/door.sys"},
       "/SRV/MY BBS/MARIGOLD.CFG /SRV/MY BBS/NODE 3/DOOR.SYS",
       "/srv/my bbs/Marigold.cfg",
       "/srv/my bbs/node 3/door.sys"},
      {{"  marigold.cfg ", "-N3"}, "MARIGOLD.CFG  -N3", "marigold.cfg", "-N3"},
      {{"", "marigold.cfg", " ", "3", "/4"}, "MARIGOLD.CFG 3 /4", "marigold.cfg", "3"},
      {{"marigold.cfg", "local", "/bbs/node3/DOOR.SYS"},
       "MARIGOLD.CFG LOCAL /BBS/NODE3/DOOR.SYS",
       "marigold.cfg",
       "local"},  // only the second word is ever a drop file
      {{"marigold.cfg"}, "MARIGOLD.CFG", "marigold.cfg", ""},
  };
  for (const Case& c : cases) {
    const auto parts = ParseCommandLine(c.words);
    EXPECT_EQ(parts.text, c.text) << Shown(c.words);
    EXPECT_EQ(parts.configSpelling, c.configSpelling) << Shown(c.words);
    EXPECT_EQ(parts.secondWord, c.secondWord) << Shown(c.words);
  }
}

// Only one character after the slash is taken, so "/12" yields "1".
TEST(CommandLine, IrqOption) {
  struct Case {
    Words words;
    IrqOption irq;
    // Empty for both kNone and kEnvironment, so only the enum value tells those two apart.
    const char* text;
  } cases[] = {
      {{"door.cfg"}, IrqOption::kNone, ""},
      {{"door.cfg", "/4"}, IrqOption::kGiven, "4"},
      {{"door.cfg", "/12"}, IrqOption::kGiven, "1"},
      {{"door.cfg", "/%irq%"}, IrqOption::kEnvironment, ""},
      {{"door.cfg", "%IRQ%"}, IrqOption::kNone, ""},  // no "/": not looked at
      {{"door.cfg /4"}, IrqOption::kGiven, "4"},      // anywhere on the line, as the text goes
  };
  for (const Case& c : cases) {
    const auto parts = ParseCommandLine(c.words);
    EXPECT_EQ(parts.irq, c.irq) << Shown(c.words);
    EXPECT_EQ(parts.irqText, c.text) << Shown(c.words);
  }
}

}  // namespace
