// The caller tally MARI!.USR: how many times each caller has entered the door. Read and
// rewritten under an exclusive lock, replaced atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace marigold {

inline constexpr int kTallyCapacity = 500;

// A failure of the door's own files: which file and what is wrong with it.
class AppFailure : public std::runtime_error {
 public:
  AppFailure(std::string file, std::string problem)
      : std::runtime_error(file + ": " + problem), file_(std::move(file)) {}
  const std::string& File() const { return file_; }

 private:
  std::string file_;
};

struct TallyEntry {
  std::string name;
  long long calls = 0;
  friend bool operator==(const TallyEntry&, const TallyEntry&) = default;
};

// The name a caller is stored and searched under: a double quote becomes an apostrophe and a
// control character (codes 0-31) a blank, so no name can split a line or forge an entry.
std::string TallyKey(std::string_view userName);

// The entries of a tally file; throws AppFailure when the count line is missing or bad, or the
// file holds fewer entries than its count. A count above the capacity gives no entries and
// `oversized` set.
struct ParsedTally {
  std::vector<TallyEntry> entries;
  bool oversized = false;
};
ParsedTally ParseTally(std::string_view bytes);

// The file's bytes: the count, then one `"name",calls` line per entry, CR LF after each.
std::string FormatTally(const std::vector<TallyEntry>& entries);

enum class TallyOutcome {
  kCounted,    // the caller's entry was incremented or appended; the file was rewritten
  kOversized,  // the file lists more than 500 callers: nothing changed
  kFull,       // a new caller and 500 entries already: nothing changed
};

struct TallyResult {
  TallyOutcome outcome = TallyOutcome::kCounted;
  long long calls = 0;  // the caller's count including this call
  int position = 0;     // 1-based entry of the caller
};

// Points in the update a test can stop at: after the lock is taken, after the file is read,
// and after the new file is written, before the rename.
enum class TallyStep { kLocked, kRead, kBeforeRename };

// Adds one call for `key` to the tally at `path`.
TallyResult UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const std::function<void(TallyStep)>& hook = {});

}  // namespace marigold
