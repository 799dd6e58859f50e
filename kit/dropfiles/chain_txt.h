// CHAIN.TXT: the 30-line text drop file (type 5) that gives times in seconds; never written
// back.
#pragma once

#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of a CHAIN.TXT's bytes; the call began at the time of day it was read.
void ParseChainTxt(CallRecord& r, std::string_view bytes, const ReadContext& at);

// Reads dropFilePath into the call record; location 130.
void ReadChainTxt(Door& door);

}  // namespace tamarack
