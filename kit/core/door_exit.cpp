// Shutdown and return to the BBS.
#include "tamarack/core/door_exit.h"

#include <string>

#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/formats.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"

namespace tamarack {
namespace {

void Farewell(Door& door) {
  const CallRecord& r = door.record;
  NewLines(door, 1);
  door.CheckEvents();
  PrintAt(door, "Thank you for using ^" + r.doorName + "^",
          {.fg = 14, .newline = true, .centre = true});
  door.CheckEvents();
  NewLines(door, 1);
  door.CheckEvents();
  PrintAt(door, "Please wait while |" + Trim(r.bbsName) + "| reloads.", {.fg = 11, .centre = true});
  door.CheckEvents();
  PrintAt(door, " ", {.newline = true});
  door.CheckEvents();
}

void HangUp(Door& door) {
  CallRecord& r = door.record;
  NewLines(door, 1);
  const std::string used = (r.minutesUsed >= 0 ? " " : "") + Decimal(r.minutesUsed);
  PrintAt(door, "Minutes Used:" + used, {.fg = 11, .newline = true});
  door.CheckEvents();
  NewLines(door, 1);
  PrintAt(door, "Thanks for calling, " + r.userFirstName + "!", {.fg = 10, .newline = true});
  door.CheckEvents();
  if (r.localMode != 0) return;
  // Drop DTR so the modem hangs up, then make sure with its own command.
  platform::SerialLine& line = door.io.line;
  line.Event().Disable();
  WaitSeconds(door, 2);
  line.SetDtr(0);
  WaitSeconds(door, 2);
  line.SetDtr(1);
  WaitSeconds(door, 2);
  line.Transmit("ATH1\r\n");
  WaitSeconds(door, 2);
}

[[noreturn]] void ShutDown(Door& door, Ending ending) {
  CallRecord& r = door.record;
  int exitCode = 0;
  // Work left for the door's next pause is done before anything of the ending.
  door.DoPauseWork();
  // A local run returns to the system without touching a drop file or a line.
  if (door.kit.localRun) {
    door.io.screen.NewLine();
    door.io.screen.Print("Returning you to DOS");
    door.io.screen.NewLine();
    throw DoorEnd{0};
  }
  // From here on a caller who stopped reading cannot hold the ending up.
  door.io.line.Ending();
  if (ending == Ending::kFarewell) Farewell(door);
  if (ending == Ending::kHangUp) r.hangUpRequested = 1;
  // What the caller is still to see goes before the drop file is written.
  door.io.line.SendHeld();
  // The drop file back to the BBS, with the minutes used and left as of now.
  if (WriteDropFileBack(door) == DropFileWrite::kUnknownType) {
    platform::TextScreen& screen = door.io.screen;
    screen.Bell();
    screen.ClearArea();
    ErrorBanner(door);
    screen.SetCursor(20, 20);
    screen.Print("Error writing System File!!");
    WaitSeconds(door, 4);
  }
  door.CheckEvents();
  if (r.hangUpRequested == 1) {
    exitCode = HangUpExitCode(r.dropFileType);
    HangUp(door);
  }
  // The line goes back as it was found: after an ordinary exit the caller stays connected.
  if (r.localMode == 0 && door.io.line.IsOpen()) door.io.line.Close();
  throw DoorEnd{exitCode};
}

}  // namespace

DropFileWrite WriteDropFileBack(Door& door) {
  UpdateTimeAccounting(door);
  return WriteDropFile(door);
}

void DoorExit(Door& door, Ending ending) {
  KitRoutine(door, Module::kCore, loc::kDoorExit,
             [&](LocationScope&) { ShutDown(door, ending); });
  throw DoorEnd{0};  // not reached: ShutDown always ends the door
}

void DoorExit(Door& door, std::string_view farewell) {
  const std::string choice = UpperAscii(farewell);
  DoorExit(door, choice == "Y" ? Ending::kFarewell : choice == "G" ? Ending::kHangUp : Ending::kQuiet);
}

}  // namespace tamarack
