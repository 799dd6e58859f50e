// SFDOORS.DAT: 32 fixed lines and an optional 33rd (type 7); flags as TRUE/FALSE, the logon
// time in seconds after midnight.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 120.
void ReadSfdoors(Door& door);
// Rewrites dropFilePath (32 lines, 33 when the optional last line has text); location 9922.
void WriteSfdoors(Door& door);

}  // namespace tamarack
