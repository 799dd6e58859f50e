// Files on Linux with DOS names: any letter case on disk, "\" as a separator, CR LF text.
// Failures are std::system_error with the errno that caused them. Every file is opened without
// waiting (a FIFO or a device where a file should be is refused, not waited on), read within a
// bound, and replaced whole: a new file beside it, then a rename over it (or, where the rename
// is refused and the caller allows it, rewritten in place).
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tamarack::platform {

// No file the door reads is ever this large; a larger one is refused (EFBIG) rather than read
// until memory runs out.
inline constexpr std::size_t kMaxReadBytes = std::size_t{16} << 20;

// Something other than a regular file (a FIFO, a device, a directory) stands where a file
// should be. It carries ENOENT, so that every reader reports it as it reports a missing file.
class NotRegularFile : public std::system_error {
 public:
  explicit NotRegularFile(const std::string& path)
      : std::system_error(ENOENT, std::generic_category()), what_(path + ": not a regular file") {}
  // The path and "not a regular file", without the text of ENOENT.
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

// A descriptor, closed when it goes out of scope.
class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.Release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();
  int Get() const { return fd_; }
  int Release();

 private:
  int fd_ = -1;
};

bool FileExists(const std::filesystem::path& path);

// The file a name finally stands for: symbolic links in its last component followed (at most
// 40), the name itself when it is no link. The file need not exist.
std::filesystem::path FinalTarget(const std::filesystem::path& path);

// Opens `path` (links followed) with `flags` without waiting on a FIFO or a device, and
// refuses (NotRegularFile) anything but a regular file. The descriptor is close-on-exec and
// non-blocking (which changes nothing for a regular file). `opened`, when given, gets the open
// file's status.
FileDescriptor OpenRegularFile(const std::filesystem::path& path, int flags,
                               struct stat* opened = nullptr);

// The rest of an open file from its offset, at most kMaxReadBytes (else EFBIG). `path` names
// it in failures. `opened`, when given, is the file's status as the caller just took it.
std::string ReadOpenFile(int fd, const std::filesystem::path& path,
                         const struct stat* opened = nullptr);

// Fails with EFBIG when writing up to byte `end` of a file would pass the process's file-size
// limit (the kernel would cut the write short and end the process with SIGXFSZ).
void CheckFileSizeLimit(std::uintmax_t end, const std::string& what);

// Whole file in one pass (a regular file, at most kMaxReadBytes).
std::string ReadFileBytes(const std::filesystem::path& path);

// Text lines: CR LF, a bare LF and a lone CR each end a line; a last line without an end is a
// line; a Ctrl-Z (1Ah) ends the text.
std::vector<std::string> SplitTextLines(std::string_view bytes);

struct ReplaceOptions {
  // Runs once the new content is ready, just before it takes the old content's place.
  std::function<void()> beforeRename;
  // The caller holds the file's lock, so no other writer is at work: its temporary file needs
  // no lock of its own (see ReplaceFile). A file written under its lock is never written
  // without it.
  bool lockedByCaller = false;
  // The caller has the target (links followed: the final target, a regular file) open for
  // writing and has just looked at it: its status, so that it is not looked up again.
  const struct stat* targetStatus = nullptr;
  // That descriptor (open for writing, with targetStatus): a rewrite in place goes through
  // it, so that it is the file the caller has open (and locked) that is written.
  int targetFd = -1;
  // Where a replacement cannot be made or would lose something, the file is rewritten in place,
  // as drop files always were: the directory takes no new file (its permissions), the rename is
  // refused (a sticky directory where the file is another user's, a file that is a mount
  // point), or the file has other names (hard links) that a new file would leave with the old
  // content. The new content is complete in memory first and the file's space is reserved, so
  // that a full disk or a size limit fails before any old byte is overwritten; then it is
  // written over the old from the start, cut to its length and forced to disk (fdatasync).
  // What that gives up: a door killed in the middle of that write, or a power cut before it is
  // on disk, can leave a file that is part new and part old.
  bool inPlaceAsLastResort = false;
  // An unnamed temporary file (O_TMPFILE) where the file system has them; off, the temporary
  // file is named from the start (the fallback, also for tests).
  bool unnamedTemporary = true;
};

// Replaces the content of the file `path` stands for (through symbolic links: the target is
// replaced and the links stay) so that readers find the old content or the new, whole. The new
// content goes to a temporary file in the target's directory and is renamed over the target;
// the target's owner, group and permissions are kept where the process may set them. A target
// that cannot be written (its permissions) fails with EACCES as writing it in place would, and
// one that is not a regular file with NotRegularFile. Content over the process's file-size
// limit fails with EFBIG before anything is written. On any failure the old file is left as it
// was.
//
// The temporary file is unnamed until its rename where the file system allows, and is then
// named "<name>.tmp" (or, when that name is taken by a writer at work or by something that is
// not the process's, "<name>.tmp-" and 16 random hex digits); it is always created
// exclusively, so no name anybody planted is ever followed or written. A writer without the
// file's lock holds a lock (flock) on its temporary file for as long as it has a name. So a
// temporary file of this kind whose lock is free is a killed writer's, and the next writer of
// the same file removes it: under "<name>.tmp" when it meets it, under a random name always
// (searching the directory) when it holds no lock of the file, only when it has had to use
// such a name itself when it holds one. Only a regular file of the process's user (or, for the
// superuser, of the target's owner, which it gives its temporary files) with no other name is
// removed; links, directories and other users' files stay untouched.
//
// Nothing is forced to disk (no fsync): a door killed or crashed at any point leaves the old
// content or the new, which the rename alone guarantees. After a power cut, ext4 (by default)
// and Btrfs have written a file that replaces another by rename before the rename itself, so
// the old content or the new is found there too (the newest may be lost). Forcing the file and
// its directory to disk cost about 1 ms before the caller's first byte, more on a busy disk.
void ReplaceFile(const std::filesystem::path& path, std::string_view bytes,
                 const ReplaceOptions& options = {});

// ReplaceFile in two steps: the new content complete beside the target (every failure of room,
// limits or permissions is met here), then Commit, which renames it over the target (and runs
// `beforeRename` first). Dropped without Commit, it leaves the target as it was. Where the file
// is rewritten in place (inPlaceAsLastResort), Prepare reserves its space when it already knows
// (hard links, a directory closed to new files) and Commit writes it; a rename refused at
// Commit is met there by the rewrite in place.
class Replacement {
 public:
  struct Pending;
  Replacement();
  Replacement(Replacement&&) noexcept;
  Replacement& operator=(Replacement&&) noexcept;
  ~Replacement();
  // The new content in the target's place; fails (std::system_error) leaving the old content
  // (or, rewriting in place, with what the write left).
  // A second Commit does nothing.
  void Commit();

 private:
  friend Replacement PrepareReplacement(const std::filesystem::path& path, std::string_view bytes,
                                        const ReplaceOptions& options);
  explicit Replacement(std::unique_ptr<Pending> pending);
  std::unique_ptr<Pending> pending_;
};
Replacement PrepareReplacement(const std::filesystem::path& path, std::string_view bytes,
                               const ReplaceOptions& options = {});

// ReplaceFile with inPlaceAsLastResort: a drop file (a full disk or a size limit still leaves
// the old content).
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// ReplaceFile with `beforeRename`.
void ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const std::function<void()>& beforeRename = {});

// A symbolic link a log is not appended through: it is neither the process's user's nor the
// superuser's, so anybody who could write the directory may have planted it. Carries EACCES.
class UntrustedLink : public std::system_error {
 public:
  explicit UntrustedLink(const std::string& path)
      : std::system_error(EACCES, std::generic_category()),
        what_(path + ": a symbolic link made by another user; not followed") {}
  const char* what() const noexcept override { return what_.c_str(); }

 private:
  std::string what_;
};

// Appends in one write, creating the file when missing (O_APPEND: safe for several writers):
// a log. Only a regular file is appended to (anything else is NotRegularFile). A symbolic link
// is followed only where the process's user or the superuser made it (a sysop's link to a log
// elsewhere), each link of a chain alike; any other is UntrustedLink, and nothing is written.
// Fails with EFBIG, writing nothing, when the file would grow past the file-size limit.
void AppendFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Lines joined with CR LF after each.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace tamarack::platform
