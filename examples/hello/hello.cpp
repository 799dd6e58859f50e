// Hello: the smallest door. It greets the caller by name in colour, waits for Enter and says
// goodbye, writing the drop file back for the BBS; the door log (hello.log beside the
// configuration) gets a line of its own between the kit's start and end lines.
#include "tamarack/base/timekeeping.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/format.h"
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
    // The names are the drop file's: shown as they are, whatever characters they hold. In a
    // format string "{{" and "}}" are the "{" and "}" colour codes.
    tamarack::Print(door, {.fg = 14, .row = 5, .centre = true}, "Hello, @{}@!",
                    door.record.userFirstName);
    tamarack::Print(door, {.fg = 7, .row = 7, .col = 10}, "Welcome to `{}`.", door.record.bbsName);
    tamarack::Print(door, {.fg = 7, .row = 8, .col = 10}, "You have }}{}}} minutes left today.",
                    tamarack::MinutesLeft(door));
    tamarack::PressEnter(door);
    tamarack::Log(door, "greeted {} with {} minutes left", door.record.userFirstName,
                  door.record.minutesLeftNow);
    tamarack::DoorExit(door, tamarack::Ending::kFarewell);
  };
  return tamarack::RunRealDoor(
      argc, argv, body,
      {.program = "hello", .version = "1.0", .summary = "Hello: greets the caller."});
}
