// The screen repaint.
#include "tamarack/display/screen_restore.h"

#include <string>

#include "tamarack/base/failure.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/display/screen_primitives.h"

namespace tamarack {
namespace {

constexpr int kRows = 23;
constexpr int kCols = 80;

struct Colour {
  int fg = 15, bg = 0, blink = 0;
  friend bool operator==(const Colour&, const Colour&) = default;
};

Colour ColourOf(std::uint16_t word) {
  const auto [fg, bg] = SplitAttribute(word >> 8);
  return fg >= 16 ? Colour{fg - 16, bg, 1} : Colour{fg, bg, 0};
}

// A cell's character as it is sent. Characters the console device and the caller's terminal
// act on instead of showing (NUL, bell, backspace, tab, line feed, form feed, CR, ESC) go out
// as blanks, so no cell can move a cursor, clear a screen or start a sequence.
char CharOf(std::uint16_t word) {
  const auto ch = static_cast<unsigned char>(word & 0xFF);
  switch (ch) {
    case 0:
    case 7:
    case 8:
    case 9:
    case 10:
    case 12:
    case 13:
    case 27:
      return ' ';
    default:
      return static_cast<char>(ch);
  }
}

// One run of cells at its own place on the screen, shown as stored: colour-code characters in
// a saved screen are text ("|" and "@" are common in screens), never codes.
void Paint(Door& door, const std::string& text, const Colour& c, int row, int col, int newline) {
  door.record.literalOutput = 1;
  PrintAt(door, text,
          {.fg = c.fg,
           .bg = c.bg,
           .blink = c.blink != 0,
           .row = row,
           .col = col > kCols ? kCols : col,
           .newline = newline != 0});
}

void Repaint(Door& door, std::span<const std::uint16_t> image, LocationScope& scope) {
  ClearScreen(door, 0);
  door.CheckEvents();
  scope.Pass(loc::kScreenRestoreClear);
  std::string pending;
  Colour pendingColour = ColourOf(image[0]);
  int pendingCol = 1;
  for (int row = 1; row <= kRows; ++row) {
    scope.Pass(row < kRows ? loc::kScreenRestoreRows : loc::kScreenRestoreRow25);
    for (int col = 1; col <= kCols; ++col) {
      const std::uint16_t word = image[static_cast<std::size_t>((row - 1) * kCols + col - 1)];
      const Colour colour = ColourOf(word);
      if (colour == pendingColour) {
        pending.push_back(CharOf(word));
      } else {
        Paint(door, pending, pendingColour, row, pendingCol, 0);
        Paint(door, std::string(1, CharOf(word)), colour, row, col, 0);
        pending.clear();
        pendingCol = col + 1;
      }
      pendingColour = colour;
    }
    Paint(door, pending, pendingColour, row, pendingCol, 0);
    if (row < kRows) {
      // A full row leaves the console device's cursor already on the next row; the line end
      // goes from the tracked position, so the text area does not scroll under the repaint.
      door.Local().screen.SetCursor(door.record.cursorRow, door.record.cursorCol);
      NewLines(door, 1);
    }
    pending.clear();
    pendingCol = 1;
    door.CheckEvents();
  }
}

}  // namespace

void ScreenRestore(Door& door, std::span<const std::uint16_t> image) {
  KitRoutine(door, Module::kCore, loc::kScreenRestore, [&](LocationScope& scope) {
    if (image.size() < static_cast<std::size_t>(kRows * kCols)) {
      throw RunTimeFailure(err::kSubscriptOutOfRange, "screen image too small");
    }
    Repaint(door, image, scope);
  });
}

}  // namespace tamarack
