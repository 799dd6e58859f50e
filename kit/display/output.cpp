// The output engine (first cut: the local screen only, no colour codes).
#include "kit/display/output.h"

namespace tamarack {

void PrintAt(Door& door, std::string_view text, int fg, int bg, int, int, int row, int col,
             int newline, int, int) {
  CallRecord& r = door.record;
  if (row != 0) r.cursorRow = static_cast<Int>(row);
  if (col != 0) r.cursorCol = static_cast<Int>(col);
  door.io.screen.SetCursor(r.cursorRow, r.cursorCol);
  door.io.screen.SetColour(fg, bg);
  door.io.screen.Print(text);
  r.cursorCol = static_cast<Int>(std::min<std::size_t>(80, r.cursorCol + text.size()));
  if (newline != 0) NewLines(door, 1);
  door.io.screen.SetColour(15, 0);
}

void NewLines(Door& door, int count) {
  for (int i = 0; i < count; ++i) {
    door.io.screen.NewLine();
    if (door.record.cursorRow < 23) ++door.record.cursorRow;
  }
  door.record.cursorCol = 1;
}

}  // namespace tamarack
