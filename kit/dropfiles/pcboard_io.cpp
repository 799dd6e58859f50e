// Fixed-record file access on POSIX descriptors (pread/pwrite: no seek state, no truncation).
// A record written into a small file replaces the whole file, so a failure leaves it whole.
#include "kit/dropfiles/pcboard_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/kit_files.h"

namespace tamarack {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(int e, const fs::path& path) {
  throw RunTimeFailure(ErrorNumberForPath(e, path), path.string());
}

// Files up to this size take a record by being rewritten whole: PCBOARD.SYS and USERS.SYS are a
// few hundred bytes. A larger one is a users file of thousands of records that every node keeps
// open and locks record by record: its record is written in place, as a rewrite would copy
// megabytes for one record and take the file from under the nodes that hold it open.
constexpr std::size_t kRewriteWholeUpTo = std::size_t{1} << 20;

// A regular file's descriptor (opened without waiting on a FIFO or a device), closed on every
// path out.
class Fd {
 public:
  Fd(const fs::path& path, int flags) : path_(path), fd_(Open(path, flags)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  std::size_t Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(errno, path_);
    return st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
  }
  std::string ReadAt(std::size_t offset, std::size_t length) const {
    std::string out(length, '\0');
    std::size_t got = 0;
    while (got < length) {
      const ssize_t n =
          ::pread(fd_, out.data() + got, length - got, static_cast<off_t>(offset + got));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno, path_);
      }
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
    return out;
  }
  void WriteAt(std::size_t offset, std::string_view bytes) const {
    CheckLimit(offset + bytes.size());
    std::size_t put = 0;
    while (put < bytes.size()) {
      const ssize_t n =
          ::pwrite(fd_, bytes.data() + put, bytes.size() - put, static_cast<off_t>(offset + put));
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno, path_);
      }
      put += static_cast<std::size_t>(n);
    }
  }
  // Appends in one write (O_APPEND: nodes appending at once do not overwrite each other).
  void Append(std::string_view bytes) const {
    CheckLimit(Size() + bytes.size());
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        Fail(errno, path_);
      }
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Further writes go where they are told, not to the end.
  void StopAppending() const {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_APPEND) != 0) Fail(errno, path_);
  }
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail(errno, path_);
  }

 private:
  // Refused before the first byte: past the size limit the kernel cuts the write short.
  void CheckLimit(std::uintmax_t end) const {
    try {
      platform::CheckFileSizeLimit(end, path_.string());
    } catch (const std::system_error& e) {
      Fail(e.code().value(), path_);
    }
  }
  static int Open(const fs::path& path, int flags) {
    try {
      return platform::OpenRegularFile(path, flags).Release();
    } catch (const std::system_error& e) {
      Fail(e.code().value(), path);
    }
  }

  fs::path path_;
  int fd_;
};

}  // namespace

std::string ReadHeadOrFail(const fs::path& path, std::size_t length) {
  Fd fd(path, O_RDONLY);
  return fd.ReadAt(0, length);
}

std::string ReadRecordOrFail(const fs::path& path, std::size_t length, long number) {
  Fd fd(path, O_RDONLY);
  const std::size_t size = fd.Size();
  if (number < 1 || length == 0 || static_cast<unsigned long>(number) > size / length) {
    throw RunTimeFailure(err::kBadRecordNumber,
                         path.string() + ": no record " + std::to_string(number));
  }
  std::string record = fd.ReadAt((static_cast<std::size_t>(number) - 1) * length, length);
  // The file shrank between the size and the read.
  if (record.size() != length) throw RunTimeFailure(err::kInputPastEnd, path.string());
  return record;
}

void WriteInPlaceOrFail(const fs::path& path, std::size_t offset, std::string_view bytes) {
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISREG(st.st_mode) &&
      static_cast<std::uintmax_t>(st.st_size) > kRewriteWholeUpTo) {
    Fd fd(path, O_WRONLY);
    fd.WriteAt(offset, bytes);
    fd.Close();
    return;
  }
  // The bytes a write at `offset` would leave (a gap past the end reads as zeros), written whole.
  std::string content;
  if (exists) {
    Fd fd(path, O_RDONLY);
    content = fd.ReadAt(0, fd.Size());
  }
  if (content.size() < offset + bytes.size()) content.resize(offset + bytes.size(), '\0');
  content.replace(offset, bytes.size(), bytes);
  try {
    platform::WriteFileBytes(path, content);
  } catch (const std::system_error& e) {
    Fail(e.code().value(), path);
  }
}

void WriteAfterLastRecordOrFail(const fs::path& path, std::size_t length, std::string_view bytes) {
  Fd fd(path, O_WRONLY | O_CREAT | O_APPEND);
  const std::size_t size = fd.Size();
  if (length == 0 || size % length == 0) {
    fd.Append(bytes);
  } else {
    fd.StopAppending();
    fd.WriteAt(size / length * length, bytes);
  }
  fd.Close();
}

}  // namespace tamarack
