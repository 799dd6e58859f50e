// CALLINFO.BBS: 30 fixed lines and up to 6 optional ones (type 4); the connect rate travels as
// a one-digit code.
#pragma once

#include <string>
#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of a CALLINFO.BBS's bytes.
void ParseCallinfo(CallRecord& r, std::string_view bytes, const ReadContext& at);
// The bytes CALLINFO.BBS is written back with: always all 36 lines.
std::string CallinfoBytes(const CallRecord& r);

// Reads dropFilePath into the call record; location 20.
void ReadCallinfo(Door& door);
// Rewrites dropFilePath, always with all 36 lines; location 9917.
void WriteCallinfo(Door& door);

}  // namespace tamarack
