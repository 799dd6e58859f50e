// The emulated 80 x 25 PC text screen: cells of (character, attribute), the cursor, the current
// colour and the scrolling area. It is the one truth of what the sysop sees; views draw it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tamarack::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenCols = 80;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// The PC attribute byte for the kit's colour numbers: foreground 0-31 (16-31 blink),
// background 0-15 (8-15 also set the blink bit).
constexpr std::uint8_t PackAttribute(int fg, int bg) {
  return static_cast<std::uint8_t>(((fg & 16) ? 128 : 0) + 16 * (bg & 15) + (fg & 15));
}

class TextScreen {
 public:
  TextScreen() { cells_.fill(Cell{}); }

  // Cursor, 1-based; out-of-range values are clamped onto the screen.
  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible) {
    cursorVisible_ = visible;
    ++version_;
  }
  bool CursorVisible() const { return cursorVisible_; }

  // The colour text output uses (as the kit sets it): foreground 0-31, background 0-15.
  void SetColour(int fg, int bg);
  std::uint8_t Attribute() const { return attr_; }
  void SetAttribute(std::uint8_t attr) { attr_ = attr; }

  // Scrolling area, rows top..bottom (1-based, inclusive). The kit uses 1-23 and 1-25.
  void SetScrollArea(int top, int bottom);
  int ScrollTop() const { return top_; }
  int ScrollBottom() const { return bottom_; }

  // Text output at the cursor in the current colour: wraps after column 80 and scrolls only the
  // scrolling area when the cursor passes its bottom row. Every byte is a character.
  void Print(std::string_view text);
  // Ends the line: column 1 of the next row, scrolling the area at its bottom.
  void NewLine();
  // Clears the scrolling area in the current colour and homes the cursor to its top row.
  void ClearArea();
  // Scrolls rows top..bottom up by one, filling the new row with blanks in `attr`.
  void ScrollUp(int top, int bottom, std::uint8_t attr);

  // The console driver's characters: each byte of `text` is written at the cursor in `attr`,
  // and the cursor moves one column on. Past column 80 it goes to column 1 of the next row,
  // the whole screen scrolling (its new row in `attr`) when it was on row 25; with `wrap` off
  // it stays on column 80, which each further character overwrites.
  void WriteRun(std::string_view text, std::uint8_t attr, bool wrap);

  // BIOS: writes a character with an attribute at the cursor; the cursor stays.
  void WriteCharAttr(std::uint8_t ch, std::uint8_t attr);
  // BIOS teletype output: BEL rings, BS steps back, CR and LF move, anything else is written
  // (keeping the cell's attribute) and advances; the whole screen scrolls at the bottom.
  void Teletype(std::uint8_t ch);

  Cell At(int row, int col) const;
  void Put(int row, int col, Cell cell);
  // Sets columns fromCol..toCol of a row to `cell` (clipped to the screen).
  void Fill(int row, int fromCol, int toCol, Cell cell);
  // All cells in row order (row 1 column 1 first).
  const std::array<Cell, kScreenRows * kScreenCols>& Cells() const { return cells_; }
  // The text page as the video adapter holds it: character low byte, attribute high byte.
  std::array<std::uint16_t, kScreenRows * kScreenCols> TextPage() const;

  void Bell() {
    ++bells_;
    ++version_;
  }
  int Bells() const { return bells_; }

  // Changes whenever anything visible changes, so views redraw only when needed.
  std::uint64_t Version() const { return version_; }

 private:
  Cell& CellAt(int row, int col) { return cells_[(row - 1) * kScreenCols + (col - 1)]; }
  void LineFeedInArea();
  // Writes the start of `text` from the cursor to the end of its row in `attr`, the cursor
  // following (column 81 when the row is full); gives the number of bytes written.
  std::size_t FillRow(std::string_view text, std::uint8_t attr);

  std::array<Cell, kScreenRows * kScreenCols> cells_{};
  int row_ = 1, col_ = 1;
  bool cursorVisible_ = true;
  std::uint8_t attr_ = 7;
  int top_ = 1, bottom_ = kScreenRows;
  int bells_ = 0;
  std::uint64_t version_ = 0;
};

}  // namespace tamarack::platform
