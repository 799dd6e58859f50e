// What every drop-file reader and writer shares: the existence check, the line table of the
// text formats, the value rules, the writing pattern.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/core/door.h"

namespace tamarack {

// Returns when a file of `path` exists (whatever its letter case on disk); otherwise shows
// "Error reading System File!!" on the local screen, waits 3 seconds (a key ends the wait)
// and raises a run-time failure 53 at `locus`.
void CheckDropFile(Door& door, std::string_view path, int locus);

// Lines 1..count of a text drop file (entry 0 unused, missing lines empty), each trimmed of
// blanks at both ends when `trim`.
std::vector<std::string> ReadLineTable(Door& door, std::string_view path, int count, bool trim);

// -1 when the entry is exactly "Y", else 0.
Int YesFlag(std::string_view entry);

// Writes lines, each followed by CR LF, to the file `path` names, in one pass.
void WriteDropFileLines(Door& door, std::string_view path, const std::vector<std::string>& lines);

}  // namespace tamarack
