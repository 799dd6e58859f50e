// TRIBBS.SYS: the 18-line text drop file (type 10) whose lines are not trimmed as a whole; a
// rate of 0 stands for a local call.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 73.
void ReadTribbs(Door& door);
// Rewrites dropFilePath with its 18 lines; location 9950.
void WriteTribbs(Door& door);

}  // namespace tamarack
