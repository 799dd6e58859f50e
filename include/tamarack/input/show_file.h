// The text file display: ordinary text page by page with a continue-or-exit prompt, files
// that move the cursor with sequences of their own in one piece.
#pragma once

#include <string>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

// Shows `fileName` (trimmed of blanks in place) on both screens. `pauseAtEnd` 1 waits with
// PressEnter afterwards. `displayMode` 1 clears both screens first and writes lines through the
// console device; 2 homes the cursors and writes lines through PrintAt (colour codes work);
// any other value homes the cursors and writes as 1. A file whose whole text is UTF-8 (with
// characters of more than one byte) is shown as the same picture in the PC character set, and
// the door log says so; any other file goes as its bytes are. A missing file is reported on
// screen, and named for the sysop in the door log and on the local screen.
void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode);

// ShowFile's settings by name: ShowFile(door, "bulletin.txt", {.pauseAtEnd = true}).
struct ShowFileOptions {
  enum class Mode { kClearFirst = 1, kThroughPrintAt = 2, kHomeFirst = 0 };
  bool pauseAtEnd = false;        // PressEnter afterwards
  Mode mode = Mode::kClearFirst;  // kThroughPrintAt: colour codes in the file work
};
void ShowFile(Door& door, std::string_view fileName, const ShowFileOptions& options = {});

// True when the text (a line or several), upper-cased, holds ESC followed by "[A", "[B", "[C",
// "[D" or "[S".
bool HasCursorControl(std::string_view text);

}  // namespace tamarack
