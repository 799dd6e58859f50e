// Files with DOS names on Linux.
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace tamarack::platform {
namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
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

// Opens `path` with `flags`, writes all of `bytes` and closes it, reporting any failure.
void WriteOpened(const fs::path& path, std::string_view bytes, int flags) {
  const int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) ThrowErrno(path.string());
  try {
    WriteAll(fd, bytes, path.string());
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0) ThrowErrno(path.string());
}

}  // namespace

fs::path ResolveDosPath(const fs::path& workDir, std::string_view dosName) {
  std::string name(dosName);
  for (char& c : name) {
    if (c == '\\') c = '/';
  }
  fs::path given(name);
  fs::path result = given.is_absolute() ? fs::path("/") : workDir;
  for (const fs::path& part : given.relative_path()) {
    const std::string p = part.string();
    if (p.empty()) continue;
    fs::path exact = result / part;
    std::error_code ec;
    if (p == "." || p == ".." || fs::exists(exact, ec)) {
      result = exact;
      continue;
    }
    fs::path found;
    for (const auto& entry : fs::directory_iterator(result.empty() ? "." : result, ec)) {
      if (SameIgnoringCase(entry.path().filename().string(), p)) {
        found = entry.path();
        break;
      }
    }
    result = found.empty() ? exact : found;
  }
  return result;
}

bool FileExists(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string ReadFileBytes(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) ThrowErrno(path.string());
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      throw std::system_error(err, std::generic_category(), path.string());
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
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

void WriteFileBytes(const fs::path& path, std::string_view bytes) {
  WriteOpened(path, bytes, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
}

void ReplaceFileAtomically(const fs::path& path, std::string_view bytes,
                           const std::function<void()>& beforeRename) {
  fs::path temp = path;
  temp += ".new." + std::to_string(::getpid());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowErrno(temp.string());
  try {
    WriteAll(fd, bytes, temp.string());
    if (::fsync(fd) != 0) ThrowErrno(temp.string());
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  if (::close(fd) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category(), temp.string());
  }
  if (beforeRename) {
    try {
      beforeRename();
    } catch (...) {
      ::unlink(temp.c_str());
      throw;
    }
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    throw std::system_error(err, std::generic_category(), path.string());
  }
  // Make the rename itself durable.
  fs::path dir = path.parent_path();
  const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

void AppendFileBytes(const fs::path& path, std::string_view bytes) {
  WriteOpened(path, bytes, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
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
