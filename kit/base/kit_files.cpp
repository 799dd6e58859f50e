// File access for kit routines.
#include "tamarack/base/kit_files.h"

#include <cerrno>
#include <system_error>

#include "platform/files.h"
#include "tamarack/base/failure.h"

namespace tamarack {
namespace fs = std::filesystem;

// Wraps the platform's file functions so that a std::system_error leaves as a RunTimeFailure with
// an error number and the original message text. Writing, replacing and appending go through
// Guarded, while reading uses ReadFailure, which treats EFBIG as out of memory. Both take their
// other numbers from here, where a missing file is told apart from a missing directory.
int ErrorNumberForPath(int e, const fs::path& path) {
  if (e == ENOENT) {
    std::error_code ec;
    const fs::path dir = path.parent_path();
    // A bare file name has no parent to test and keeps the general mapping. The error_code form
    // makes is_directory return false on trouble instead of throwing a second error.
    if (!dir.empty() && !fs::is_directory(dir, ec)) return err::kPathNotFound;
  }
  return ErrorNumberForErrno(e);
}

namespace {
template <typename F>
auto Guarded(const fs::path& path, F&& f) {
  try {
    return f();
  } catch (const std::system_error& e) {
    throw RunTimeFailure(ErrorNumberForPath(e.code().value(), path), e.what());
  }
}
}  // namespace

RunTimeFailure ReadFailure(const std::system_error& e, const fs::path& path) {
  const int code = e.code().value();
  return RunTimeFailure(code == EFBIG ? err::kOutOfMemory : ErrorNumberForPath(code, path),
                        e.what());
}

std::string ReadFileOrFail(const fs::path& path, const struct stat* looked) {
  try {
    return platform::ReadFileBytes(path, looked);
  } catch (const std::system_error& e) {
    throw ReadFailure(e, path);
  }
}

std::vector<std::string> ReadLinesOrFail(const fs::path& path, const struct stat* looked) {
  return platform::SplitTextLines(ReadFileOrFail(path, looked));
}

void WriteFileOrFail(const fs::path& path, std::string_view bytes) {
  Guarded(path, [&] { platform::WriteFileBytes(path, bytes); });
}

void ReplaceFileOrFail(const fs::path& path, std::string_view bytes) {
  Guarded(path, [&] { platform::ReplaceFileAtomically(path, bytes); });
}

void AppendFileOrFail(const fs::path& path, std::string_view bytes) {
  Guarded(path, [&] { platform::AppendFileBytes(path, bytes); });
}

}  // namespace tamarack
