// CALLINFO.BBS: 30 fixed lines and up to 6 optional ones (type 4); the connect rate travels as
// a one-digit code.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 20.
void ReadCallinfo(Door& door);
// Rewrites dropFilePath, always with all 36 lines; location 9917.
void WriteCallinfo(Door& door);

}  // namespace tamarack
