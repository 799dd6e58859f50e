// The door's command line in its parts: the configuration path, the IRQ option and whether the
// run is a local test run. Parsing only; start-up, shutdown, the platform's choice of the
// sysop's terminal and the checker all read the command line through it.
#pragma once

#include <string>
#include <string_view>

namespace tamarack {

// Where the IRQ named on the command line comes from.
enum class IrqOption {
  kNone,         // no "/" on the command line
  kEnvironment,  // "/%IRQ%": the environment variable IRQ
  kGiven,        // "/N": the character after the first "/"
};

struct CommandLineParts {
  std::string text;            // leading blanks removed, a-z upper-cased
  std::string configPath;      // the first word of `text`
  std::string configSpelling;  // the configuration path as written (its letter case kept)
  // "LOCAL" as a whole blank-separated word, in any letter case. A word that merely contains
  // it (a path under /usr/local/) is not a local run.
  bool local = false;
  // The second word, as given (letter case kept), when it is neither the IRQ option (a word
  // "/N" or "/%IRQ%": a "/" with no other "/" or "." after it) nor LOCAL: the drop file's
  // path, which then wins over the configuration file's line 1.
  // One installation serves every node: the board puts each node's drop file there.
  std::string dropFilePath;
  IrqOption irq = IrqOption::kNone;
  std::string irqText;  // kGiven: the text after the first "/" (its numeric value is the IRQ)
};

CommandLineParts ParseCommandLine(std::string_view commandLine);

}  // namespace tamarack
