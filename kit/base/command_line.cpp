// Parsing the door's command line.
#include "tamarack/base/command_line.h"

#include <vector>

#include "tamarack/base/values.h"

namespace tamarack {

// Gathers the words into one upper-cased text in a single pass, then picks the separate parts out
// of it. Words that are blank after trimming are dropped, so first and second mean positions among
// the remaining words, while LOCAL counts at any position and in any letter case.
CommandLineParts ParseCommandLine(std::span<const std::string> words) {
  CommandLineParts parts;
  std::vector<const std::string*> given;
  for (const std::string& word : words) {
    if (Trim(word).empty()) continue;
    given.push_back(&word);
    if (UpperAscii(Trim(word)) == "LOCAL") parts.local = true;
    if (!parts.text.empty()) parts.text += ' ';
    // The blank appended just above makes the text non-empty, so only the first word loses its
    // leading blanks.
    parts.text += UpperAscii(parts.text.empty() ? TrimLeft(word) : word);
  }
  if (!given.empty()) {
    parts.configSpelling = Trim(*given[0]);
    parts.configPath = UpperAscii(parts.configSpelling);
  }
  if (given.size() >= 2) parts.secondWord = *given[1];
  const std::string& line = parts.text;
  if (const auto slash = line.find('/'); slash != std::string::npos) {
    if (line.find("%IRQ%") != std::string::npos) {
      parts.irq = IrqOption::kEnvironment;
    } else {
      parts.irq = IrqOption::kGiven;
      parts.irqText = line.substr(slash + 1, 1);
    }
  }
  return parts;
}

}  // namespace tamarack
