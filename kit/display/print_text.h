// The output engine's entry for texts that hold literal spans (Print's arguments).
#pragma once

#include <span>
#include <string_view>

#include "tamarack/display/output.h"

namespace tamarack {

// PrintAt of `text` whose `literal` spans are text only (BuildFormattedText).
void PrintText(Door& door, std::string_view text, std::span<const TextSpan> literal,
               const PrintOptions& options);

}  // namespace tamarack
