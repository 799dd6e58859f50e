// External programs on the caller's line (System::RunProgram does the running).
#include "tamarack/core/run_program.h"

#include <array>
#include <string>

#include "tamarack/base/door_log.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/core/carrier_watch.h"

namespace tamarack {
namespace {

// Output the caller has not taken is waited for this long before the program starts.
constexpr std::int64_t kFlushMs = 5000;
// At most this many typed bytes are dropped before the program starts.
constexpr int kTypeAheadCap = 65536;

// The rest of the caller's time in ms: the time accounting counts whole minutes of the clock.
std::int64_t TimeLeftMs(Door& door) {
  const std::int64_t minutes = MinutesLeft(door);
  return minutes * 60000 - (SecondsSinceMidnight(door) % 60) * 1000;
}

}  // namespace

std::optional<int> RunProgram(Door& door, const std::vector<std::string>& argv,
                              const RunProgramOptions& options) {
  const std::string name = argv.empty() ? std::string() : argv.front();
  if (name.empty() || name.front() != '/') {
    Log(door, "RunProgram: not started: \"" + name + "\" is not an absolute path", {.failure = true});
    return std::nullopt;
  }
  platform::SerialLine& line = door.io.line;
  platform::ProgramLimits limits{.graceMs = options.graceMs};
  if (options.keepTimeLimit) {
    limits.runMs = TimeLeftMs(door);
    if (limits.runMs <= 0) {
      Log(door, "RunProgram: not started: the caller has no time left: " + name, {.failure = true});
      return std::nullopt;
    }
  }
  door.Present();
  line.Flush(kFlushMs);
  for (int i = 0; i < kTypeAheadCap && line.ReadChar() != 0; ++i) {
  }
  const std::array<int, 2> fds = line.Descriptors();
  if (fds[0] < 0 || fds[1] < 0) {
    Log(door, "RunProgram: not started: no caller's line to run it on: " + name, {.failure = true});
    return std::nullopt;
  }
  Log(door, "RunProgram: started " + name);
  const std::optional<int> status = door.io.system.RunProgram(
      argv, {fds[0], fds[1], options.errorsToCaller ? fds[1] : -1}, limits);
  Log(door, status ? "RunProgram: " + name + " ended with exit status " + std::to_string(*status)
                   : "RunProgram: " + name + " was not started or did not exit by itself");
  // The door takes the line back: the keyboard has been in use, the limits apply again.
  CallRecord& r = door.record;
  UpdateTimeAccounting(door);
  r.lastKeySeconds = static_cast<Long>(SecondsSinceMidnight(door));
  if (line.CarrierLost()) line.Event().Raise();
  door.CheckEvents();
  CheckTimeLimits(door, r.lastKeySeconds);
  return status;
}

}  // namespace tamarack
