// Colour sequences and clearing (first cut: the local screen only).
#include "kit/display/colour.h"

namespace tamarack {

void ClearScreen(Door& door, int bg) {
  door.record.cursorRow = 1;
  door.record.cursorCol = 1;
  if (door.record.localDisplay == -1) {
    door.io.screen.SetCursor(1, 1);
    door.io.console.Write(std::string(kEscape) + "[1;37;4" + std::to_string(bg & 7) + "m" +
                          kEscape + "[2J\r\n");
  }
}

}  // namespace tamarack
