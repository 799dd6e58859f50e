// GTUSER.BBS: the one-line drop file (type 9) of blank-separated words ending in the time of
// the call; never written back. The port and node come from the door configuration file.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 45. A line with too few blanks is a
// run-time failure 5, an empty file 62.
void ReadGtuser(Door& door);

}  // namespace tamarack
