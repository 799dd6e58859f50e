// The clock helpers.
#include "kit/core/timekeeping.h"

#include <array>
#include <cstdio>

namespace tamarack {
namespace {
// 18 ticks of the 1193180/65536 Hz timer, in milliseconds.
std::int64_t MsForSeconds(int n) {
  // Widened to 64 bits before multiplying, since the product passes a 32-bit int from n = 2 on.
  // Dividing last drops only the final fraction: n = 1 gives 988 ms, n = 2 gives 1977.
  return static_cast<std::int64_t>(n) * 18 * 65536 * 1000 / 1193180;
}
}  // namespace

long SecondsSinceMidnight(Door& door) {
  // A single reading supplies hour, minute and second, so a rollover between fields cannot mix two
  // times.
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
  // The time left is recomputed from the fixed deadline, so a wait that returns early neither
  // shortens nor stretches the total.
  for (std::int64_t left = MsForSeconds(n); left > 0; left = end - door.io.clock.NowMs()) {
    door.io.clock.Wait(left, {});
  }
}

// The key that ends the wait is consumed; with n <= 0 the keyboard is not read at all.
bool WaitSecondsOrKey(Door& door, int n) {
  if (n <= 0) return false;
  door.Present();
  const std::int64_t end = door.io.clock.NowMs() + MsForSeconds(n);
  std::array<platform::Waitable*, 1> wake{&door.io.keyboard};
  for (std::int64_t left = MsForSeconds(n); left > 0; left = end - door.io.clock.NowMs()) {
    // Read before waiting, so a key already pending ends the wait at once.
    if (!door.io.keyboard.ReadKey().empty()) return true;
    door.io.clock.Wait(left, wake);
  }
  // Catches a key that arrived during the last wait, after which the loop ends without reading
  // again.
  return !door.io.keyboard.ReadKey().empty();
}

}  // namespace tamarack
