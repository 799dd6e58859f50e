// The text file display: ordinary text page by page with a continue-or-exit prompt, files
// that move the cursor with sequences of their own in one piece.
#pragma once

#include <string>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

// ShowFile's settings by name: ShowFile(door, "bulletin.txt", {.pauseAtEnd = true}).
struct ShowFileOptions {
  // kClearFirst: both screens cleared, the lines written through the console device;
  // kThroughPrintAt: the cursors homed, the lines written through PrintAt (colour codes work);
  // kHomeFirst: the cursors homed, the lines written as kClearFirst writes them.
  enum class Mode { kClearFirst = 1, kThroughPrintAt = 2, kHomeFirst = 0 };
  bool pauseAtEnd = false;  // PressEnter afterwards
  Mode mode = Mode::kClearFirst;
};

// Shows `fileName` (trimmed of blanks) on both screens. A file whose whole text is UTF-8 (with
// characters of more than one byte) is shown as the same picture in the PC character set, and
// the door log says so; any other file goes as its bytes are. A missing file is reported on
// screen, and named for the sysop in the door log and on the local screen.
void ShowFile(Door& door, std::string_view fileName, const ShowFileOptions& options = {});

// The same by position, `fileName` trimmed in place: `pauseAtEnd` 1 pauses; `displayMode` 1
// is kClearFirst, 2 kThroughPrintAt, any other value kHomeFirst.
void ShowFile(Door& door, std::string& fileName, int pauseAtEnd, int displayMode);

// True when the text (a line or several), upper-cased, holds ESC followed by "[A", "[B", "[C",
// "[D" or "[S".
bool HasCursorControl(std::string_view text);

}  // namespace tamarack
