// The door configuration file: line 1 the drop file's path, line 2 the BBS's name, lines 3 and
// 4 the sysop's first and last name; lines 5 and 6 (port and node) only for GTUSER.BBS.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"

namespace tamarack {

// All lines of the file `path` names (found whatever its letter case). A file that cannot be
// opened fails with its error number (53, 76, ...), one of fewer than four lines with 62, both
// at loc::kConfiguration (10).
std::vector<std::string> ReadConfigurationLines(Door& door, std::string_view path);

// Line 1 as a drop-file path: trimmed, letters upper-cased, then the first "%PCBDRIVE%" and
// the first "%PCBDIR%" replaced by those environment variables (as they are; unset is empty).
std::string ExpandDropFilePath(Door& door, std::string_view line);
// The same path in the letter case the sysop wrote it (so that it is found on disk without
// listing directories).
std::string SpelledDropFilePath(Door& door, std::string_view line);

// Lines 1 to 4 into dropFilePath, bbsName, sysopFirstName, sysopLastName and configSysopName.
void ApplyConfiguration(Door& door, const std::vector<std::string>& lines);

// Lines 5 and 6, when present, into comPortText, comPort and nodeNumber; a port or node below 1
// becomes 1.
void ApplyGtuserConfiguration(Door& door, const std::vector<std::string>& lines);

}  // namespace tamarack
