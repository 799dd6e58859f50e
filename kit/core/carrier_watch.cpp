// The carrier watch and the time limits.
#include "kit/core/carrier_watch.h"

#include <string>

#include "kit/core/door_start.h"
#include "kit/base/failure.h"
#include "kit/base/timekeeping.h"
#include "kit/base/values.h"
#include "kit/display/colour.h"
#include "kit/display/error_report.h"
#include "kit/display/output.h"

namespace tamarack {
namespace {

// "Keyboard timeout after 4.0 minutes . . ." for 240 seconds: the whole minutes with a leading
// blank, then the remaining seconds in hundredths of a minute.
std::string TimeoutMessage(int seconds) {
  const int minutes = seconds / 60;
  const int hundredths = seconds % 60 * 100 / 60;
  return "Keyboard timeout after" + std::string(minutes >= 0 ? " " : "") + Decimal(minutes) + "." +
         Decimal(hundredths) + " minutes . . .";
}

bool InResetWindow(long idle) {
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

void Watch(Door& door, Long& reference) {
  CallRecord& r = door.record;
  if (reference < 1) reference = static_cast<Long>(SecondsSinceMidnight(door));
  const long idle = SecondsSinceMidnight(door) - reference;
  if (r.keyboardTimeoutSeconds < 60) r.keyboardTimeoutSeconds = 300;
  if (idle >= r.keyboardTimeoutSeconds) {
    NewLines(door, 2);
    PrintAt(door, TimeoutMessage(r.keyboardTimeoutSeconds), 12, 0, 0, 1, 0, 0, 1, 1, 0);
    WaitSeconds(door, 3);
    DoorExit(door, "Y");
  }
  if (r.minutesLeftNow < 2) {
    NewLines(door, 1);
    PrintAt(door, "Sorry, but your time has expired!", 12, 0, 0, 1, 0, 0, 1, 1, 0);
    DoorExit(door, "Y");
  }
  door.io.screen.SetCursor(r.cursorRow, r.cursorCol);
  platform::SerialLine& line = door.io.line;
  // Reset the line: a modem that went quiet gets its control lines raised afresh. A line with
  // no modem lines has nothing to reset, and closing it would hand the caller's terminal back
  // to line editing (and its Ctrl-C to the door's signals) for the two seconds it stays closed.
  if (InResetWindow(idle) && (r.localMode == 0 || r.connectRate != "LOCAL") && line.Resettable()) {
    line.Event().Disable();
    line.Close();
    WaitSeconds(door, 2);
    line.Open(platform::LineSettings{r.comPort, r.comIrq, 8, 0, 0, 2});
    if (!line.CarrierLost()) {
      line.Event().Install([&door] { CarrierCheck(door); });
      line.Event().Enable();
      r.localMode = 0;
    } else {
      CarrierCheck(door);
    }
  }
}

}  // namespace

void CheckTimeLimits(Door& door, Long& reference) {
  LocationScope scope(door.kit.location, 9908);
  WithCatchAll(door, true, [&] { Watch(door, reference); });
}

void CarrierCheck(Door& door) {
  LocationScope scope(door.kit.location, 9901);
  WithCatchAll(door, true, [&] {
    CallRecord& r = door.record;
    if (r.exitOnCarrierLoss == 0) {
      r.carrierLost = 1;
      r.localMode = 1;
      door.io.line.Close();
      return;
    }
    door.io.line.Event().Disable();  // the door is ending: no second run of this handler
    if (r.localDisplay == -1) {
      ClearScreen(door, 0);
      platform::TextScreen& screen = door.io.screen;
      screen.SetCursor(10, 20);
      screen.SetColour(12, 0);
      screen.Print("Carrier lost ...");
      screen.SetColour(11, 0);
      screen.Print(" Loading " + r.bbsName);
      screen.NewLine();
    }
    DoorExit(door, "N");
  });
}

}  // namespace tamarack
