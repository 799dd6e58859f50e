// The 8 x 8 glyphs of PC character codes 0-127 in the style of the PC's own character set:
// 8 bytes per code, top row first, most significant bit the leftmost pixel.
#pragma once

#include <array>
#include <cstdint>

namespace tamarack {

extern const std::array<std::array<std::uint8_t, 8>, 128> kFont8x8;

}  // namespace tamarack
