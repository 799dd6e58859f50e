// Something the door's waits can wake on: the sysop's keyboard, the caller's line.
#pragma once

#include <cstdint>
#include <optional>

namespace tamarack::platform {

class Waitable {
 public:
  virtual ~Waitable() = default;
  // Descriptor a real wait polls for input or hang-up; -1 when there is none.
  virtual int PollFd() const { return -1; }
  // True when something is waiting to be read (or a hang-up is waiting to be noticed).
  virtual bool InputReady() = 0;
  // The clock time (ms, see Clock::NowMs) at which this source has something to look at
  // again: a scripted fake's next input, or a modem line's next carrier check. The real
  // clock's wait never sleeps past it (nor less than 10 ms).
  virtual std::optional<std::int64_t> NextEventMs() const { return std::nullopt; }
};

}  // namespace tamarack::platform
