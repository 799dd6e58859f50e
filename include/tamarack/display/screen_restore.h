// The screen repaint after a shell or a chat: rows 1-23 of a saved screen image back on the
// local screen and the caller's terminal.
#pragma once

#include <cstdint>
#include <span>

#include "tamarack/base/door.h"

namespace tamarack {

// Clears both screens, then repaints rows 1-23 of `image` (words as the screen save takes them)
// with one PrintAt per run of equally coloured cells. Rows 24 and 25 never reach the caller.
void ScreenRestore(Door& door, std::span<const std::uint16_t> image);

}  // namespace tamarack
