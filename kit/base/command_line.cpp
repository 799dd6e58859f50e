// Parsing the door's command line.
#include "tamarack/base/command_line.h"

#include <algorithm>
#include <vector>

#include "tamarack/base/values.h"

namespace tamarack {

namespace {

// A word that starts with "/" and has no other "/" and no ".": the IRQ option ("/4",
// "/%IRQ%", also a mistyped "/x"), never a path.
bool IsIrqWord(std::string_view word) {
  return !word.empty() && word[0] == '/' && word.find('/', 1) == std::string_view::npos &&
         word.find('.') == std::string_view::npos;
}

// The words of `text` (split at blanks).
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find(' ', start), text.size());
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

CommandLineParts ParseCommandLine(std::string_view commandLine) {
  CommandLineParts parts;
  parts.text = UpperAscii(TrimLeft(commandLine));
  const std::string& line = parts.text;
  parts.configPath = Trim(line.substr(0, line.find(' ')));
  for (std::string_view word : Words(line)) {
    if (word == "LOCAL") parts.local = true;
  }
  const std::string trimmed = TrimLeft(commandLine);
  const std::vector<std::string_view> given = Words(trimmed);
  if (!given.empty()) parts.configSpelling = std::string(given[0]);
  if (given.size() >= 2) {
    const std::string second = UpperAscii(given[1]);
    if (second != "LOCAL" && !IsIrqWord(second)) parts.dropFilePath = std::string(given[1]);
  }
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
