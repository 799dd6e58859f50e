// Files with DOS names on Linux: reads that never wait on a FIFO or a device and stop at a
// bound, and whole replacement through a temporary file that no one can have planted.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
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
// A temporary file is "<name>.tmp", or "<name>.tmp-" and 16 hex digits where that is taken;
// the name is cut to stay within the file system's 255 bytes.
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::string_view kTempMark = ".tmp-";
constexpr std::size_t kTempNameKeep = 200;
constexpr std::size_t kTempHexDigits = 16;
constexpr int kTempNameTries = 64;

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

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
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

// A temporary file a writer left under `name`, removed when it is unmistakably a killed
// writer's: a regular file with no other name, of the process's user (or `alsoOwner`), whose
// lock nobody holds. True when the name is free now.
bool RemoveDeadTemporary(const fs::path& name, uid_t alsoOwner) {
  struct stat st {};
  if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT;
  if (!S_ISREG(st.st_mode) || st.st_nlink != 1 ||
      (st.st_uid != ::geteuid() && st.st_uid != alsoOwner)) {
    return false;
  }
  const int how = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
  int got = ::open(name.c_str(), O_RDONLY | how);
  if (got < 0 && errno == EACCES) got = ::open(name.c_str(), O_WRONLY | how);
  const FileDescriptor fd(got);
  struct stat opened {};
  if (fd.Get() < 0 || ::fstat(fd.Get(), &opened) != 0 || !SameFile(opened, st)) return false;
  // Held: a writer at work (or a file system without locks, where nothing is taken for dead).
  if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return false;
  struct stat now {};
  if (::lstat(name.c_str(), &now) != 0 || !SameFile(now, opened)) return false;
  return ::unlink(name.c_str()) == 0 || errno == ENOENT;
}

// Killed writers' temporary files of `target` under random names, except `own`.
void RemoveDeadTemporaries(const fs::path& dir, const fs::path& target, uid_t alsoOwner,
                           const fs::path& own) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return;
  const std::string prefix = TempPrefix(target);
  while (const dirent* entry = ::readdir(d)) {
    if (!IsTempName(entry->d_name, prefix) || own.filename() == entry->d_name) continue;
    RemoveDeadTemporary(dir / entry->d_name, alsoOwner);
  }
  ::closedir(d);
}

// How the temporary file is had.
enum class TempKind {
  kUnnamed,  // O_TMPFILE where the file system has it, named just before its rename
  kNamed,    // named from the start
  kLocked,   // named from the start by a writer holding the file's lock
};

// The new content on its way: unnamed until it is complete, or named exclusively. A writer
// without the file's lock holds the temporary file's lock while it has a name. A named one
// that does not take the target's place is removed.
class Temporary {
 public:
  Temporary(const Target& target, TempKind kind, const std::string& what)
      : dir_(target.dir),
        target_(target.path),
        what_(what),
        alsoOwner_(::geteuid() == 0 && target.exists ? target.st.st_uid : ::geteuid()),
        holdLock_(kind != TempKind::kLocked) {
    const mode_t mode = target.exists ? 0600 : 0644;  // an existing file's mode is set later
    if (kind == TempKind::kUnnamed && ::access("/proc/self/fd", X_OK) == 0) {
      const int fd = ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
      if (fd >= 0) {
        fd_ = FileDescriptor(fd);
        // Unnamed, nobody else can have it: the lock is taken before the file has a name.
        (void)::flock(fd, LOCK_EX | LOCK_NB);
        return;
      }
      // Only a file system (or kernel) without unnamed files falls back to a named one.
      if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowErrno(what_);
    }
    CreateNamed(mode);
  }
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  ~Temporary() {
    if (!name_.empty()) ::unlink(name_.c_str());
  }
  int Fd() const { return fd_.Get(); }

  // Gives an unnamed file its name (exclusively: linkat never replaces a name), and removes
  // killed writers' files under random names: a writer without the file's lock always (an
  // earlier release left them, and it writes after the caller's last byte), one holding it
  // when it has had to take such a name itself.
  void Name() {
    if (name_.empty()) {
      const std::string self = "/proc/self/fd/" + std::to_string(fd_.Get());
      bool freed = false;
      for (int tries = 0; tries <= kTempNameTries && name_.empty(); ++tries) {
        const fs::path name = Candidate(tries);
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
          Took(name, tries);
        } else if (errno != EEXIST) {
          ThrowErrno(what_);
        } else if (tries == 0 && !freed && RemoveDeadTemporary(name, alsoOwner_)) {
          // What was under the one name was a killed writer's: the name again.
          freed = true;
          --tries;
        }
      }
      if (name_.empty()) ThrowErrno(EEXIST, what_);
    }
    if (holdLock_ || random_) RemoveDeadTemporaries(dir_, target_, alsoOwner_, name_);
  }
  // Closes the file, reporting what the file system reports then; its lock stays held (on a
  // second descriptor) until the rename.
  void Close() {
    if (holdLock_) held_ = FileDescriptor(::fcntl(fd_.Get(), F_DUPFD_CLOEXEC, 0));
    CloseOrThrow(fd_, what_);
  }
  void RenameOver(const fs::path& target) {
    if (::rename(name_.c_str(), target.c_str()) != 0) ThrowErrno(what_);
    name_.clear();
    held_ = FileDescriptor();
  }

 private:
  // The name to try at `tries`: the one name first, then random ones.
  fs::path Candidate(int tries) const {
    const std::string stem = TempStem(target_);
    return dir_ / (tries == 0 ? stem + std::string(kTempSuffix)
                              : stem + std::string(kTempMark) + RandomHex());
  }
  void Took(const fs::path& name, int tries) {
    name_ = name;
    random_ = tries > 0;
  }

  void CreateNamed(mode_t mode) {
    bool freed = false;
    for (int tries = 0; tries <= kTempNameTries; ++tries) {
      const fs::path name = Candidate(tries);
      const int got =
          ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
      if (got < 0) {
        if (errno != EEXIST) ThrowErrno(what_);
        // What is under the one name is a killed writer's (removed) or another's (kept).
        if (tries == 0 && !freed && RemoveDeadTemporary(name, alsoOwner_)) {
          freed = true;
          --tries;
        }
        continue;
      }
      FileDescriptor fd(got);
      if (holdLock_) {
        // Between its creation and its lock, a writer that took it for a dead one's may have
        // locked it or taken its name away: another name then.
        struct stat opened {};
        struct stat named {};
        if (::flock(got, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) continue;
        if (::fstat(got, &opened) != 0 || ::lstat(name.c_str(), &named) != 0 ||
            !SameFile(opened, named)) {
          continue;
        }
      }
      fd_ = std::move(fd);
      Took(name, tries);
      return;
    }
    ThrowErrno(EEXIST, what_);
  }

  fs::path dir_;
  fs::path target_;
  std::string what_;
  uid_t alsoOwner_;
  bool holdLock_;
  FileDescriptor fd_;
  FileDescriptor held_;  // the lock, after Close
  fs::path name_;
  bool random_ = false;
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

// A rename (or the naming before it) that the directory refuses while the file itself may be
// written: a sticky directory and another user's file, a mount point, a security policy.
bool RenameRefused(int e) {
  return e == EPERM || e == EACCES || e == EBUSY;
}

// The file rewritten in place: the new content complete in memory, the space reserved before
// the first old byte is overwritten.
class InPlaceWrite {
 public:
  InPlaceWrite(const Target& target, std::string_view bytes, int callerFd, std::string what)
      : path_(target.path), bytes_(bytes), fd_(callerFd), what_(std::move(what)) {}

  // Opens the file (unless the caller's descriptor is given) and reserves its new length, so
  // that a full disk or a quota fails here.
  void Reserve() {
    reserved_ = true;
    if (fd_ < 0) {
      own_ = FileDescriptor(
          ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
      if (own_.Get() < 0) {
        if (errno == ENXIO || errno == EISDIR) throw NotRegularFile(what_);
        ThrowErrno(what_);
      }
      struct stat st {};
      if (::fstat(own_.Get(), &st) != 0) ThrowErrno(what_);
      if (!S_ISREG(st.st_mode)) throw NotRegularFile(what_);
      fd_ = own_.Get();
    }
    if (bytes_.empty()) return;
    // Beyond the old end without changing the length: readers see the old file until the write.
    while (::fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes_.size())) != 0) {
      if (errno == EINTR) continue;
      if (errno == EOPNOTSUPP || errno == ENOSYS) break;
      ThrowErrno(what_);
    }
  }

  // Over the old content from the start, then cut to length (never shorter than the new
  // content at any moment), then forced to disk, so that a power cut finds it whole soon.
  void Write() {
    if (!reserved_) Reserve();
    for (std::size_t put = 0; put < bytes_.size();) {
      const ssize_t n =
          ::pwrite(fd_, bytes_.data() + put, bytes_.size() - put, static_cast<off_t>(put));
      if (n < 0) {
        if (errno == EINTR) continue;
        ThrowErrno(what_);
      }
      if (n == 0) ThrowErrno(EIO, what_);
      put += static_cast<std::size_t>(n);
    }
    while (::ftruncate(fd_, static_cast<off_t>(bytes_.size())) != 0) {
      if (errno != EINTR) ThrowErrno(what_);
    }
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) ThrowErrno(what_);
    if (own_.Get() >= 0) CloseOrThrow(own_, what_);
  }

 private:
  fs::path path_;
  std::string bytes_;
  int fd_;  // the caller's, or own_'s
  FileDescriptor own_;
  std::string what_;
  bool reserved_ = false;
};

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

// A log opened for appending (AppendFileBytes): each symbolic link on the way is looked at
// as the very link that is then read (opened itself, O_PATH), so that a link swapped in
// meanwhile is never followed on the strength of another's owner.
FileDescriptor OpenLogForAppend(const fs::path& path) {
  const std::string what = path.string();
  fs::path p = path;
  for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
    struct stat st {};
    const bool exists = ::lstat(p.c_str(), &st) == 0;
    if (exists && S_ISLNK(st.st_mode)) {
      const FileDescriptor link(::open(p.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      struct stat looked {};
      if (link.Get() < 0 || ::fstatat(link.Get(), "", &looked, AT_EMPTY_PATH) != 0) {
        ThrowErrno(what);
      }
      if (!S_ISLNK(looked.st_mode)) continue;  // no link any more: looked at again
      if (looked.st_uid != ::geteuid() && looked.st_uid != 0) throw UntrustedLink(what);
      std::string text(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(link.Get(), "", text.data(), text.size());
      if (n < 0) ThrowErrno(what);
      if (static_cast<std::size_t>(n) >= text.size()) ThrowErrno(ENAMETOOLONG, what);
      text.resize(static_cast<std::size_t>(n));
      const fs::path next(text);
      p = next.is_absolute() ? next : p.parent_path() / next;
      continue;
    }
    // Looked at first, so that a device is not even opened.
    if (exists && !S_ISREG(st.st_mode)) throw NotRegularFile(what);
    const int how = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    int got = ::open(p.c_str(), how | O_CREAT, 0644);
    // An existing file of another user in a sticky directory refuses O_CREAT (protected
    // regular files) even where it may be written.
    if (got < 0 && errno == EACCES && exists) got = ::open(p.c_str(), how);
    if (got < 0) {
      if (errno == ELOOP) continue;  // a link put there since: looked at as one
      if (errno == ENXIO || errno == EISDIR) throw NotRegularFile(what);
      ThrowErrno(what);
    }
    FileDescriptor fd(got);
    if (::fstat(got, &st) != 0) ThrowErrno(what);
    if (!S_ISREG(st.st_mode)) throw NotRegularFile(what);
    return fd;
  }
  ThrowErrno(ELOOP, what);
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

// The new content complete beside the target, until it takes the target's place; or, where
// the file is to be rewritten in place (or may have to be), the content for that.
struct Replacement::Pending {
  std::optional<Temporary> temp;
  std::optional<InPlaceWrite> inPlace;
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
  if (p->temp) {
    try {
      p->temp->Name();
      p->temp->Close();
      p->temp->RenameOver(p->target);
      return;
    } catch (const std::system_error& e) {
      if (!p->inPlace || !RenameRefused(e.code().value())) throw;
    }
    p->temp.reset();  // its name given up before the file is written
  }
  p->inPlace->Write();
}

Replacement PrepareReplacement(const fs::path& path, std::string_view bytes,
                               const ReplaceOptions& options) {
  const std::string what = path.string();
  const Target target = Examine(path, options.targetStatus);
  CheckFileSizeLimit(bytes.size(), what);
  auto pending = std::make_unique<Replacement::Pending>();
  pending->target = target.path;
  pending->beforeRename = options.beforeRename;
  const bool inPlaceAllowed = options.inPlaceAsLastResort && target.exists;
  if (inPlaceAllowed) {
    pending->inPlace.emplace(target, bytes, options.targetStatus != nullptr ? options.targetFd : -1,
                             what);
    // Other names would keep the old content: in place from the start.
    if (target.st.st_nlink > 1) {
      pending->inPlace->Reserve();
      return Replacement(std::move(pending));
    }
  }
  const TempKind kind = options.lockedByCaller     ? TempKind::kLocked
                        : options.unnamedTemporary ? TempKind::kUnnamed
                                                   : TempKind::kNamed;
  try {
    pending->temp.emplace(target, kind, what);
  } catch (const std::system_error& e) {
    const int e2 = e.code().value();
    if (!inPlaceAllowed || (e2 != EACCES && e2 != EPERM)) throw;
    pending->inPlace->Reserve();
    return Replacement(std::move(pending));
  }
  Temporary& temp = *pending->temp;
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
  FileDescriptor fd = OpenLogForAppend(path);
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
