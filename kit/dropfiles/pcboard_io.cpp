// Fixed-record file access on POSIX descriptors (pread/pwrite: no seek state, no truncation).
#include "kit/dropfiles/pcboard_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "kit/base/failure.h"
#include "kit/base/kit_files.h"

namespace tamarack {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void Fail(int e, const fs::path& path) {
  throw RunTimeFailure(ErrorNumberForPath(e, path), path.string());
}

// A descriptor closed on every path out.
class Fd {
 public:
  Fd(const fs::path& path, int flags)
      : path_(path), fd_(::open(path.c_str(), flags | O_CLOEXEC, 0644)) {
    if (fd_ < 0) Fail(errno, path_);
  }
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
  Fd fd(path, O_WRONLY | O_CREAT);
  fd.WriteAt(offset, bytes);
  fd.Close();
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
