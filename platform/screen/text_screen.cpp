// The emulated PC text screen model.
#include "tamarack/platform/screen/text_screen.h"

#include <algorithm>

namespace tamarack::platform {

// Keeps the emulated screen as one row-major array of cells plus a 1-based cursor, a current
// attribute and a scroll area. Print, NewLine and ClearArea work within the scroll area in the
// current colour, while WriteRun and Teletype scroll the whole screen. Changes to cells or cursor
// must end with version_ raised, since TerminalView skips drawing while it is unchanged.
void TextScreen::SetCursor(int row, int col) {
  row_ = std::clamp(row, 1, kScreenRows);
  col_ = std::clamp(col, 1, kScreenCols);
  ++version_;
}

void TextScreen::SetColour(int fg, int bg) {
  attr_ = PackAttribute(fg, bg);
}

void TextScreen::SetScrollArea(int top, int bottom) {
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, 1, kScreenRows);
  // Clamping comes first, so 30 to 40 becomes the one-row area 25 to 25; a reversed pair leaves
  // the old area in force.
  if (top > bottom) return;
  top_ = top;
  bottom_ = bottom;
}

void TextScreen::ScrollUp(int top, int bottom, std::uint8_t attr) {
  // Rows are contiguous in the cell array: the rows below the top move up as one block.
  const auto row = [this](int r) { return cells_.begin() + (r - 1) * kScreenCols; };
  // The forward copy is sound although the ranges overlap, because the destination starts before
  // the source. A one-row area is only blanked.
  if (top < bottom) std::copy(row(top + 1), row(bottom + 1), row(top));
  std::fill(row(bottom), row(bottom + 1), Cell{' ', attr});
  ++version_;
}

// Only the area's bottom row scrolls. A cursor below the area moves down without scrolling and
// stays put on the last row.
void TextScreen::LineFeedInArea() {
  if (row_ == bottom_) {
    ScrollUp(top_, bottom_, attr_);
  } else if (row_ < kScreenRows) {
    ++row_;
  }
}

void TextScreen::Print(std::string_view text) {
  while (!text.empty()) {
    const std::size_t n = FillRow(text, attr_);
    text.remove_prefix(n);
    if (col_ <= kScreenCols) break;
    col_ = 1;
    LineFeedInArea();
  }
  ++version_;
}

// Writes what fits on the row and returns that count. From column 78, ten characters store three
// and leave col_ at 81, which the caller must bring back into range before the next cell access.
std::size_t TextScreen::FillRow(std::string_view text, std::uint8_t attr) {
  const std::size_t n = std::min(static_cast<std::size_t>(kScreenCols - col_ + 1), text.size());
  Cell* cell = &CellAt(row_, col_);
  for (std::size_t i = 0; i < n; ++i) cell[i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
  col_ += static_cast<int>(n);
  return n;
}

void TextScreen::WriteRun(std::string_view text, std::uint8_t attr, bool wrap) {
  while (!text.empty()) {
    text.remove_prefix(FillRow(text, attr));
    if (col_ <= kScreenCols) break;
    if (!wrap) {
      // The cursor stays on column 80: of the characters left, the last one is what remains.
      col_ = kScreenCols;
      // With wrap off, "ABCDE" from column 79 puts A in 79 and B in 80, then E replaces B.
      if (!text.empty()) CellAt(row_, col_) = Cell{static_cast<std::uint8_t>(text.back()), attr};
      break;
    }
    // Writing the last column moves on at once, as the PC's teletype does, so a character in
    // the bottom-right corner scrolls the screen.
    col_ = 1;
    if (row_ >= kScreenRows) {
      ScrollUp(1, kScreenRows, attr);
    } else {
      ++row_;
    }
  }
  ++version_;
}

void TextScreen::NewLine() {
  col_ = 1;
  LineFeedInArea();
  ++version_;
}

void TextScreen::ClearArea() {
  for (int r = top_; r <= bottom_; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) CellAt(r, c) = Cell{' ', attr_};
  }
  row_ = top_;
  col_ = 1;
  ++version_;
}

void TextScreen::WriteCharAttr(std::uint8_t ch, std::uint8_t attr) {
  CellAt(row_, col_) = Cell{ch, attr};
  ++version_;
}

void TextScreen::Teletype(std::uint8_t ch) {
  switch (ch) {
    case 7:
      Bell();
      // No cell changed, so version_ is not raised here; TerminalView compares Bells() separately.
      return;
    case 8:
      if (col_ > 1) --col_;
      break;
    case 13:
      col_ = 1;
      break;
    case 10:
      if (row_ == kScreenRows) {
        ScrollUp(1, kScreenRows, CellAt(row_, col_).attr);
      } else {
        ++row_;
      }
      break;
    default:
      // Only the character is replaced; the cell keeps its attribute.
      CellAt(row_, col_).ch = ch;
      if (++col_ > kScreenCols) {
        col_ = 1;
        if (row_ == kScreenRows) {
          // col_ is already 1, so the blank row takes the attribute of the bottom row's first
          // cell.
          ScrollUp(1, kScreenRows, CellAt(row_, col_).attr);
        } else {
          ++row_;
        }
      }
  }
  ++version_;
}

Cell TextScreen::At(int row, int col) const {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return Cell{};
  return cells_[(row - 1) * kScreenCols + (col - 1)];
}

void TextScreen::Put(int row, int col, Cell cell) {
  if (row < 1 || row > kScreenRows || col < 1 || col > kScreenCols) return;
  CellAt(row, col) = cell;
  ++version_;
}

void TextScreen::Fill(int row, int fromCol, int toCol, Cell cell) {
  if (row < 1 || row > kScreenRows) return;
  fromCol = std::max(fromCol, 1);
  toCol = std::min(toCol, kScreenCols);
  for (int c = fromCol; c <= toCol; ++c) CellAt(row, c) = cell;
  ++version_;
}

std::array<std::uint16_t, kScreenRows * kScreenCols> TextScreen::TextPage() const {
  std::array<std::uint16_t, kScreenRows * kScreenCols> page{};
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    // Character in the low byte, attribute in the high: 0x41 with 0x1F gives 0x1F41.
    page[i] = static_cast<std::uint16_t>(cells_[i].ch | (cells_[i].attr << 8));
  }
  return page;
}

}  // namespace tamarack::platform
