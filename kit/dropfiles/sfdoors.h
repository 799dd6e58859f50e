// SFDOORS.DAT: 32 fixed lines and an optional 33rd (type 7); flags as TRUE/FALSE, the logon
// time in seconds after midnight.
#pragma once

#include <string>
#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of an SFDOORS.DAT's bytes, with the date and call start of the time it was read.
void ParseSfdoors(CallRecord& r, std::string_view bytes, const ReadContext& at);
// The bytes SFDOORS.DAT is written back with.
std::string SfdoorsBytes(const CallRecord& r);

// Reads dropFilePath into the call record; location 120.
void ReadSfdoors(Door& door);
// Rewrites dropFilePath (32 lines, 33 when the optional last line has text); location 9922.
void WriteSfdoors(Door& door);

}  // namespace tamarack
