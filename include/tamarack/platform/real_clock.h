// The Linux clock: local time from the system, waits by poll(2) on the wake sources.
#pragma once

#include "tamarack/platform/clock.h"

namespace tamarack::platform {

class RealClock final : public Clock {
 public:
  ClockReading Now() override;
  std::int64_t NowMs() override;
  std::uint32_t Ticks() override;
  bool Wait(std::int64_t ms, std::span<Waitable* const> wake) override;
};

}  // namespace tamarack::platform
