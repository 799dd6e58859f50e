// GTUSER.BBS: the one-line drop file (type 9) of blank-separated words ending in the time of
// the call; never written back. The port and node come from the door configuration file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of a GTUSER.BBS's bytes; the minutes left count from `at.minuteOfDay`. A line
// with too few blanks is a run-time failure 5, an empty file 62.
void ParseGtuser(CallRecord& r, std::string_view bytes, const ReadContext& at);

// Reads dropFilePath into the call record; location 45.
void ReadGtuser(Door& door);
// As the dispatch reads it: the port and node of configuration lines 5 and 6 first.
void ReadGtuserConfigured(Door& door, const std::vector<std::string>& config);

}  // namespace tamarack
