// DORINFOx.DEF: the 13-line text drop file (type 6); x is the node number.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 40.
void ReadDorinfo(Door& door);
// Rewrites dropFilePath (12 lines, 13 when the optional last line has text); location 9920.
void WriteDorinfo(Door& door);

}  // namespace tamarack
