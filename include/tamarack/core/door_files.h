// A door's own files: the settings, lists and tallies a door keeps beside the board's drop file.
// A missing file is an answer, not a failure; a file is always replaced whole, so a reader finds
// the old content or the new; and a file every node shares is updated under its lock, with the
// door still watching its caller while another node holds it.
//
// How these differ from the kit's file routines in tamarack/base/kit_files.h, which fail as a
// kit routine fails (a RunTimeFailure with the kit's error number and the system's text):
// - ReadFileOrFail fails with error 53 on a missing file; ReadDoorFile returns nothing for it.
// - ReadLinesOrFail is ReadFileOrFail in lines; ReadDoorFileLines returns nothing for a missing
//   file, as ReadDoorFile does.
// - WriteFileOrFail rewrites the file in place where it cannot be replaced (a drop file the
//   board owns, in a directory the door may not create files in); ReplaceDoorFile never writes
//   in place, so a reader without a lock never sees half a file.
// - ReplaceFileOrFail makes the same replacement as ReplaceDoorFile; it fails with the kit's
//   numbered failure, ReplaceDoorFile with a DoorFileFailure that says what is wrong in words.
// - AppendFileOrFail appends in one write (a log several nodes share); for a file that nodes
//   read, change and write back, use SharedFileUpdate.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"

namespace tamarack {

// One of the door's own files cannot be used. `problem` says why, for the sysop: "the file is
// missing" (SharedFileUpdate only), "it is not a regular file", "it is larger than 16 MiB",
// "another node has held it locked for 30 seconds", or what failed with the system's reason
// ("cannot be read: Permission denied"). It is a RunTimeFailure with the kit's error number
// (53, 7, 70, ...), so a door that does not catch it ends with the kit's report, and what()
// is the path, a colon and the problem.
struct DoorFileFailure : RunTimeFailure {
  DoorFileFailure(int number, std::filesystem::path path, std::string problem);
  std::filesystem::path file;
  std::string problem;
};

// The whole of a door's file (a regular file, links followed, at most 16 MiB), or nothing when
// it does not exist. Anything else that stands in its place, or that cannot be read, is a
// DoorFileFailure. `looked`: the file's status as Door::PathFor has just found it, so that it
// is not looked up again (`door.PathFor(name, &looked)`).
std::optional<std::string> ReadDoorFile(const std::filesystem::path& path,
                                        const struct stat* looked = nullptr);

// ReadDoorFile in text lines (TextLines).
std::optional<std::vector<std::string>> ReadDoorFileLines(const std::filesystem::path& path,
                                                          const struct stat* looked = nullptr);

// The text lines of `bytes` as every reader of the kit splits them: CR LF, a bare LF and a lone
// CR each end a line; a last line without an end is a line; a Ctrl-Z (1Ah) ends the text.
std::vector<std::string> TextLines(std::string_view bytes);

// Replaces the file `path` stands for with `bytes`, whole: the new content is written beside it
// and renamed over it, so a reader finds the old content or the new, never a mixture. Through a
// symbolic link the target is replaced and the link stays; the file's owner, group and
// permissions are kept where the process may set them. A missing file is created. On failure
// (DoorFileFailure: "cannot be rewritten: ...") the old content is left as it was.
void ReplaceDoorFile(const std::filesystem::path& path, std::string_view bytes);

// How long a shared-file update waits by default for a lock another node holds.
inline constexpr std::int64_t kSharedFilePatienceMs = 30000;

// Between tries of a lock held elsewhere: a node holds it for well under a millisecond, so the
// first pause is short; it doubles with each failed try up to the longest, which bounds the
// time a lock let go waits unnoticed.
inline constexpr std::int64_t kLockFirstPauseMs = 1;
inline constexpr std::int64_t kLockLongestPauseMs = 16;

struct SharedFileOptions {
  // How long to wait for a lock another node holds; then the update fails (DoorFileFailure,
  // "another node has held it locked for 30 seconds").
  std::int64_t patienceMs = kSharedFilePatienceMs;
  // The wait between tries: `pause(ms)` waits about ms (from kLockFirstPauseMs doubling to
  // kLockLongestPauseMs) and may end the door by throwing; `nowMs` is the clock the patience is
  // measured on. An update made for a door waits as the door does (see SharedFileUpdate); one
  // without a door, when these are unset, sleeps on the system's steady clock.
  std::function<void(std::int64_t ms)> pause = {};
  std::function<std::int64_t()> nowMs = {};
  // Runs in Commit once the new content is ready, just before it takes the old content's place
  // (a test stops a process there).
  std::function<void()> beforeRename = {};
};

// An update of a file all nodes share (a tally, a high-score table): the file is opened and
// locked, read, its new content written beside it, then put in its place by Commit, which lets
// the lock go. Every node that updates the file through SharedFileUpdate waits for the others,
// so no update is lost; a reader that does not lock (ReadDoorFile) finds the old content or
// the new.
//
//   tamarack::SharedFileUpdate scores(door, door.PathFor("SCORES.DAT"));
//   std::string text = scores.Read();
//   ...
//   scores.Write(text);
//   scores.Commit();
//
// Nothing happens in the destructor but letting go: an update dropped without Commit (the door
// ending early, a failure) leaves the file as it was, and the next node goes on.
class SharedFileUpdate {
 public:
  // Opens the file `path` stands for (through symbolic links the target, which is the file
  // locked and replaced: nodes that reach one file through links of their own share its lock)
  // and takes its lock. While another node holds it, the door keeps watching its caller: it
  // checks between tries that the caller is still there, that no hang-up signal (SIGHUP,
  // SIGTERM) has come and that the caller has time left (CheckTimeLeft), any of which ends it
  // the ordinary way, and waits on its own clock. After `options.patienceMs` it gives up with a
  // DoorFileFailure. A missing file is a DoorFileFailure ("the file is missing"): create it
  // first (ReplaceDoorFile).
  SharedFileUpdate(Door& door, const std::filesystem::path& path, SharedFileOptions options = {});
  // The same without a door, waiting as `options` says (a program with no caller, a test).
  explicit SharedFileUpdate(const std::filesystem::path& path, SharedFileOptions options = {});
  SharedFileUpdate(SharedFileUpdate&&) noexcept;
  SharedFileUpdate& operator=(SharedFileUpdate&&) noexcept;
  ~SharedFileUpdate();

  // The file's bytes, whole (at most 16 MiB), as they are under the lock.
  std::string Read();
  // The file's next text line, as TextLines splits them; false at the end of its text. Lines
  // are read from the file a piece at a time as they are asked for: a door that stops early
  // (a count line that already says no) reads no more of the file. The view lasts until the
  // next call.
  bool ReadLine(std::string_view& line);

  // The new content, complete beside the file, the lock still held: a full disk, the file-size
  // limit or a directory closed to new files fail here (DoorFileFailure, "cannot be rewritten:
  // ...") with the old content untouched. A second Write replaces the first.
  void Write(std::string_view bytes);
  // Puts what Write wrote in the file's place (nothing, without a Write) and lets the lock go.
  // On failure (DoorFileFailure) the old content stays; the lock is let go all the same. Where
  // the file cannot be replaced by a rename (a directory closed to new files, a rename refused,
  // a file with other names that a new file would leave behind) it is rewritten in place, still
  // under the lock, as a drop file is. A second Commit does nothing.
  void Commit();
  // Lets go of the file. Before Commit the update is given up: the lock is let go and the file
  // stays as it was. After Commit the replaced file, which the door still holds open, is let
  // go: its space goes back to the file system now (on a disk mounted with discard, a wait for
  // the device), so a door can leave that to a moment when nobody waits for it. The update is
  // over then: Close alone may be called again.
  void Close();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tamarack
