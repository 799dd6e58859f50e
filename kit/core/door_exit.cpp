// Shutdown and return to the BBS.
#include "kit/core/door_start.h"
#include "kit/core/failure.h"
#include "kit/core/timekeeping.h"
#include "kit/core/values.h"
#include "kit/display/error_report.h"
#include "kit/dropfiles/dispatch.h"

namespace tamarack {
namespace {

[[noreturn]] void ShutDown(Door& door, std::string_view farewell) {
  CallRecord& r = door.record;
  const std::string choice = UpperAscii(farewell);
  int exitCode = 0;
  // 2. A local run returns to the operating system without touching a drop file or a line.
  if (door.kit.commandLine.find("LOCAL") != std::string::npos) {
    door.io.screen.NewLine();
    door.io.screen.Print("Returning you to DOS");
    door.io.screen.NewLine();
    throw DoorEnd{0};
  }
  if (choice == "G") r.hangUpRequested = 1;  // 4.
  // 5. The drop file back to the BBS.
  if (WriteDropFile(door) == DropFileWrite::kUnknownType) {
    door.io.screen.Bell();
    door.io.screen.ClearArea();
    door.io.screen.SetCursor(20, 20);
    door.io.screen.Print("Error writing System File!!");
    WaitSeconds(door, 4);
  }
  // 6. The hang-up exit.
  if (r.hangUpRequested == 1) {
    exitCode = (r.dropFileType == 4 || r.dropFileType == 8) ? 1 : 62;
    if (r.localMode == 0) {
      door.io.line.Event().Disable();
      WaitSeconds(door, 2);
      door.io.line.SetDtr(0);
      WaitSeconds(door, 2);
      door.io.line.SetDtr(1);
      WaitSeconds(door, 2);
      door.io.line.Transmit("ATH1\r\n");
      WaitSeconds(door, 2);
    }
  }
  // 7. The line goes back as it was found: the caller stays connected.
  if (r.localMode == 0 && door.io.line.IsOpen()) door.io.line.Close();
  throw DoorEnd{exitCode};
}

}  // namespace

void DoorExit(Door& door, std::string_view farewell) {
  LocationScope scope(door.kit.location, 9905);
  WithCatchAll(door, true, [&] { ShutDown(door, farewell); });
  throw DoorEnd{0};  // not reached: ShutDown always ends the door
}

void CarrierCheck(Door& door) {
  LocationScope scope(door.kit.location, 9901);
  CallRecord& r = door.record;
  if (r.exitOnCarrierLoss == 0) {
    r.carrierLost = 1;
    r.localMode = 1;
    door.io.line.Close();
    return;
  }
  DoorExit(door, "N");
}

}  // namespace tamarack
