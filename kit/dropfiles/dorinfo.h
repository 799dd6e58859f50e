// DORINFOx.DEF: the 13-line text drop file (type 6); x is the node number.
#pragma once

#include <string>
#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of a DORINFOx.DEF's bytes; the node number is the x of `at.path`.
void ParseDorinfo(CallRecord& r, std::string_view bytes, const ReadContext& at);
// The bytes DORINFOx.DEF is written back with.
std::string DorinfoBytes(const CallRecord& r);

// Reads dropFilePath into the call record; location 40.
void ReadDorinfo(Door& door);
// Rewrites dropFilePath (12 lines, 13 when the optional last line has text); location 9920.
void WriteDorinfo(Door& door);

}  // namespace tamarack
