// The clock helpers.
#include "tamarack/base/timekeeping.h"

#include <array>
#include <cstdio>
#include <limits>

#include "tamarack/base/values.h"

namespace tamarack {
namespace {
// 18 ticks of the 1193180/65536 Hz timer, in milliseconds.
std::int64_t MsForSeconds(int n) {
  // Widened before multiplying, since two seconds would already overflow 32 bits, and divided last
  // to keep precision: 1 gives 988 ms, 3 gives 2965 ms.
  return static_cast<std::int64_t>(n) * 18 * 65536 * 1000 / 1193180;
}

// Clamps to the 16-bit range, where a plain cast would wrap a large value round to a negative one.
Int SaturatedInt(long value) {
  if (value > std::numeric_limits<Int>::max()) return std::numeric_limits<Int>::max();
  if (value < std::numeric_limits<Int>::min()) return std::numeric_limits<Int>::min();
  return static_cast<Int>(value);
}
}  // namespace

long SecondsSinceMidnight(Door& door) {
  const platform::ClockReading r = door.io.clock.Now();
  return r.hour * 3600L + r.minute * 60L + r.second;
}

int MinuteOfDay(Door& door) {
  const platform::ClockReading r = door.io.clock.Now();
  return r.hour * 60 + r.minute;
}

std::string TimeText(Door& door) {
  const platform::ClockReading r = door.io.clock.Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", r.hour % 100, r.minute % 100, r.second % 100);
  return buf;
}

std::string DateText(Door& door) {
  const platform::ClockReading r = door.io.clock.Now();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", r.month % 100, r.day % 100, r.year % 10000);
  return buf;
}

void WaitSeconds(Door& door, int n) {
  if (n <= 0) return;
  door.Present();
  const std::int64_t end = door.io.clock.NowMs() + MsForSeconds(n);
  // The time left is worked out afresh from the fixed end, so a wait that returns early is resumed
  // and the delays do not add up.
  for (std::int64_t left = MsForSeconds(n); left > 0; left = end - door.io.clock.NowMs()) {
    door.Wait(left);
  }
}

bool WaitSecondsOrKey(Door& door, int n) {
  if (n <= 0) return false;
  door.Present();
  const std::int64_t end = door.io.clock.NowMs() + MsForSeconds(n);
  std::array<platform::Waitable*, 1> wake{&door.io.keyboard};
  for (std::int64_t left = MsForSeconds(n); left > 0; left = end - door.io.clock.NowMs()) {
    if (!door.io.keyboard.ReadKey().empty()) return true;
    door.Wait(left, wake);
  }
  // One last look for a key that arrived during the final wait.
  return !door.io.keyboard.ReadKey().empty();
}

Int MinuteOfTime(std::string_view hhmm) {
  // Hours come from the first two characters and minutes from the last two: "13:45" gives 13 × 60
  // + 45 = 825.
  return RoundToInt(NumericValue(hhmm.substr(0, 2)) * 60 + NumericValue(Right(hhmm, 2)));
}

void SetCallStartFrom(CallRecord& r, std::string_view timeOfDay) {
  // Cutting "13:45:10" to "13:45" matters, as MinuteOfTime would otherwise read the seconds as
  // minutes.
  r.callStartTime = std::string(timeOfDay.substr(0, 5));
  r.callStartMinute = MinuteOfTime(r.callStartTime);
}

void UpdateTimeAccounting(CallRecord& r, int minuteOfDay) {
  long clock = minuteOfDay;
  // Door started at 23:50 (1430), now 00:10 (10): the clock becomes 1450 and the time in the door
  // 20 minutes.
  if (r.doorStartMinute > clock) clock += 1440;  // past midnight since the door started
  r.clockMinute = SaturatedInt(clock);
  r.minutesInDoor = SaturatedInt(clock - r.doorStartMinute);
  long used = clock - r.callStartMinute;
  // Still negative when the call began before midnight but the door after it: start 1435, now 15
  // gives -1420, corrected to 20.
  if (used < 0) used += 1440;
  r.minutesUsed = SaturatedInt(used);
  // Computed in long so 16-bit fields cannot wrap. With 60 minutes at the start, an adjustment of
  // 5 and 20 in the door, 35 remain; a negative adjustment adds time.
  const long left = static_cast<long>(r.minutesLeft) - r.timeAdjust - r.minutesInDoor;
  r.minutesLeftNow = SaturatedInt(left > 0 ? left : 0);
}

void UpdateTimeAccounting(Door& door) {
  UpdateTimeAccounting(door.record, MinuteOfDay(door));
}

Int MinutesLeft(Door& door) {
  UpdateTimeAccounting(door);
  return door.record.minutesLeftNow;
}

}  // namespace tamarack
