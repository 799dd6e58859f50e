// Files with DOS names on Linux: reads that never wait on a FIFO or a device and stop at a
// bound, and whole replacement through a temporary file that no one can have planted.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

namespace tamarack::platform {
namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinkHops = 40;
// A named temporary file is "<name>.tmp-" and 16 hex digits; the name is cut to stay within
// the file system's 255 bytes.
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempNameKeep = 200;
constexpr std::size_t kTempHexDigits = 16;
constexpr int kTempNameTries = 64;
// The temporary file of a writer holding the file's lock: "<name>.tmp".
constexpr std::string_view kLockedTempSuffix = ".tmp";
// A named temporary file untouched for this long belongs to a writer that died.
constexpr time_t kStaleTempSeconds = 600;

[[noreturn]] void ThrowErrno(int e, const std::string& what) {
  throw std::system_error(e, std::generic_category(), what);
}

[[noreturn]] void ThrowErrno(const std::string& what) {
  ThrowErrno(errno, what);
}

// Writes all of `bytes` to `fd`, retrying short writes.
void WriteAll(int fd, std::string_view bytes, const std::string& what) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(what);
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void CloseOrThrow(FileDescriptor& fd, const std::string& what) {
  if (::close(fd.Release()) != 0) ThrowErrno(what);
}

std::string RandomHex() {
  std::uint64_t v = 0;
  if (::getrandom(&v, sizeof v, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof v)) {
    // No entropy yet: a guessable name is still safe, as it is created exclusively.
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    v = (static_cast<std::uint64_t>(ts.tv_nsec) << 24) ^ static_cast<std::uint64_t>(ts.tv_sec) ^
        (static_cast<std::uint64_t>(::getpid()) << 44);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(kTempHexDigits, '0');
  for (std::size_t i = 0; i < kTempHexDigits; ++i) out[i] = kHex[(v >> (4 * i)) & 15];
  return out;
}

// The target's name, cut so that a temporary name made from it stays within 255 bytes.
std::string TempStem(const fs::path& target) {
  return target.filename().string().substr(0, kTempNameKeep);
}

std::string TempPrefix(const fs::path& target) {
  return TempStem(target) + std::string(kTempMark);
}

bool IsTempName(std::string_view name, std::string_view prefix) {
  if (name.size() != prefix.size() + kTempHexDigits || name.substr(0, prefix.size()) != prefix) {
    return false;
  }
  for (char c : name.substr(prefix.size())) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// The file to be replaced, as found before the new content is written.
struct Target {
  fs::path path;  // links followed
  fs::path dir;   // its directory
  bool exists = false;
  struct stat st {};
};

// `known`: the status of `path`, a final target the caller has open for writing, so that it is
// not looked up again.
Target Examine(const fs::path& path, const struct stat* known) {
  Target t;
  t.path = known != nullptr ? path : FinalTarget(path);
  t.dir = t.path.parent_path();
  if (t.dir.empty()) t.dir = ".";
  if (known != nullptr) {
    t.st = *known;
    t.exists = true;
  } else if (::stat(t.path.c_str(), &t.st) == 0) {
    if (!S_ISREG(t.st.st_mode)) throw NotRegularFile(path.string());
    // A file the process may not write is not replaced behind its back.
    if (::faccessat(AT_FDCWD, t.path.c_str(), W_OK, AT_EACCESS) != 0) ThrowErrno(path.string());
    t.exists = true;
  } else if (errno != ENOENT) {
    ThrowErrno(path.string());
  }
  return t;
}

// How the temporary file is had.
enum class TempKind {
  kUnnamed,  // O_TMPFILE where the file system has it, else as kNamed
  kNamed,    // an unpredictable name, created exclusively
  kLocked,   // the one name "<name>.tmp" of a writer holding the file's lock, else as kNamed
};

// The new content on its way: unnamed until it is complete, or named exclusively; a named one
// that does not take the target's place is removed.
class Temporary {
 public:
  Temporary(const Target& target, TempKind kind, const std::string& what)
      : dir_(target.dir), prefix_(TempPrefix(target.path)), what_(what) {
    const mode_t mode = target.exists ? 0600 : 0644;  // an existing file's mode is set later
    if (kind == TempKind::kLocked) {
      // No other writer can be at work on this name: what is there is a killed writer's (or
      // planted), and is removed for the name to be created afresh, exclusively.
      const fs::path name = dir_ / (TempStem(target.path) + std::string(kLockedTempSuffix));
      for (int tries = 0; tries < 2; ++tries) {
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
          fd_ = FileDescriptor(fd);
          name_ = name;
          return;
        }
        if (errno != EEXIST) ThrowErrno(what_);
        if (tries > 0 || (::unlink(name.c_str()) != 0 && errno != ENOENT)) break;
      }
      // Somebody else's file under that name (or a directory): an unpredictable one instead.
    }
    if (kind == TempKind::kUnnamed && ::access("/proc/self/fd", X_OK) == 0) {
      const int fd = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd >= 0) {
        fd_ = FileDescriptor(fd);
        return;
      }
      // Only a file system (or kernel) without unnamed files falls back to a named one.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowErrno(what_);
    }
    for (int tries = 0; tries < kTempNameTries; ++tries) {
      const fs::path name = dir_ / (prefix_ + RandomHex());
      const int fd =
          ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (fd >= 0) {
        fd_ = FileDescriptor(fd);
        name_ = name;
        unpredictable_ = true;
        return;
      }
      if (errno != EEXIST) ThrowErrno(what_);
    }
    ThrowErrno(EEXIST, what_);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  int Fd() const { return fd_.Get(); }
  // Named from the start (no unnamed files here): the name, else empty.
  const fs::path& Name() const { return name_; }
  // Named from the start with an unpredictable name, which killed writers leave behind.
  bool Unpredictable() const { return unpredictable_; }

  // Gives an unnamed file its name (exclusively: linkat never replaces a name), then closes it.
  void NameAndClose() {
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
      for (int tries = 0; tries < kTempNameTries && name_.empty(); ++tries) {
        const fs::path name = dir_ / (prefix_ + RandomHex());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          name_ = name;
        } else if (errno != EEXIST) {
          ThrowErrno(what_);
        }
      }
      if (name_.empty()) ThrowErrno(EEXIST, what_);
    }
    CloseOrThrow(fd_, what_);
  }
  void RenameOver(const fs::path& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) ThrowErrno(what_);
    name_.clear();
  }

 private:
  fs::path dir_;
  std::string prefix_;
  std::string what_;
  FileDescriptor fd_;
  fs::path name_;
  bool unpredictable_ = false;
};

// The old file's owner, group and permissions on the new one, as far as the process may.
void KeepOwnerAndMode(int fd, const struct stat& old) {
  struct stat now {};
  bool ownerKept = ::fstat(fd, &now) == 0 && now.st_uid == old.st_uid && now.st_gid == old.st_gid;
  if (!ownerKept) {
    ownerKept = ::fchown(fd, old.st_uid, old.st_gid) == 0;
    // Not the owner: a group the process belongs to can still be kept.
    if (!ownerKept) {
      [[maybe_unused]] const int groupKept = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    }
  }
  // Set-id bits only for the owner and group they were given with.
  (void)::fchmod(fd, old.st_mode & (ownerKept ? 07777 : 01777));
}

// Named temporary files of `target` left by writers that were killed: the process's own, older
// than a writer takes (or of any age when the caller holds the file's lock), except `own`.
void RemoveLeftTemporaries(const Target& target, bool anyAge, const fs::path& own) {
  DIR* dir = ::opendir(target.dir.c_str());
  if (dir == nullptr) return;
  const std::string prefix = TempPrefix(target.path);
  const time_t now = ::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTempName(entry->d_name, prefix) || own.filename() == entry->d_name) continue;
    struct stat st {};
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (!anyAge && now - st.st_mtime < kStaleTempSeconds) continue;
    (void)::unlinkat(::dirfd(dir), entry->d_name, 0);
  }
  ::closedir(dir);
}

// Where the file cannot be replaced: the space is reserved first, so that a full disk or a size
// limit fails before any old byte is overwritten.
void RewriteInPlace(const Target& target, std::string_view bytes, const std::string& what) {
  FileDescriptor fd = OpenRegularFile(target.path, O_WRONLY);
  const auto size = static_cast<off_t>(bytes.size());
  if (size > 0 && ::fallocate(fd.Get(), 0, 0, size) != 0 && errno != EOPNOTSUPP &&
      errno != ENOSYS) {
    ThrowErrno(what);
  }
  for (std::size_t put = 0; put < bytes.size();) {
    const ssize_t n =
        ::pwrite(fd.Get(), bytes.data() + put, bytes.size() - put, static_cast<off_t>(put));
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(what);
    }
    put += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd.Get(), size) != 0) ThrowErrno(what);
  CloseOrThrow(fd, what);
}

// The rest of an open regular file whose length was `length` a moment ago, read straight into
// the result sized from it plus one byte, so that a file of that length takes one read.
std::string ReadOpenFileOf(int fd, const fs::path& path, off_t length) {
  std::size_t room = 4096;
  if (length > 0) {
    if (static_cast<std::uintmax_t>(length) > kMaxReadBytes) ThrowErrno(EFBIG, path.string());
    room = static_cast<std::size_t>(length) + 1;
  }
  std::string out(room, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == out.size()) {
      // A file that grows while it is read stops at the bound as well.
      if (size > kMaxReadBytes) ThrowErrno(EFBIG, path.string());
      out.resize(std::min(out.size() * 2, kMaxReadBytes + 1));
    }
    const std::size_t asked = out.size() - size;
    const ssize_t n = ::read(fd, out.data() + size, asked);
    if (n < 0) {
      if (errno == EINTR) continue;
      ThrowErrno(path.string());
    }
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
    // A regular file that tells its length gives less than asked only at its end: no read is
    // needed to find it (one of length 0 may be a kernel's, which gives its text in pieces).
    if (length > 0 && static_cast<std::size_t>(n) < asked) break;
  }
  if (size > kMaxReadBytes) ThrowErrno(EFBIG, path.string());
  out.resize(size);
  return out;
}

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.Release();
  }
  return *this;
}

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

int FileDescriptor::Release() {
  return std::exchange(fd_, -1);
}

bool FileExists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void CheckFileSizeLimit(std::uintmax_t end, const std::string& what) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      end > limit.rlim_cur) {
    ThrowErrno(EFBIG, what);
  }
}

fs::path FinalTarget(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const fs::path link = fs::read_symlink(p, ec);
    if (ec) throw std::system_error(ec, path.string());
    p = link.is_absolute() ? link : p.parent_path() / link;
  }
  ThrowErrno(ELOOP, path.string());
}

FileDescriptor OpenRegularFile(const fs::path& path, int flags, struct stat* opened) {
  // Looked at first, so that a device is not even opened (opening a serial port raises DTR).
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) throw NotRegularFile(path.string());
  // O_NONBLOCK keeps a FIFO put in the file's place since from holding the open; it changes
  // nothing for the regular file that is all this descriptor is ever used for.
  // Reading leaves the access time alone where the door may ask that (it owns the file): a
  // fresh drop file or tally read every call would otherwise have its inode written again.
  const int how = flags | O_NONBLOCK | O_CLOEXEC;
  int got = ::open(path.c_str(), how | O_NOATIME, 0644);
  if (got < 0 && errno == EPERM) got = ::open(path.c_str(), how, 0644);
  FileDescriptor fd(got);
  if (fd.Get() < 0) {
    // Something put in the file's place since: a FIFO nobody reads (ENXIO), a directory.
    if (errno == ENXIO || errno == EISDIR) throw NotRegularFile(path.string());
    ThrowErrno(path.string());
  }
  if (::fstat(fd.Get(), &st) != 0) ThrowErrno(path.string());
  if (!S_ISREG(st.st_mode)) throw NotRegularFile(path.string());
  if (opened != nullptr) *opened = st;
  return fd;
}

std::string ReadOpenFile(int fd, const fs::path& path, const struct stat* opened) {
  if (opened != nullptr) return ReadOpenFileOf(fd, path, opened->st_size);
  struct stat st {};
  return ReadOpenFileOf(fd, path, ::fstat(fd, &st) == 0 ? st.st_size : 0);
}

std::string ReadFileBytes(const fs::path& path) {
  struct stat st {};
  const FileDescriptor fd = OpenRegularFile(path, O_RDONLY, &st);
  return ReadOpenFileOf(fd.Get(), path, st.st_size);
}

std::vector<std::string> SplitTextLines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;  // characters (or nothing) since the last line end form a line
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(current));
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    current += c;
    pending = true;
  }
  if (pending) lines.push_back(std::move(current));
  return lines;
}

// The new content complete beside the target, until it takes the target's place.
struct Replacement::Pending {
  Temporary temp;
  fs::path target;
  std::function<void()> beforeRename;
};

Replacement::Replacement() = default;
Replacement::Replacement(Replacement&&) noexcept = default;
Replacement& Replacement::operator=(Replacement&&) noexcept = default;
Replacement::~Replacement() = default;
Replacement::Replacement(std::unique_ptr<Pending> pending) : pending_(std::move(pending)) {}

void Replacement::Commit() {
  if (!pending_) return;
  const std::unique_ptr<Pending> p = std::move(pending_);
  if (p->beforeRename) p->beforeRename();
  p->temp.NameAndClose();
  p->temp.RenameOver(p->target);
}

Replacement PrepareReplacement(const fs::path& path, std::string_view bytes,
                               const ReplaceOptions& options) {
  const std::string what = path.string();
  const Target target = Examine(path, options.targetStatus);
  CheckFileSizeLimit(bytes.size(), what);
  const bool inPlaceAllowed = options.inPlaceAsLastResort && target.exists;
  if (inPlaceAllowed && target.st.st_nlink > 1) {
    RewriteInPlace(target, bytes, what);
    return {};
  }
  const TempKind kind = options.lockedByCaller     ? TempKind::kLocked
                        : options.unnamedTemporary ? TempKind::kUnnamed
                                                   : TempKind::kNamed;
  std::unique_ptr<Replacement::Pending> pending;
  try {
    pending.reset(
        new Replacement::Pending{Temporary(target, kind, what), target.path, options.beforeRename});
  } catch (const std::system_error& e) {
    const int e2 = e.code().value();
    if (!inPlaceAllowed || (e2 != EACCES && e2 != EPERM)) throw;
    RewriteInPlace(target, bytes, what);
    return {};
  }
  Temporary& temp = pending->temp;
  // Only unpredictably named temporary files outlive a killed writer for good (an unnamed one
  // has a name for the moment before its rename alone, a locked writer's one name is given up
  // by the next), so only where they are used is the directory searched. Before this writer's
  // own rename: once the new file is in place, the caller's lock is on the old one, and the
  // next writer's temporary file may already be there.
  if (temp.Unpredictable()) RemoveLeftTemporaries(target, options.lockedByCaller, temp.Name());
  WriteAll(temp.Fd(), bytes, what);
  if (target.exists) KeepOwnerAndMode(temp.Fd(), target.st);
  return Replacement(std::move(pending));
}

void ReplaceFile(const fs::path& path, std::string_view bytes, const ReplaceOptions& options) {
  PrepareReplacement(path, bytes, options).Commit();
}

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  ReplaceOptions options;
  options.inPlaceAsLastResort = true;
  ReplaceFile(path, bytes, options);
}

void ReplaceFileAtomically(const fs::path& path, std::string_view bytes,
                           const std::function<void()>& beforeRename) {
  ReplaceOptions options;
  options.beforeRename = beforeRename;
  ReplaceFile(path, bytes, options);
}

void AppendFileBytes(const fs::path& path, std::string_view bytes) {
  const std::string what = path.string();
  FileDescriptor fd = OpenRegularFile(path, O_WRONLY | O_CREAT | O_APPEND);
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0) ThrowErrno(what);
  CheckFileSizeLimit(static_cast<std::uintmax_t>(st.st_size) + bytes.size(), what);
  WriteAll(fd.Get(), bytes, what);
  CloseOrThrow(fd, what);
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) {
    out += line;
    out += "\r\n";
  }
  return out;
}

}  // namespace tamarack::platform
