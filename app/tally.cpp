// The caller tally.
#include "app/tally.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

#include "tamarack/base/values.h"

namespace marigold {
namespace {

constexpr char kFileName[] = "MARI!.USR";
// Of a count line shown to the sysop.
constexpr std::size_t kShownCountLength = 12;

// A call count: digits alone are taken exactly (a double holds whole numbers exactly only up to
// 2^53, and the door's own counts must read back as written); any other form as a number is
// read, rounded. A count too large to hold is kept at the largest one.
long long CallCount(std::string_view text) {
  constexpr long long kMost = std::numeric_limits<long long>::max();
  std::string_view digits = text;
  while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  if (!digits.empty() &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return ec == std::errc::result_out_of_range ? kMost : value;
  }
  const double calls = tamarack::NumericValue(text);
  // 2^63 and above do not convert.
  return calls < 0                             ? 0
         : calls >= static_cast<double>(kMost) ? kMost
                                               : static_cast<long long>(calls + 0.5);
}

// One `"name",calls` entry; an unquoted name runs up to the comma.
TallyEntry ParseEntry(const std::string& line, std::size_t lineNumber) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  TallyEntry entry;
  std::size_t rest;
  if (i < line.size() && line[i] == '"') {
    const std::size_t close = line.find('"', i + 1);
    if (close == std::string::npos) {
      throw AppFailure(kFileName, "line " + std::to_string(lineNumber) + " has an unclosed name");
    }
    entry.name = TallyKey(std::string_view(line).substr(i + 1, close - i - 1));
    rest = close + 1;
  } else {
    // An unquoted name may hold quotes; as a key it holds apostrophes instead, so that it is
    // written back in quotes that read again.
    const std::size_t comma = line.find(',', i);
    entry.name = TallyKey(
        tamarack::TrimRight(line.substr(i, comma == std::string::npos ? comma : comma - i)));
    rest = comma == std::string::npos ? line.size() : comma;
  }
  while (rest < line.size() && line[rest] == ' ') ++rest;
  if (rest >= line.size() || line[rest] != ',') {
    throw AppFailure(kFileName, "line " + std::to_string(lineNumber) + " has no call count");
  }
  entry.calls = CallCount(std::string_view(line).substr(rest + 1));
  return entry;
}

}  // namespace

std::string TallyKey(std::string_view userName) {
  std::string key(userName);
  for (char& c : key) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"') {
      c = '\'';
    } else if (u < 32) {
      c = ' ';
    }
  }
  return key;
}

ParsedTally ParseTally(const std::function<bool(std::string_view&)>& nextLine) {
  std::string_view line;
  if (!nextLine(line) || tamarack::Trim(line).empty()) {
    throw AppFailure(kFileName, "the count line is missing");
  }
  const std::string countText = tamarack::TrimLeft(line);
  ParsedTally parsed;
  parsed.countLine = tamarack::Trim(countText);
  const std::size_t digit = (countText[0] == '+' || countText[0] == '-') ? 1 : 0;
  if (digit >= countText.size() || countText[digit] < '0' || countText[digit] > '9') {
    throw AppFailure(kFileName, "the count line does not hold a caller count");
  }
  const double count = tamarack::NumericValue(countText);
  // The count line alone says so: nothing more is read.
  if (count > kTallyCapacity) {
    parsed.oversized = true;
    return parsed;
  }
  if (count < 0 || count != static_cast<double>(static_cast<long long>(count))) {
    throw AppFailure(kFileName, "the count line does not hold a caller count");
  }
  const auto n = static_cast<std::size_t>(count);
  // The counted lines are all there before any of them is read as an entry.
  std::vector<std::string> counted;
  while (counted.size() < n && nextLine(line)) counted.emplace_back(line);
  if (counted.size() < n) {
    throw AppFailure(kFileName, "it lists " + std::to_string(counted.size()) +
                                    " callers but its count says " + std::to_string(n));
  }
  for (std::size_t i = 0; i < n; ++i) parsed.entries.push_back(ParseEntry(counted[i], i + 2));
  // Callers past a count left too small are callers all the same.
  for (std::size_t lineNumber = n + 2; parsed.entries.size() <= kTallyCapacity && nextLine(line);
       ++lineNumber) {
    try {
      parsed.entries.push_back(ParseEntry(std::string(line), lineNumber));
    } catch (const AppFailure&) {
      // Not an entry (a blank line, a note): never was one.
    }
  }
  return parsed;
}

ParsedTally ParseTally(std::string_view bytes) {
  const std::vector<std::string> lines = tamarack::TextLines(bytes);
  std::size_t next = 0;
  return ParseTally([&](std::string_view& line) {
    if (next == lines.size()) return false;
    line = lines[next++];
    return true;
  });
}

std::string FormatTally(const std::vector<TallyEntry>& entries) {
  std::string out = std::to_string(entries.size()) + "\r\n";
  for (const TallyEntry& e : entries) {
    out += '"';
    out += e.name;
    out += "\",";
    out += std::to_string(e.calls);
    out += "\r\n";
  }
  return out;
}

namespace {

// What a failure of the tally file tells the sysop.
AppFailure TallyFailure(const tamarack::DoorFileFailure& failure) {
  return AppFailure(kFileName, failure.problem);
}

// The count of a call for `key` in the tally `file` has open and locked.
TallyUpdate CountCall(tamarack::SharedFileUpdate file, std::string_view key,
                      const std::function<void(TallyStep)>& step) {
  step(TallyStep::kLocked);
  ParsedTally tally;
  try {
    tally = ParseTally([&file](std::string_view& line) { return file.ReadLine(line); });
  } catch (const tamarack::DoorFileFailure& failure) {
    throw TallyFailure(failure);
  }
  step(TallyStep::kRead);
  TallyUpdate update;
  if (tally.oversized) {
    update.outcome = TallyOutcome::kOversized;
    update.countLine = tally.countLine;
    return update;
  }
  std::vector<TallyEntry>& entries = tally.entries;
  std::size_t pos = 0;
  while (pos < entries.size() && entries[pos].name != key) ++pos;
  // More entries than it can hold (past a count left too small): kept as they are.
  if (entries.size() > kTallyCapacity) {
    update.outcome = TallyOutcome::kFull;
    return update;
  }
  if (pos == entries.size()) {
    if (entries.size() >= kTallyCapacity) {
      update.outcome = TallyOutcome::kFull;
      return update;
    }
    entries.push_back(TallyEntry{std::string(key), 0});
  }
  if (entries[pos].calls < std::numeric_limits<long long>::max()) ++entries[pos].calls;
  update.calls = entries[pos].calls;
  update.position = static_cast<int>(pos + 1);
  try {
    file.Write(FormatTally(entries));
  } catch (const tamarack::DoorFileFailure& failure) {
    throw TallyFailure(failure);
  }
  update.file.emplace(std::move(file));
  return update;
}

// The hook's steps; the last of them is the file's, just before its rename.
std::function<void(TallyStep)> Steps(const std::function<void(TallyStep)>& hook) {
  return [hook](TallyStep s) {
    if (hook) hook(s);
  };
}

}  // namespace

void TallyUpdate::Commit() {
  if (!file) return;
  try {
    file->Commit();
  } catch (const tamarack::DoorFileFailure& failure) {
    file.reset();
    throw TallyFailure(failure);
  }
}

void TallyUpdate::Close() {
  file.reset();
}

TallyUpdate PrepareTally(tamarack::Door& door, const std::filesystem::path& path,
                         std::string_view key) {
  try {
    return CountCall(tamarack::SharedFileUpdate(door, path, {.patienceMs = kTallyLockPatienceMs}),
                     key, Steps({}));
  } catch (const tamarack::DoorFileFailure& failure) {
    throw TallyFailure(failure);
  }
}

TallyUpdate PrepareTally(const std::filesystem::path& path, std::string_view key,
                         const tamarack::SharedFileOptions& options,
                         const std::function<void(TallyStep)>& hook) {
  const auto step = Steps(hook);
  tamarack::SharedFileOptions withHook = options;
  withHook.beforeRename = [step, before = options.beforeRename] {
    if (before) before();
    step(TallyStep::kBeforeRename);
  };
  try {
    return CountCall(tamarack::SharedFileUpdate(path, std::move(withHook)), key, step);
  } catch (const tamarack::DoorFileFailure& failure) {
    throw TallyFailure(failure);
  }
}

TallyUpdate UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const std::function<void(TallyStep)>& hook) {
  return UpdateTally(path, key, tamarack::SharedFileOptions{}, hook);
}

TallyUpdate UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const tamarack::SharedFileOptions& options,
                        const std::function<void(TallyStep)>& hook) {
  TallyUpdate update = PrepareTally(path, key, options, hook);
  update.Commit();
  return update;
}

std::string TallyNotice(const TallyUpdate& result) {
  switch (result.outcome) {
    case TallyOutcome::kCounted:
      break;
    case TallyOutcome::kFull:
      return std::string(kFileName) + ": it is full (" + std::to_string(kTallyCapacity) +
             " callers); new callers are not counted";
    case TallyOutcome::kOversized: {
      std::string shown;
      for (char c : result.countLine.substr(0, kShownCountLength)) {
        shown += (c >= ' ' && c <= '~') ? c : '?';
      }
      return std::string(kFileName) + ": its count (" + shown + ") is over " +
             std::to_string(kTallyCapacity) + "; nobody is counted";
    }
  }
  return {};
}

}  // namespace marigold
