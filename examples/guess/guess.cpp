// Guess the number: a light-bar menu (Play, Quit), guesses typed into a digits-only field
// that takes 1 to 100, and a hot-key question to play again.
#include <string>

#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/input/edit_field.h"
#include "tamarack/input/hot_keys.h"
#include "tamarack/input/menu.h"

// Runs a number-guessing door as a lambda handed to RunRealDoor. DoorStart comes first, then an
// outer loop shows the menu, draws a secret and asks for guesses until one hits or the field ends
// without Enter. The seed lives outside that loop, so each round carries on its sequence.
int main(int argc, char** argv) {
  auto body = [](tamarack::Door& door) {
    door.record.doorName = "Guess";
    door.record.keyboardTimeoutSeconds = 240;
    tamarack::DoorStart(door);
    door.record.ansiCapable = -1;
    door.record.ansiOn = -1;
    unsigned seed = static_cast<unsigned>(door.io.clock.NowMs());
    for (;;) {
      tamarack::ClearScreen(door, 0);
      tamarack::PrintAt(door, "~Guess the number~", {.fg = 15, .row = 3, .centre = true});
      const tamarack::MenuChoice choice = tamarack::LightBarMenu(
          door, {{'P', "Play a game"}, {'Q', "Quit"}}, {.row = 6, .col = 30});
      // The outer loop has no break, so the door ends only through DoorExit, here or after the
      // last question.
      if (choice.key != 'P') tamarack::DoorExit(door, tamarack::Ending::kFarewell);
      seed = seed * 1103515245u + 12345u;
      // Unsigned wraparound is well defined, and the remainder 0 to 99 plus 1 gives 1 to 100: a
      // seed of 1 steps to 1103527590, whose quotient 16838 leaves 38, so the secret is 39.
      const long secret = static_cast<long>(seed / 65536 % 100) + 1;
      for (int tries = 1;; ++tries) {
        const tamarack::FieldResult guess =
            tamarack::EditField(door, {.prompt = "Your guess (1-100): ",
                                       .width = 3,
                                       .kind = tamarack::FieldKind::kInteger,
                                       .minValue = 1,
                                       .maxValue = 100,
                                       .required = true,
                                       .bg = 1,
                                       .row = 10,
                                       .col = 20});
        if (guess.end != tamarack::FieldResult::End::kEnter) break;
        // std::stol throws on text without a number, so this relies on the field's settings and
        // the kEnter check.
        const long n = std::stol(guess.value);
        if (n == secret) {
          tamarack::PrintAt(door, "Right, in " + std::to_string(tries) + " tries!     ",
                            {.fg = 14, .row = 12, .col = 20});
          break;
        }
        // Both hints are padded to 21 characters, so either fully overwrites the other.
        tamarack::PrintAt(door, n < secret ? "Higher...            " : "Lower...             ",
                          {.fg = 11, .row = 12, .col = 20});
        // The 20-character prompt starts at column 20, so column 40 is where the old guess begins.
        tamarack::ClrEol(door, {.row = 10, .col = 40});
      }
      tamarack::PrintAt(door, "Play again (Y/N)? ", {.row = 14, .col = 20});
      const tamarack::HotKey again = tamarack::GetHotKey(door, "YN");
      if (again.key != 'Y') tamarack::DoorExit(door, tamarack::Ending::kFarewell);
    }
  };
  return tamarack::RunRealDoor(argc, argv, body, {.program = "guess", .version = "1.0"});
}
