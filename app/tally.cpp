// The caller tally.
#include "app/tally.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/files.h"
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

AppFailure OwnFileFailure(std::string file, const std::system_error& e, std::string_view action) {
  if (dynamic_cast<const tamarack::platform::NotRegularFile*>(&e) != nullptr) {
    return AppFailure(std::move(file), "it is not a regular file");
  }
  switch (e.code().value()) {
    case ENOENT:
      return AppFailure(std::move(file), "the file is missing");
    case EFBIG:
      return AppFailure(
          std::move(file),
          "it is larger than " + std::to_string(tamarack::platform::kMaxReadBytes >> 20) + " MiB");
    default:
      return AppFailure(std::move(file), std::string(action) + ": " + e.code().message());
  }
}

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
  ParsedTally parsed;
  parsed.countLine = tamarack::Trim(countText);
  const std::size_t digit = (countText[0] == '+' || countText[0] == '-') ? 1 : 0;
  if (digit >= countText.size() || countText[digit] < '0' || countText[digit] > '9') {
    throw AppFailure(kFileName, "the count line does not hold a caller count");
  }
  const double count = tamarack::NumericValue(countText);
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
  // Callers past a count left too small are callers all the same.
  for (std::size_t i = n + 1; i < lines.size() && parsed.entries.size() <= kTallyCapacity; ++i) {
    try {
      parsed.entries.push_back(ParseEntry(lines[i], i + 1));
    } catch (const AppFailure&) {
      // Not an entry (a blank line, a note): never was one.
    }
  }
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

std::int64_t SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The tally file opened and locked. Through a symbolic link the target is locked, as it is the
// file that is replaced. The lock is on the file that the name still names (a concurrent update
// may have renamed a new file over the one we opened). The lock is tried without blocking, so
// that the waiting can watch the caller and give up.
class LockedFile {
 public:
  LockedFile(const std::filesystem::path& path, const LockWait& wait) {
    std::optional<std::int64_t> waitingSince;
    std::int64_t pauseMs = kLockFirstPauseMs;
    for (;;) {
      try {
        target_ = tamarack::platform::FinalTarget(path);
        fd_ = tamarack::platform::OpenRegularFile(target_, O_RDWR);
      } catch (const std::system_error& e) {
        throw OwnFileFailure(kFileName, e, "cannot be opened");
      }
      while (::flock(fd_.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) {
          throw AppFailure(kFileName, std::string("cannot be locked: ") + std::strerror(errno));
        }
        const std::int64_t now = wait.nowMs ? wait.nowMs() : SteadyMs();
        if (!waitingSince) waitingSince = now;
        if (now - *waitingSince >= wait.patienceMs) {
          throw AppFailure(kFileName, "another node has held it locked for " +
                                          std::to_string(wait.patienceMs / 1000) + " seconds");
        }
        if (wait.pause) {
          wait.pause(pauseMs);
        } else {
          ::poll(nullptr, 0, static_cast<int>(pauseMs));
        }
        pauseMs = std::min(pauseMs * 2, kLockLongestPauseMs);
      }
      pauseMs = kLockFirstPauseMs;
      struct stat named {};
      if (::fstat(fd_.Get(), &opened_) == 0 && ::stat(target_.c_str(), &named) == 0 &&
          opened_.st_ino == named.st_ino && opened_.st_dev == named.st_dev) {
        return;
      }
      fd_ = tamarack::platform::FileDescriptor();
    }
  }

  const std::filesystem::path& Target() const { return target_; }
  int Fd() const { return fd_.Get(); }
  // The locked file's status, taken once it was locked.
  const struct stat& Opened() const { return opened_; }
  // The descriptor, unlocked, for the caller to keep: a node waiting for the lock of the file
  // it opened before the rename takes it at once and goes on to the new file.
  tamarack::platform::FileDescriptor Take() {
    ::flock(fd_.Get(), LOCK_UN);
    return std::move(fd_);
  }

  std::string ReadAll() {
    try {
      return tamarack::platform::ReadOpenFile(fd_.Get(), target_, &opened_);
    } catch (const std::system_error& e) {
      throw OwnFileFailure(kFileName, e, "cannot be read");
    }
  }

 private:
  std::filesystem::path target_;
  tamarack::platform::FileDescriptor fd_;
  struct stat opened_ {};
};

}  // namespace

struct PendingTally {
  LockedFile file;
  tamarack::platform::Replacement replacement;
};

TallyResult::TallyResult() = default;
TallyResult::TallyResult(TallyResult&&) noexcept = default;
TallyResult& TallyResult::operator=(TallyResult&& other) noexcept {
  if (this == &other) return *this;
  CommitQuietly();
  outcome = other.outcome;
  calls = other.calls;
  position = other.position;
  countLine = std::move(other.countLine);
  replaced = std::move(other.replaced);
  pending = std::move(other.pending);
  return *this;
}

TallyResult::~TallyResult() {
  CommitQuietly();
}

void TallyResult::CommitQuietly() noexcept {
  try {
    Commit();
  } catch (...) {
    // Ending already, or taking another count's place: the old tally stays.
  }
}

void TallyResult::Commit() {
  if (!pending) return;
  const std::unique_ptr<PendingTally> p = std::move(pending);
  try {
    p->replacement.Commit();
  } catch (const std::system_error& e) {
    throw AppFailure(kFileName, std::string("cannot be rewritten: ") + e.code().message());
  }
  replaced = p->file.Take();
}

TallyResult UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const std::function<void(TallyStep)>& hook) {
  return UpdateTally(path, key, LockWait{}, hook);
}

TallyResult UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const LockWait& wait, const std::function<void(TallyStep)>& hook) {
  TallyResult result = PrepareTally(path, key, wait, hook);
  result.Commit();
  return result;
}

TallyResult PrepareTally(const std::filesystem::path& path, std::string_view key,
                         const LockWait& wait, const std::function<void(TallyStep)>& hook) {
  auto step = [hook](TallyStep s) {
    if (hook) hook(s);
  };
  LockedFile file(path, wait);
  step(TallyStep::kLocked);
  ParsedTally tally = ParseTally(file.ReadAll());
  step(TallyStep::kRead);
  TallyResult result;
  if (tally.oversized) {
    result.outcome = TallyOutcome::kOversized;
    result.countLine = tally.countLine;
    return result;
  }
  std::vector<TallyEntry>& entries = tally.entries;
  std::size_t pos = 0;
  while (pos < entries.size() && entries[pos].name != key) ++pos;
  // More entries than it can hold (past a count left too small): kept as they are.
  if (entries.size() > kTallyCapacity) {
    result.outcome = TallyOutcome::kFull;
    return result;
  }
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
    tamarack::platform::Replacement replacement = tamarack::platform::PrepareReplacement(
        file.Target(), FormatTally(entries),
        {.beforeRename = [step] { step(TallyStep::kBeforeRename); },
         .lockedByCaller = true,
         .targetStatus = &file.Opened(),
         .targetFd = file.Fd(),
         .inPlaceAsLastResort = true});
    result.pending.reset(new PendingTally{std::move(file), std::move(replacement)});
  } catch (const std::system_error& e) {
    throw AppFailure(kFileName, std::string("cannot be rewritten: ") + e.code().message());
  }
  return result;
}

std::string TallyNotice(const TallyResult& result) {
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
