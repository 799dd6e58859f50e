// The status bar (first cut: the time accounting only).
#include "kit/display/status_bar.h"

#include "kit/core/timekeeping.h"

namespace tamarack {

void StatusBar(Door& door) {
  CallRecord& r = door.record;
  int clock = MinuteOfDay(door);
  if (r.doorStartMinute > clock) clock += 1440;
  r.clockMinute = static_cast<Int>(clock);
  r.minutesInDoor = static_cast<Int>(clock - r.doorStartMinute);
  int used = clock - r.callStartMinute;
  if (used < 0) used += 1440;
  r.minutesUsed = static_cast<Int>(used);
  const int left = r.minutesLeft - r.timeAdjust - r.minutesInDoor;
  r.minutesLeftNow = static_cast<Int>(left > 0 ? left : 0);
}

void HelpBar(Door& door) {
  door.record.helpLineShown = door.record.helpLineShown ? 0 : 1;
}

}  // namespace tamarack
