// Bulletins: a menu of keys. 1, 2 and 3 show the bulletin files in the door's directory
// (BULLET1.TXT to BULLET3.TXT) a page at a time; Q returns to the BBS.
#include <string>

#include "tamarack/base/values.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/show_file.h"

int main(int argc, char** argv) {
  auto body = [](tamarack::Door& door) {
    door.record.doorName = "Bulletins";
    door.record.keyboardTimeoutSeconds = 240;
    tamarack::DoorStart(door);
    // The caller's BBS terminal takes ANSI; a door that honours the drop file leaves these.
    door.record.ansiCapable = -1;
    door.record.ansiOn = -1;

    const char* titles[] = {"News of the board", "The rules", "How the board began"};
    for (;;) {
      tamarack::ClearScreen(door, 0);
      tamarack::PrintAt(door, "~Bulletins~", {.fg = 15, .row = 3, .centre = true});
      for (int i = 0; i < 3; ++i) {
        tamarack::PrintAt(door, "@" + std::to_string(i + 1) + "@  " + titles[i],
                          {.fg = 7, .row = 6 + i, .col = 28});
      }
      tamarack::PrintAt(door, "@Q@  Quit", {.fg = 7, .row = 10, .col = 28});
      // One key ends the input (autoReturn); a letter's case does not matter.
      const std::string key = tamarack::UpperAscii(tamarack::GetKey(
          door,
          {.prompt = "Your choice: ", .row = 13, .col = 28, .maxLength = 1, .autoReturn = true}));
      if (key == "Q") tamarack::DoorExit(door, tamarack::Ending::kQuiet);
      if (key == "1" || key == "2" || key == "3") {
        tamarack::ShowFile(door, "BULLET" + key + ".TXT", {.pauseAtEnd = true});
      }
    }
  };
  return tamarack::RunRealDoor(argc, argv, body, {.program = "bulletin", .version = "1.0"});
}
