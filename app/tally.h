// The caller tally MARI!.USR: how many times each caller has entered the door. Read and
// rewritten under an exclusive lock, replaced atomically.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"
#include "tamarack/core/door_files.h"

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

// The entries of a tally file, read a line at a time from `nextLine` (true and the line while
// there is one; the line lasts until the next call); throws AppFailure when the count line is
// missing or bad, or the file holds fewer entries than its count. A count above the capacity
// gives no entries and `oversized` set, and nothing past the count line is read. Entries past
// the count (a count line left too small) are entries as well; lines there that are not
// entries (blank ones among them) are left out, and reading stops after one entry more than
// the capacity. Names are read as keys (TallyKey), so whatever is read is written back in a
// form that reads the same.
struct ParsedTally {
  std::vector<TallyEntry> entries;
  bool oversized = false;
  std::string countLine;  // blanks around it removed
};
ParsedTally ParseTally(const std::function<bool(std::string_view&)>& nextLine);
// The same for a tally's bytes.
ParsedTally ParseTally(std::string_view bytes);

// The file's bytes: the count, then one `"name",calls` line per entry, CR LF after each.
std::string FormatTally(const std::vector<TallyEntry>& entries);

enum class TallyOutcome {
  kCounted,    // the caller's entry was incremented or appended; the file was rewritten
  kOversized,  // the file lists more than 500 callers: nothing changed
  kFull,       // a new caller and 500 entries already, or more than 500: nothing changed
};

// One call counted in the tally under its lock: what the count is and, when it was counted,
// the tally file with the new tally written beside the old one, until Commit puts it in place.
struct TallyUpdate {
  TallyOutcome outcome = TallyOutcome::kCounted;
  long long calls = 0;    // the caller's count including this call
  int position = 0;       // 1-based entry of the caller
  std::string countLine;  // kOversized: the count line as the file holds it
  // kCounted: the tally file being updated (locked until Commit).
  std::optional<tamarack::SharedFileUpdate> file;

  // The new tally in the old one's place, and the lock let go; fails with AppFailure leaving
  // the old tally (the lock let go all the same). Without a new tally, or a second time, it
  // does nothing.
  void Commit();
  // Lets go of the tally file: before Commit the count is given up and the old tally stays;
  // after it, the replaced file the door still holds gives its space back to the file system
  // (see SharedFileUpdate::Close).
  void Close();
};

// Points in the update a test can stop at: after the lock is taken, after the file is read,
// and after the new file is written, before the rename.
enum class TallyStep { kLocked, kRead, kBeforeRename };

// How long an update waits for a lock another node holds before it gives up.
inline constexpr std::int64_t kTallyLockPatienceMs = tamarack::kSharedFilePatienceMs;

// Adds one call for `key` to the tally at `path`, a file shared by all nodes
// (tamarack::SharedFileUpdate: through a symbolic link the target is locked and replaced,
// keeping its owner, group and permissions where the process may; where it cannot be replaced
// it is rewritten in place under the lock). PrepareTally goes as far as the new tally complete
// beside the old one, with the lock held: the count is known and a full disk or a directory
// closed to new files has failed already; the update's Commit then puts it in place, which the
// door does once the caller's first byte is on its way. UpdateTally does both. The door's form
// waits for the lock as the door waits (watching its caller); the others as `options` say.
TallyUpdate PrepareTally(tamarack::Door& door, const std::filesystem::path& path,
                         std::string_view key);
TallyUpdate PrepareTally(const std::filesystem::path& path, std::string_view key,
                         const tamarack::SharedFileOptions& options = {},
                         const std::function<void(TallyStep)>& hook = {});
TallyUpdate UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const std::function<void(TallyStep)>& hook);
TallyUpdate UpdateTally(const std::filesystem::path& path, std::string_view key,
                        const tamarack::SharedFileOptions& options = {},
                        const std::function<void(TallyStep)>& hook = {});

// The line that tells the sysop why a call was not counted (outcome other than kCounted).
std::string TallyNotice(const TallyUpdate& update);

}  // namespace marigold
