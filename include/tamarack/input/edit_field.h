// The edit field: one value typed and edited in place, with a mask, in the field's colours.
#pragma once

#include <string>

#include "tamarack/base/door.h"

namespace tamarack {

// What a field takes. kText: any character (the PC's 128-255 too); kUpper: any, letters
// upper-cased; kDigits: 0-9; kInteger: digits with a leading minus when minValue is negative,
// within minValue-maxValue when minValue < maxValue; kYesNo: Y or N, one character; kDate:
// MM/DD/YYYY, a real date.
enum class FieldKind { kText, kUpper, kDigits, kInteger, kYesNo, kDate };

// EditField's settings by name:
//   EditField(door, {.prompt = "Your name: ", .initial = name, .width = 30, .bg = 1}).
struct EditFieldOptions {
  // Printed first, at (row, col); the field starts where it ends.
  std::string prompt = "";
  // The value the field starts with (cut to maxLength).
  std::string initial = "";
  // Cells the field takes on the screen; a longer value scrolls inside them. 0 = maxLength,
  // or to column 79. The field always ends by column 79.
  int width = 0;
  // Characters the value holds at most; 0 = the mask's length, else the width.
  int maxLength = 0;
  FieldKind kind = FieldKind::kText;
  // A character per position: '#' a digit, 'A' a letter, 'U' a letter upper-cased, 'X' any
  // character, '!' any character upper-cased; any other character is fixed, shown in its
  // place and part of the value ("(###) ###-####"). Empty: no mask (kDate has its own).
  std::string mask = "";
  // Shown in place of each character typed (a password field), 0 = the characters.
  char password = 0;
  // kInteger's range, when minValue < maxValue.
  long minValue = 0;
  long maxValue = 0;
  // Enter on an empty field is refused.
  bool required = false;
  // The field's colours for ANSI callers (the prompt's are the prompt's own colour codes).
  int fg = 15;
  int bg = 0;
  int row = 0;  // 1-23; 0 keeps the tracked row
  int col = 0;  // 1-80; 0 keeps the tracked column
  // Seconds to wait at most, 0 = no limit of its own (the door's limits always hold).
  Long timeoutSeconds = 0;
  // Typing inserts (true) or overwrites; Ins switches. A masked field always overwrites.
  bool insert = true;
  // The line is ended when the field is left with Enter.
  bool newline = true;
};

// The value and how the field was left.
struct FieldResult {
  enum class End { kEnter, kEsc, kTab, kBackTab, kUp, kDown, kTimeout, kHangUp };
  std::string value;
  End end = End::kEnter;
};

// Edits one value in place, from the caller's keys or the sysop's. For ANSI callers: Left,
// Right, Home, End, Backspace, Del, Ins, Ctrl-X (clear) inside the field; each key sends only
// the cells it changed and a cursor move where one is needed. Plain-text callers type at the
// end of the value, Backspace and Ctrl-X erase; the same masks and checks hold. Enter ends
// the field when the value passes its kind's check (otherwise a bell); Esc, Tab, Shift-Tab,
// Up and Down leave it as it is, for forms. A lost carrier, an idle keyboard or used-up time
// end the door from inside the wait (kHangUp when the door goes on after a lost carrier).
FieldResult EditField(Door& door, const EditFieldOptions& options);

}  // namespace tamarack
