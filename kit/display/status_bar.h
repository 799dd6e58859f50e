// The sysop's status bar and help line on rows 24 and 25, and the call's time accounting.
#pragma once

#include "kit/core/door.h"

namespace tamarack {

// clockMinute (1440 added once the clock has passed midnight since the door started),
// minutesInDoor, minutesUsed and minutesLeftNow (never below 0) for the time of day
// `minuteOfDay`; values beyond a 16-bit field are held at its limit.
void UpdateTimeAccounting(CallRecord& r, int minuteOfDay);

// Recomputes the time fields; draws the status bar when the local display is on. The number
// in "Sec(...)" is the security level the drop file gave at start-up.
void StatusBar(Door& door);
// Switches between the help line and the status bar.
void HelpBar(Door& door);

}  // namespace tamarack
