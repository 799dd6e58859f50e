// The clock helpers every part of the kit uses: seconds since midnight, whole-second waits
// counted in ticks of the PC timer, and the call's time accounting.
#pragma once

#include <string_view>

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

// Minutes after midnight of a time "HH:MM": its first two characters as hours and its last two
// as minutes, each by its numeric value, the sum rounded ("14:05" is 845, "9:05" is 545).
Int MinuteOfTime(std::string_view hhmm);
// callStartTime (the "HH:MM" of a time of day "HH:MM:SS") and callStartMinute from it.
void SetCallStartFrom(CallRecord& r, std::string_view timeOfDay);

// clockMinute (1440 added once the clock has passed midnight since the door started),
// minutesInDoor, minutesUsed and minutesLeftNow (never below 0) for the time of day
// `minuteOfDay`; values beyond a 16-bit field are held at its limit.
void UpdateTimeAccounting(CallRecord& r, int minuteOfDay);
// The same for the clock's time of day now.
void UpdateTimeAccounting(Door& door);

// The minutes the caller has left now, never below 0: the time accounting brought up to date
// for the clock (minutesLeftNow and the fields beside it then hold the same moment).
Int MinutesLeft(Door& door);

}  // namespace tamarack
