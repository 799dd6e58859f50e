// Local screen primitives on the emulated screen: big block letters, attribute packing, the
// local backspace.
#pragma once

#include <string_view>
#include <utility>

#include "tamarack/base/door.h"

namespace tamarack {

// BigText's settings by name:
//   BigText(door, "ERROR!", {.row = 8, .col = 20, .attr = MakeAttribute(31, 4), .fill = "#"}).
struct BigTextOptions {
  int row = 1;  // the top-left corner, 1-based
  int col = 1;
  int attr = 15;               // the attribute byte of the letters' cells
  std::string_view fill = "";  // its first character draws the letters; empty: 219, a full block
};

// Draws `text` in 8 x 8 block letters of `fill` with attribute `attr`, top-left corner at
// (row, col); cells of clear bits are left untouched.
void BigText(Door& door, std::string_view text, const BigTextOptions& options = {});
// The same by position.
void BigText(Door& door, std::string_view text, std::string_view fill, int row, int col, int attr);

// (128 if bit 4 of fg) + 16 x (bg AND 15) + (fg AND 15).
int MakeAttribute(int fg, int bg);
// fg 0-31 (16 added for the blink bit), bg 0-7.
std::pair<int, int> SplitAttribute(int attr);

// Erases the character left of the local cursor; returns the 1-based (row, col) it blanked.
std::pair<int, int> LocalBackspace(Door& door);

}  // namespace tamarack
