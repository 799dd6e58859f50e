// The echo of a key for the kit's input routines: what the caller's terminal shows is known from
// the pen's own last output, so an echoed key costs the caller only the bytes that change
// something (the character, plus a cursor move or a colour only when they differ).
#pragma once

#include <optional>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

// The colour of what a pen shows: PC colours, foreground 0-15 on background 0-7.
struct PenColour {
  int fg = 15;
  int bg = 0;
  friend bool operator==(const PenColour&, const PenColour&) = default;
};

// The caller's cursor and colour as an input routine's own output left them. A routine keeps
// one pen for as long as it owns the screen (one field, one editor), calls Forget() whenever
// something else may have sent to the caller (its own PrintAt of a prompt, a wait in which the
// sysop could chat), and Finish() when it is done. The pen also forgets by itself when the
// tracked cursor (cursorRow, cursorCol) is not where it left it. The local screen always gets
// the text at its place in its colour, as PrintAt draws it.
class EchoPen {
 public:
  // Shows `text` (printable characters of one line) at (row, col) in `colour` on both screens
  // and leaves the tracked cursor after it. An ANSI caller (ansiCapable -1) gets a cursor move
  // only when the cursor is not at (row, col) already, and the colour sequence (with ansiOn
  // -1) only when that colour is not in force; a plain caller gets the text alone.
  void Put(Door& door, int row, int col, std::string_view text, const PenColour& colour = {});
  // Puts the cursor at (row, col) on both screens, by the shortest bytes that do it (a
  // backspace, a carriage return, a move to the right, or a position), and nothing when it is
  // there. A plain caller's cursor moves left by backspaces only.
  void MoveTo(Door& door, int row, int col);
  // The caller's terminal is no longer known: the next Put sends the position and the colour.
  void Forget();
  // The routine is done: the caller's colour goes back to the default (ESC [0m), as every
  // PrintAt leaves it, when the pen changed it.
  void Finish(Door& door);

 private:
  struct Place {
    int row, col;
    friend bool operator==(const Place&, const Place&) = default;
  };
  // The bytes that take the caller's cursor to `to`, empty when it is there.
  std::string Move(const CallRecord& r, Place to) const;
  // Forgets when the tracked cursor is not where the pen left it.
  void Check(const CallRecord& r);
  void Leave(CallRecord& r, Place at);

  std::optional<Place> cursor_;      // the caller's cursor, when known
  std::optional<PenColour> colour_;  // the colour in force on the caller's terminal, when set
  std::optional<Place> tracked_;     // the tracked cursor as the pen left it
};

}  // namespace tamarack
