// The clock helpers every part of the kit uses: seconds since midnight, whole-second waits
// counted in ticks of the PC timer, and the call's time accounting.
#pragma once

#include "tamarack/base/door.h"

namespace tamarack {

// Hours x 3600 + minutes x 60 + seconds of the time of day (0 .. 86399).
long SecondsSinceMidnight(Door& door);
// Hours x 60 + minutes of the time of day.
int MinuteOfDay(Door& door);
// "HH:MM:SS" and "MM-DD-YYYY" of the clock, as the PC's TIME$ and DATE$ give them.
std::string TimeText(Door& door);
std::string DateText(Door& door);

// Waits n x 18 timer ticks (about n seconds); 0 returns at once; never returns early.
void WaitSeconds(Door& door, int n);
// The same wait, ended early by a key on the local keyboard (the key is taken). Returns true
// when a key ended it.
bool WaitSecondsOrKey(Door& door, int n);

// clockMinute (1440 added once the clock has passed midnight since the door started),
// minutesInDoor, minutesUsed and minutesLeftNow (never below 0) for the time of day
// `minuteOfDay`; values beyond a 16-bit field are held at its limit.
void UpdateTimeAccounting(CallRecord& r, int minuteOfDay);

}  // namespace tamarack
