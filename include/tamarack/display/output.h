// The output engine: PrintAt writes a text to the caller and the local screen at once, with
// positioning, colour and in-line colour codes; NewLines ends lines on both. The texts are
// built by pure functions; only PrintAt and NewLines do I/O.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

// A text as PrintAt builds it before positioning.
struct ColouredText {
  std::string coloured;  // colour sequences and the text, colour-code pairs replaced
  std::string plain;     // the text without colour codes: what is counted and centred
};

// The plain-text rule's first step: every "%*", "*%" + marker and "*", "%" + marker group
// removed in one left-to-right pass.
std::string StripColourCodes(std::string_view text);

// BuildColouredText's settings: the call's colours and the door's state that shapes the text.
struct ColouredTextOptions {
  int fg = 15;  // outside the coloured regions
  int bg = 0;
  bool blink = false;    // the text outside the coloured regions blinks
  int ansiOn = -1;       // the record's ansiOn: exactly 0 makes every colour bright white on black
  bool literal = false;  // the colour codes shown as ordinary characters
};

// The coloured and plain texts of one PrintAt call for a text already in its letter case:
//   BuildColouredText("Hello, @you@!", {.fg = 7}). A pure function: it touches no door
// state, so the location code in force is its caller's.
ColouredText BuildColouredText(std::string_view text, const ColouredTextOptions& options = {});

// Shows `text` on both screens at (row, col), 0 keeping the tracked row or column, in colour
// (fg, bg), the whole text blinking when `blink` is non-zero. `bell` non-zero: a bell follows
// on the caller's line; `newline` non-zero: NewLines(1) after it; `centre` 1: centred on the
// line; `caseMode` 1 / -1: in upper / lower case.
void PrintAt(Door& door, std::string_view text, int fg, int bg, int blink, int bell, int row,
             int col, int newline, int centre, int caseMode);

// The characters [begin, end) of a text.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The coloured and plain texts of a text whose `literal` spans (in order, not overlapping) are
// text only: their characters are never colour codes, prefixes or partners of a marker outside
// them, and are always shown and counted. The rest is worked as BuildColouredText works it, so
// a text without literal spans gives BuildColouredText's result. A pure function (Print uses it
// for the arguments of its format string).
ColouredText BuildFormattedText(std::string_view text, std::span<const TextSpan> literal, int fg,
                                int bg, bool blink, int ansiOn);

// PrintAt's settings by name, for call sites that read as what they do:
//   PrintAt(door, "Hello", {.fg = 14, .row = 6, .col = 14, .newline = true});
struct PrintOptions {
  enum class LetterCase { kAsWritten, kUpper, kLower };
  int fg = 15;  // 0-15
  int bg = 0;   // 0-7
  bool blink = false;
  bool bell = false;  // a bell after the text, on the caller's line
  int row = 0;        // 1-23; 0 keeps the tracked row
  int col = 0;        // 1-80; 0 keeps the tracked column
  bool newline = false;
  bool centre = false;
  LetterCase letterCase = LetterCase::kAsWritten;
  // The text is shown as written: no colour codes, every character shown and counted. Unlike
  // the call record's one-shot literalOutput, which the input engine uses and which still
  // leaves prefix-and-marker groups out of the count.
  bool literal = false;
};
void PrintAt(Door& door, std::string_view text, const PrintOptions& options = {});

// Ends the line `count` times on both screens, keeping the tracked row within 1-23.
void NewLines(Door& door, int count);

}  // namespace tamarack
