// The screen save: a copy of the local text screen as the video adapter holds it (character in
// the low byte, attribute in the high byte of each word), taken before a shell or a chat.
#pragma once

#include <cstdint>
#include <span>

#include "tamarack/base/door.h"

namespace tamarack {

// 80 columns x 25 rows.
inline constexpr std::size_t kTextScreenWords = 2000;

// Copies the local text screen into `image` from its first element. An image smaller than
// kTextScreenWords is a run-time failure (location 0).
void ScreenSave(Door& door, std::span<std::uint16_t> image);
// The same with the display page and the copy's kind. The emulated adapter is a colour one
// with a single page, so every `page` gives that page; `fastCopy` has nothing to wait for (no
// retrace: reading the model never disturbs the picture), every copy is a block copy.
void ScreenSave(Door& door, std::span<std::uint16_t> image, int page, int fastCopy);

}  // namespace tamarack
