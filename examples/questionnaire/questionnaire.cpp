// Questionnaire: three questions, each answered on one line within a minute. The answers are
// appended to ANSWERS.TXT in the door's directory, one line per caller with the fields parted by
// tabs (which no answer can hold: the input engine takes no control keys), and shown back.
#include <cerrno>
#include <fstream>
#include <string>
#include <system_error>

#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/core/run_real_door.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/prompts.h"

int main(int argc, char** argv) {
  auto body = [](tamarack::Door& door) {
    door.record.doorName = "Questionnaire";
    door.record.keyboardTimeoutSeconds = 240;
    tamarack::DoorStart(door);
    // The caller's BBS terminal takes ANSI; a door that honours the drop file leaves these.
    door.record.ansiCapable = -1;
    door.record.ansiOn = -1;

    const std::string questions[] = {"Favourite colour?", "Calling from?", "What brought you?"};
    std::string answers[3], line = door.record.userName;
    tamarack::ClearScreen(door, 0);
    tamarack::LineInputOptions ask{.maxLength = 40, .timeoutSeconds = 60, .fg = 11};
    for (int i = 0; i < 3; ++i) {
      ask.prompt = "{" + questions[i] + "{ ";  // "{...{" shows in yellow
      ask.row = 3 + 2 * i;
      answers[i] = tamarack::GetKey(door, ask);
      if (answers[i] == "-1") answers[i] = "(no answer)";  // the minute ran out
      line += "\t" + answers[i];
    }
    std::ofstream file(door.PathFor("ANSWERS.TXT"), std::ios::app | std::ios::binary);
    // A failure goes to the kit's catch-all, which logs it in TAMRAK.ERR.
    if (!(file << line << "\r\n").flush()) throw std::system_error(errno, std::generic_category());

    tamarack::PrintAt(door, "Your answers:", {.fg = 10, .row = 10, .col = 1});
    for (int i = 0; i < 3; ++i) {
      // What the caller typed is text, not colour codes.
      tamarack::PrintAt(door, answers[i], {.row = 11 + i, .col = 3, .literal = true});
    }
    tamarack::PressEnter(door);
    tamarack::DoorExit(door, tamarack::Ending::kFarewell);
  };
  return tamarack::RunRealDoor(argc, argv, body, {.program = "questionnaire", .version = "1.0"});
}
