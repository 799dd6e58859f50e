// Local screen primitives: they work on the emulated screen as the PC's video BIOS calls do
// (cursor, write character and attribute, teletype) and never touch the caller's line.
#include "tamarack/display/screen_primitives.h"

#include "kit/display/font8x8.h"

namespace tamarack {
namespace {

constexpr std::uint8_t kFullBlock = 219;

}  // namespace

void BigText(Door& door, std::string_view text, const BigTextOptions& o) {
  if (text.empty()) return;
  platform::TextScreen& screen = door.io.screen;
  const auto fillChar = o.fill.empty() ? kFullBlock : static_cast<std::uint8_t>(o.fill.front());
  const auto cellAttr = static_cast<std::uint8_t>(o.attr);
  // Glyph row by glyph row, left to right across the whole text; cells of clear bits keep
  // what the screen showed. Cells that would fall off the screen are not drawn (the PC would
  // have spilled them into the next row or beyond its video memory).
  for (int r = 0; r < 8; ++r) {
    const int y = o.row + r;
    for (std::size_t k = 0; k < text.size(); ++k) {
      const auto code = static_cast<std::uint8_t>(text[k]);
      const std::uint8_t bits = code < 128 ? kFont8x8[code][r] : 0;
      for (int b = 0; b < 8; ++b) {
        if ((bits & (0x80 >> b)) == 0) continue;
        const long x = o.col + 8L * static_cast<long>(k) + b;
        if (y < 1 || y > platform::kScreenRows || x < 1 || x > platform::kScreenCols) continue;
        screen.SetCursor(y, static_cast<int>(x));
        screen.WriteCharAttr(fillChar, cellAttr);
      }
    }
  }
}

void BigText(Door& door, std::string_view text, std::string_view fill, int row, int col, int attr) {
  BigText(door, text, {.row = row, .col = col, .attr = attr, .fill = fill});
}

int MakeAttribute(int fg, int bg) {
  return platform::PackAttribute(fg, bg);
}

std::pair<int, int> SplitAttribute(int attr) {
  return {(attr & 15) + ((attr & 128) ? 16 : 0), (attr >> 4) & 7};
}

std::pair<int, int> LocalBackspace(Door& door) {
  platform::TextScreen& screen = door.io.screen;
  int row = screen.CursorRow();
  int col = screen.CursorCol();
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = platform::kScreenCols;
  }
  screen.SetCursor(row, col);
  screen.Teletype(' ');  // writes the blank and steps the cursor one cell on
  return {row, col};
}

}  // namespace tamarack
