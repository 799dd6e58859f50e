// Colour sequences and clearing: AnsiColour, ClearScreen, ClrEol. The byte builders are pure;
// the routines send their bytes to the caller's line and the local console device.
#pragma once

#include <string>

#include "tamarack/base/door.h"

namespace tamarack {

// A colour sequence in its two parts, always sent foreground part first: ESC "[1;33;" and
// "44m". The intensity digit is the third character of the foreground part.
struct ColourParts {
  std::string fore;
  std::string back;
  friend bool operator==(const ColourParts&, const ColourParts&) = default;
};

// The parts for PC colours (fg, bg); bright white on black when `ansiOn` is exactly 0 and for
// colours outside the table.
ColourParts AnsiColourParts(int fg, int bg, int ansiOn);

// The parts for (fg, bg) under the door's `ansiOn`.
ColourParts AnsiColour(Door& door, int fg, int bg);

// The background ClearScreen clears with: 8-31 folded onto 0-7, above 31 black, negative
// values kept (they select black).
int ClearBackground(int bg);
// Colour (15, background) followed by ESC "[2J".
std::string ClearSequence(int bg, int ansiOn);
// Colour (15, bg) followed by ESC "[0K".
std::string ClrEolSequence(int bg, int ansiOn);

// Clears both screens with background `bg`, puts the tracked cursor home and runs StatusBar.
void ClearScreen(Door& door, int bg);

// ClrEol's settings by name: ClrEol(door, {.row = 23}) clears the whole of row 23.
struct ClrEolOptions {
  int row = 0;  // 1-23; any other row (the default too) clears nothing
  int col = 1;  // 1-80, where the clearing starts
  int bg = 0;   // the background it clears with
};

// Clears row `row` from column `col` to its end in background `bg`; nothing happens outside
// the ranges. With a remote caller both cursors end at (row, col).
void ClrEol(Door& door, const ClrEolOptions& options);
// The same by position.
void ClrEol(Door& door, int row, int col, int bg);

}  // namespace tamarack
