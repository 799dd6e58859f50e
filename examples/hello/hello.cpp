// Hello: the smallest door. It greets the caller by name in colour, waits for Enter and says
// goodbye, writing the drop file back for the BBS.
#include <string>

#include "tamarack/base/timekeeping.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/input/prompts.h"

int main(int argc, char** argv) {
  auto body = [](tamarack::Door& door) {
    door.record.doorName = "Hello";
    door.record.doorVersion = " v1.0";
    door.record.authorCredit = "Hello v1.0, an example door of the Tamarack kit";
    door.record.keyboardTimeoutSeconds = 240;
    tamarack::DoorStart(door);
    // The caller's BBS terminal takes ANSI; a door that honours the drop file leaves these.
    door.record.ansiCapable = -1;
    door.record.ansiOn = -1;

    tamarack::ClearScreen(door, 0);
    tamarack::PrintAt(door, "Hello, @" + door.record.userFirstName + "@!",
                      {.fg = 14, .row = 5, .centre = true});
    tamarack::PrintAt(door, "Welcome to `" + door.record.bbsName + "`.",
                      {.fg = 7, .row = 7, .col = 10});
    tamarack::PrintAt(
        door, "You have }" + std::to_string(tamarack::MinutesLeft(door)) + "} minutes left today.",
        {.fg = 7, .row = 8, .col = 10});
    tamarack::PressEnter(door);
    tamarack::DoorExit(door, tamarack::Ending::kFarewell);
  };
  return tamarack::RunRealDoor(
      argc, argv, body,
      {.program = "hello", .version = "1.0", .summary = "Hello: greets the caller."});
}
