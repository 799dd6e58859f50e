// The caller tally.
#include "app/tally.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>

#include "kit/base/values.h"
#include "platform/files.h"

namespace marigold {
namespace {

constexpr char kFileName[] = "MARI!.USR";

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
    entry.name = line.substr(i + 1, close - i - 1);
    rest = close + 1;
  } else {
    const std::size_t comma = line.find(',', i);
    entry.name =
        tamarack::TrimRight(line.substr(i, comma == std::string::npos ? comma : comma - i));
    rest = comma == std::string::npos ? line.size() : comma;
  }
  while (rest < line.size() && line[rest] == ' ') ++rest;
  if (rest >= line.size() || line[rest] != ',') {
    throw AppFailure(kFileName, "line " + std::to_string(lineNumber) + " has no call count");
  }
  const double calls = tamarack::NumericValue(std::string_view(line).substr(rest + 1));
  // A count too large to hold is kept at the largest one (2^63 and above do not convert).
  constexpr long long kMost = std::numeric_limits<long long>::max();
  entry.calls = calls < 0                             ? 0
                : calls >= static_cast<double>(kMost) ? kMost
                                                      : static_cast<long long>(calls + 0.5);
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

ParsedTally ParseTally(std::string_view bytes) {
  const std::vector<std::string> lines = tamarack::platform::SplitTextLines(bytes);
  if (lines.empty() || tamarack::Trim(lines[0]).empty()) {
    throw AppFailure(kFileName, "the count line is missing");
  }
  const std::string countText = tamarack::TrimLeft(lines[0]);
  const std::size_t digit = (countText[0] == '+' || countText[0] == '-') ? 1 : 0;
  if (digit >= countText.size() || countText[digit] < '0' || countText[digit] > '9') {
    throw AppFailure(kFileName, "the count line does not hold a caller count");
  }
  const double count = tamarack::NumericValue(countText);
  ParsedTally parsed;
  if (count > kTallyCapacity) {
    parsed.oversized = true;
    return parsed;
  }
  if (count < 0 || count != static_cast<double>(static_cast<long long>(count))) {
    throw AppFailure(kFileName, "the count line does not hold a caller count");
  }
  const auto n = static_cast<std::size_t>(count);
  if (lines.size() - 1 < n) {
    throw AppFailure(kFileName, "it lists " + std::to_string(lines.size() - 1) +
                                    " callers but its count says " + std::to_string(n));
  }
  for (std::size_t i = 1; i <= n; ++i) parsed.entries.push_back(ParseEntry(lines[i], i + 1));
  return parsed;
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

// The tally file opened and locked; the lock is on the file that the name still names (a
// concurrent update may have renamed a new file over the one we opened).
class LockedFile {
 public:
  explicit LockedFile(const std::filesystem::path& path) {
    for (;;) {
      fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      if (fd_ < 0) {
        if (errno == ENOENT) throw AppFailure(kFileName, "the file is missing");
        throw AppFailure(kFileName, std::string("cannot be opened: ") + std::strerror(errno));
      }
      while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) {
          const int e = errno;
          ::close(fd_);
          throw AppFailure(kFileName, std::string("cannot be locked: ") + std::strerror(e));
        }
      }
      struct stat opened {
      }, named{};
      if (::fstat(fd_, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
          opened.st_ino == named.st_ino && opened.st_dev == named.st_dev) {
        return;
      }
      ::close(fd_);
    }
  }
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() { ::close(fd_); }

  std::string ReadAll() {
    std::string out;
    char buf[65536];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0)
        throw AppFailure(kFileName, std::string("cannot be read: ") + std::strerror(errno));
      if (n == 0) return out;
      out.append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_ = -1;
};

}  // namespace

TallyResult UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const std::function<void(TallyStep)>& hook) {
  auto step = [&](TallyStep s) {
    if (hook) hook(s);
  };
  LockedFile file(path);
  step(TallyStep::kLocked);
  ParsedTally tally = ParseTally(file.ReadAll());
  step(TallyStep::kRead);
  TallyResult result;
  if (tally.oversized) {
    result.outcome = TallyOutcome::kOversized;
    return result;
  }
  std::vector<TallyEntry>& entries = tally.entries;
  std::size_t pos = 0;
  while (pos < entries.size() && entries[pos].name != key) ++pos;
  if (pos == entries.size()) {
    if (entries.size() >= kTallyCapacity) {
      result.outcome = TallyOutcome::kFull;
      return result;
    }
    entries.push_back(TallyEntry{std::string(key), 0});
  }
  if (entries[pos].calls < std::numeric_limits<long long>::max()) ++entries[pos].calls;
  result.calls = entries[pos].calls;
  result.position = static_cast<int>(pos + 1);
  try {
    tamarack::platform::ReplaceFileAtomically(path, FormatTally(entries),
                                              [&] { step(TallyStep::kBeforeRename); });
  } catch (const std::system_error& e) {
    throw AppFailure(kFileName, std::string("cannot be rewritten: ") + e.code().message());
  }
  return result;
}

}  // namespace marigold
