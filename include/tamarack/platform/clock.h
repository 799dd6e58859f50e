// The PC clock seam: time of day, date, the 18.2 Hz tick counter, and the one wait primitive.
#pragma once

#include <cstdint>
#include <span>

#include "tamarack/platform/waitable.h"

namespace tamarack::platform {

struct ClockReading {
  int year = 1980, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// Ticks a day of the PC timer (1193180 / 65536 Hz over 86400 s).
inline constexpr std::uint32_t kTicksPerDay = 1573040;

class Clock {
 public:
  virtual ~Clock() = default;
  // Local date and time of day.
  virtual ClockReading Now() = 0;
  // Milliseconds on a steady scale; only differences matter.
  virtual std::int64_t NowMs() = 0;
  // Timer ticks since midnight, as the PC's BIOS counts them (0 .. kTicksPerDay-1).
  virtual std::uint32_t Ticks() = 0;
  // Waits `ms` milliseconds, or less when one of `wake` has input first. Returns true when it
  // was woken early. A fake clock advances its time here and only here.
  virtual bool Wait(std::int64_t ms, std::span<Waitable* const> wake) = 0;
};

// Ticks since midnight for a time of day, as the BIOS counter would show it.
std::uint32_t TicksAt(int hour, int minute, int second, int millisecond);

}  // namespace tamarack::platform
