// Files on Linux with DOS names: any letter case on disk, "\" as a separator, CR LF text.
// Failures are std::system_error with the errno that caused them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tamarack::platform {

// The path a DOS-style name stands for below `workDir` (absolute names stand alone). Each
// component that does not exist as written is matched against the directory's entries without
// regard to case, so an existing file is found and rewritten under the name it has on disk.
// Components that match nothing are kept as written (a file to create).
std::filesystem::path ResolveDosPath(const std::filesystem::path& workDir,
                                     std::string_view dosName);

bool FileExists(const std::filesystem::path& path);

// Whole file in one pass.
std::string ReadFileBytes(const std::filesystem::path& path);

// Text lines: CR LF, a bare LF and a lone CR each end a line; a last line without an end is a
// line; a Ctrl-Z (1Ah) ends the text.
std::vector<std::string> SplitTextLines(std::string_view bytes);

// Creates or truncates and writes in one pass.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Writes a new file beside `path`, flushes it to disk and renames it over `path`, so readers
// see the old content or the new, never a part.
// `beforeRename` runs once the new file is on disk, just before it takes the old one's place.
void ReplaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           const std::function<void()>& beforeRename = {});

// Appends in one write, creating the file when missing (O_APPEND: safe for several writers).
void AppendFileBytes(const std::filesystem::path& path, std::string_view bytes);

// Lines joined with CR LF after each.
std::string JoinCrLf(const std::vector<std::string>& lines);

}  // namespace tamarack::platform
