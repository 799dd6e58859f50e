// TRIBBS.SYS: the 18-line text drop file (type 10) whose lines are not trimmed as a whole; a
// rate of 0 stands for a local call.
#pragma once

#include <string>
#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of a TRIBBS.SYS's bytes.
void ParseTribbs(CallRecord& r, std::string_view bytes, const ReadContext& at);
// The bytes TRIBBS.SYS is written back with.
std::string TribbsBytes(const CallRecord& r);

// Reads dropFilePath into the call record; location 73.
void ReadTribbs(Door& door);
// Rewrites dropFilePath with its 18 lines; location 9950.
void WriteTribbs(Door& door);

}  // namespace tamarack
