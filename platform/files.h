// Files on Linux with DOS names: any letter case on disk, "\" as a separator, CR LF text.
// Failures are std::system_error with the errno that caused them. Every file is opened without
// waiting (a FIFO or a device where a file should be is refused, not waited on), read within a
// bound, and replaced whole: a new file beside it, then a rename over it.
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
  // Runs once the new content is on disk, just before it takes the old content's place.
  std::function<void()> beforeRename;
  // The caller holds the file's lock, so no other writer is at work: the temporary file has
  // the one name "<name>.tmp", which a killed writer's leftover under that name gives up (no
  // search of the directory); where that name cannot be had, named temporary files of this
  // file are a killed writer's, whatever their age, and are removed.
  bool lockedByCaller = false;
  // The caller has the target (links followed: the final target, a regular file) open for
  // writing and has just looked at it: its status, so that it is not looked up again.
  const struct stat* targetStatus = nullptr;
  // Where a replacement cannot be made or would lose something, the file is rewritten in place
  // once its space is reserved, as drop files always were: the directory takes no new file
  // (its permissions) but the file may be written, or the file has other names (hard links)
  // that a new file would leave with the old content.
  bool inPlaceAsLastResort = false;
  // An unnamed temporary file (O_TMPFILE) where the file system has them; off, the temporary
  // file has an unpredictable name created exclusively (the fallback, also for tests).
  bool unnamedTemporary = true;
};

// Replaces the content of the file `path` stands for (through symbolic links: the target is
// replaced and the links stay) so that readers find the old content or the new, whole. The new
// content goes to a temporary file in the target's directory that no one can have planted and
// is renamed over the target; the target's owner, group and permissions are kept where the
// process may set them. A target that cannot be written (its permissions) fails with EACCES as
// writing it in place would, and one that is not a regular file with NotRegularFile. Content
// over the process's file-size limit fails with EFBIG before anything is written. On any
// failure the old file is left as it was.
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
// is rewritten in place (inPlaceAsLastResort) that is done at once and Commit has nothing left.
class Replacement {
 public:
  struct Pending;
  Replacement();
  Replacement(Replacement&&) noexcept;
  Replacement& operator=(Replacement&&) noexcept;
  ~Replacement();
  // The new content in the target's place; fails (std::system_error) leaving the old content.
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

// Appends in one write, creating the file when missing (O_APPEND: safe for several writers).
// Fails with EFBIG, writing nothing, when the file would grow past the file-size limit.
void AppendFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Lines joined with CR LF after each.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace tamarack::platform
