// The door's command line in its parts: the configuration path, the IRQ option and whether the
// run is a local test run. Parsing only; start-up, shutdown, the platform's choice of the
// sysop's terminal and the checker all read the command line through it.
#pragma once

#include <span>
#include <string>

namespace tamarack {

// Where the IRQ named on the command line comes from.
enum class IrqOption {
  kNone,         // no "/" on the command line
  kEnvironment,  // "/%IRQ%": the environment variable IRQ
  kGiven,        // "/N": the character after the first "/"
};

struct CommandLineParts {
  // The words joined by single blanks, leading blanks removed, a-z upper-cased: what the IRQ
  // option is looked for in.
  std::string text;
  std::string configPath;      // the first word, blanks trimmed at both ends, upper-cased
  std::string configSpelling;  // the same word as written (its letter case kept)
  // A word that is "LOCAL" (blanks around it aside), in any letter case. A word that merely
  // contains it (a path under /usr/local/, a directory "my local bbs") is not a local run.
  bool local = false;
  // The second word as given. The door takes it as the node's drop file (which then wins over
  // the configuration file's line 1) only when it names an existing file with a drop file's
  // name; anything else there (a node number "3" or "-N3", the IRQ option, LOCAL) is ignored.
  std::string secondWord;
  IrqOption irq = IrqOption::kNone;
  std::string irqText;  // kGiven: the text after the first "/" (its numeric value is the IRQ)
};

// The command line from the door's argument words, each one word whatever blanks it holds
// (a path with a blank stays whole). Words that are empty or only blanks stand for the blanks
// the line would have there: they are nobody's position.
CommandLineParts ParseCommandLine(std::span<const std::string> words);

}  // namespace tamarack
