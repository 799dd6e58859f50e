// The caller tally MARI!.USR: how many times each caller has entered the door. Read and
// rewritten under an exclusive lock, replaced atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files.h"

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

// The failure of a system call on one of the door's files: "the file is missing", "it is not a
// regular file", "it is larger than 16 MiB", or `action` with the system's reason.
AppFailure OwnFileFailure(std::string file, const std::system_error& e, std::string_view action);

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
// `oversized` set. Entries past the count (a count line left too small) are entries as well;
// lines there that are not entries (blank ones among them) are left out, and reading stops
// after one entry more than the capacity. Names are read as keys (TallyKey), so whatever is
// read is written back in a form that reads the same.
struct ParsedTally {
  std::vector<TallyEntry> entries;
  bool oversized = false;
  std::string countLine;  // blanks around it removed
};
ParsedTally ParseTally(std::string_view bytes);

// The file's bytes: the count, then one `"name",calls` line per entry, CR LF after each.
std::string FormatTally(const std::vector<TallyEntry>& entries);

enum class TallyOutcome {
  kCounted,    // the caller's entry was incremented or appended; the file was rewritten
  kOversized,  // the file lists more than 500 callers: nothing changed
  kFull,       // a new caller and 500 entries already, or more than 500: nothing changed
};

struct PendingTally;

struct TallyResult {
  TallyResult();
  TallyResult(TallyResult&&) noexcept;
  // A count not yet put in place is put there first, as far as it can be.
  TallyResult& operator=(TallyResult&&) noexcept;
  // A count not yet put in place is put there now, as far as it can be.
  ~TallyResult();

  // kCounted by PrepareTally: the new tally, complete beside the old one, renamed over it and
  // the lock let go; fails with AppFailure leaving the old tally. Afterwards, does nothing.
  void Commit();

  TallyOutcome outcome = TallyOutcome::kCounted;
  long long calls = 0;    // the caller's count including this call
  int position = 0;       // 1-based entry of the caller
  std::string countLine;  // kOversized: the count line as the file holds it
  // The file the update replaced, still open but no longer locked: its space is given back to
  // the file system (on a disk mounted with discard, a wait for the device) when the last
  // holder lets it go, so the door keeps it until the caller has the screen and reads it.
  tamarack::platform::FileDescriptor replaced;
  // PrepareTally's locked file and new content, until Commit.
  std::unique_ptr<PendingTally> pending;

 private:
  void CommitQuietly() noexcept;
};

// Points in the update a test can stop at: after the lock is taken, after the file is read,
// and after the new file is written, before the rename.
enum class TallyStep { kLocked, kRead, kBeforeRename };

// How long an update waits for a lock another node holds before it gives up.
inline constexpr std::int64_t kTallyLockPatienceMs = 30000;

// Between tries of a lock held elsewhere: a node holds it for well under a millisecond, so the
// first pause is short; it doubles with each failed try up to the longest, which bounds the
// time a lock let go waits unnoticed.
inline constexpr std::int64_t kLockFirstPauseMs = 1;
inline constexpr std::int64_t kLockLongestPauseMs = 16;

// How an update waits while another node holds the tally's lock: the lock is tried again and
// again, with `pause(ms)` between tries (a wait of about ms, which may end the door by
// throwing; from kLockFirstPauseMs doubling to kLockLongestPauseMs, and from the first again
// once a lock was had); once `patienceMs` have passed on `nowMs` without it, the update fails
// with AppFailure. Without `pause` and `nowMs`, the system's steady clock.
struct LockWait {
  std::function<void(std::int64_t ms)> pause;
  std::function<std::int64_t()> nowMs;
  std::int64_t patienceMs = kTallyLockPatienceMs;
};

// Adds one call for `key` to the tally at `path` (through a symbolic link: the target is
// locked and replaced, keeping its owner, group and permissions where the process may; where
// it cannot be replaced, a directory closed to new files, a refused rename or other names,
// it is rewritten in place under the lock, see platform::ReplaceOptions::inPlaceAsLastResort).
// PrepareTally goes as far as the new tally complete beside the old one, with the lock held:
// the count is known and a full disk or a directory closed to new files has failed already;
// the result's Commit then renames it into place, which the door does once the caller's first
// byte is on its way. UpdateTally does both.
TallyResult PrepareTally(const std::filesystem::path& path, std::string_view key,
                         const LockWait& wait, const std::function<void(TallyStep)>& hook = {});
TallyResult UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const std::function<void(TallyStep)>& hook = {});
TallyResult UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const LockWait& wait, const std::function<void(TallyStep)>& hook = {});

// The line that tells the sysop why a call was not counted (outcome other than kCounted).
std::string TallyNotice(const TallyResult& result);

}  // namespace marigold
