// File access for kit routines: DOS names resolved on disk, operating-system failures turned
// into run-time failures with the kit's error numbers (53 missing file, 76 missing directory,
// 70 denied, 61 disk full, ...). A FIFO or a device where a file should be is 53, as a missing
// file is; a file past the read bound (platform::kMaxReadBytes) is 7. Writes replace the file
// whole (platform::WriteFileBytes), so a failure leaves the old content; where the directory
// refuses the replacement, a file that may be written is rewritten in place.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tamarack/base/failure.h"

namespace tamarack {

// The error number for a failed operation on `path` with errno `e` (a missing file in a
// missing directory is 76, not 53).
int ErrorNumberForPath(int e, const std::filesystem::path& path);

// The run-time failure for a failed read of `path`: past the read bound no string of the door
// could hold the file (7), anything else numbered as ErrorNumberForPath numbers it.
RunTimeFailure ReadFailure(const std::system_error& e, const std::filesystem::path& path);

std::string ReadFileOrFail(const std::filesystem::path& path);
std::vector<std::string> ReadLinesOrFail(const std::filesystem::path& path);
void WriteFileOrFail(const std::filesystem::path& path, std::string_view bytes);
void ReplaceFileOrFail(const std::filesystem::path& path, std::string_view bytes);
// Appends to a log (platform::AppendFileBytes): a regular file only, through a symbolic link
// only where the door's user or root made it (otherwise 70, nothing written).
void AppendFileOrFail(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tamarack
