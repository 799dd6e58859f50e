// Files by terminal: a door keeps a text in several versions (NEWS.ANS, NEWS.ASC, NEWS.UTF) and
// the kit shows each caller the one made for their terminal.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"
#include "tamarack/input/show_file.h"

namespace tamarack {

// The names a file `baseName` (a DOS-style name without its extension, "NEWS" or "TEXT\NEWS")
// may have for this caller, best first: "NEWS.UTF" (ANSI in UTF-8) for a caller whose terminal
// takes ANSI and UTF-8, then "NEWS.ANS" for one that takes ANSI (ansiCapable), then "NEWS.ASC"
// for every caller. A plain caller is only ever given the .ASC file.
std::vector<std::string> BestFileNames(Door& door, std::string_view baseName);

// The first of BestFileNames that is a file, whatever its letter case on disk (Door::PathFor),
// or nothing.
std::optional<std::filesystem::path> FindBestFile(Door& door, std::string_view baseName);

// Shows the best file for the caller as ShowFile does (paging, its prompt, colour codes as
// `options` asks) and returns true. When none of the names is there, nothing goes to the
// caller: the door log names every file tried, and the result is false.
bool ShowBestFile(Door& door, std::string_view baseName, const ShowFileOptions& options = {});

}  // namespace tamarack
