// CHAIN.TXT: the 30-line text drop file (type 5) that gives times in seconds; never written
// back.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Reads dropFilePath into the call record; location 130.
void ReadChainTxt(Door& door);

}  // namespace tamarack
