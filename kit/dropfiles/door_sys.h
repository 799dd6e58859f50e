// DOOR.SYS: the 52-line text drop file (type 3), also read beside USERINFO.DAT (type 8).
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 30.
void ReadDoorSys(Door& door);
// Rewrites dropFilePath from the call record (32 to 36 lines, or 52); location 9919.
void WriteDoorSys(Door& door);

}  // namespace tamarack
