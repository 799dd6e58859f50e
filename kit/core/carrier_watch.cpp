// The carrier watch and the time limits.
#include "tamarack/core/carrier_watch.h"

#include <algorithm>
#include <string>

#include "tamarack/base/door_log.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"
#include "tamarack/core/door_exit.h"
#include "tamarack/core/door_start.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"

namespace tamarack {
namespace {

constexpr long kSecondsPerDay = 86400;
// While output waits for a caller who takes nothing, the limits are looked at this often.
constexpr std::int64_t kAwaitSliceMs = 1000;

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

// Seconds since `reference` (seconds since midnight), counted across midnight: a reference later
// in the day than now was taken before midnight. A clock set back by less than half a day
// counts as no time, so that it cannot look like a day of idling.
long SecondsSince(Door& door, Long reference) {
  long idle = SecondsSinceMidnight(door) - static_cast<long>(reference);
  if (idle < -kSecondsPerDay / 2) idle += kSecondsPerDay;
  return idle < 0 ? 0 : idle;
}

// The keyboard timeout in force; one below a minute becomes five minutes.
long KeyboardTimeout(CallRecord& r) {
  if (r.keyboardTimeoutSeconds < 60) r.keyboardTimeoutSeconds = 300;
  return r.keyboardTimeoutSeconds;
}

// The endings of the limits. The door is ending: output the caller does not take cannot hold
// it any more.
[[noreturn]] void EndIdleCall(Door& door) {
  Log(door, "time-out: no key for " + Decimal(door.record.keyboardTimeoutSeconds) + " seconds");
  door.io.line.Ending();
  NewLines(door, 2);
  PrintAt(door, TimeoutMessage(door.record.keyboardTimeoutSeconds),
          {.fg = 12, .bell = true, .newline = true, .centre = true});
  WaitSeconds(door, 3);
  DoorExit(door, Ending::kFarewell);
}

[[noreturn]] void EndTimeUsedUp(Door& door) {
  Log(door, "time-out: the caller's time is used up");
  door.io.line.Ending();
  NewLines(door, 1);
  PrintAt(door, "Sorry, but your time has expired!",
          {.fg = 12, .bell = true, .newline = true, .centre = true});
  DoorExit(door, Ending::kFarewell);
}

void Watch(Door& door, Long& reference) {
  CallRecord& r = door.record;
  if (reference < 1) reference = static_cast<Long>(SecondsSinceMidnight(door));
  const long idle = SecondsSince(door, reference);
  if (idle >= KeyboardTimeout(r)) EndIdleCall(door);
  if (r.minutesLeftNow < 2) EndTimeUsedUp(door);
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

// Output waits in the line for a caller who has stopped taking it: the door waits for the
// caller here, between steps, a second at a time, and the time limit and the keyboard timeout
// still end it through their ordinary endings. Idle time counts from the later of the last key
// and the last byte the caller took. False when the carrier goes.
bool AwaitCaller(Door& door) {
  CallRecord& r = door.record;
  platform::SerialLine& line = door.io.line;
  Long takenAt = static_cast<Long>(SecondsSinceMidnight(door));
  // Held output goes first; the waits are the line's Flush, which sends what is held as well.
  door.Present();
  for (std::size_t unsent = line.Unsent(); unsent > 0;) {
    if (line.CarrierLost()) return false;
    UpdateTimeAccounting(door);
    long idle = SecondsSince(door, takenAt);
    if (r.lastKeySeconds >= 1) idle = std::min(idle, SecondsSince(door, r.lastKeySeconds));
    if (idle >= KeyboardTimeout(r)) EndIdleCall(door);
    if (r.minutesLeftNow < 2) EndTimeUsedUp(door);
    line.Flush(kAwaitSliceMs);
    if (line.Unsent() < unsent) takenAt = static_cast<Long>(SecondsSinceMidnight(door));
    unsent = line.Unsent();
  }
  return !line.CarrierLost();
}

}  // namespace

void CheckTimeLimits(Door& door, Long& reference) {
  KitRoutine(door, Module::kCore, loc::kTimeLimits,
             [&](LocationScope&) { Watch(door, reference); });
}

void CheckTimeLeft(Door& door) {
  KitRoutine(door, Module::kCore, loc::kTimeLimits, [&](LocationScope&) {
    if (MinutesLeft(door) < 2) EndTimeUsedUp(door);
  });
}

void CarrierCheck(Door& door) {
  KitRoutine(door, Module::kCore, loc::kCarrierLost, [&](LocationScope&) {
    // Raised for output the caller has not taken: wait for the caller, unless the carrier goes.
    if (door.io.line.Event().ForStall() && AwaitCaller(door)) return;
    CallRecord& r = door.record;
    if (r.exitOnCarrierLoss == 0) {
      Log(door, "hang-up: the carrier was lost; the door goes on as a local call");
      r.carrierLost = 1;
      r.localMode = 1;
      door.io.line.Close();
      return;
    }
    door.io.line.Event().Disable();  // the door is ending: no second run of this handler
    Log(door, "hang-up: the carrier was lost");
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
    DoorExit(door, Ending::kQuiet);
  });
}

}  // namespace tamarack
