// The door context.
#include "tamarack/base/door.h"

#include "kit/base/door_log_lines.h"

namespace tamarack {

std::filesystem::path Door::PathFor(std::string_view dosName, struct stat* looked) const {
  return paths_.Resolve(io.system.WorkDir(), dosName, looked);
}

bool Door::Wait(std::int64_t ms, std::span<platform::Waitable* const> wake) {
  io.line.SendHeld();
  DoPauseWork();
  LogStartIfDue(*this);  // the first screen has gone: the start line costs the caller nothing
  return io.clock.Wait(ms, wake);
}

LocalOutput Door::Local() {
  if (record.localDisplay == -1) return LocalOutput{io.screen, io.console};
  // Runs only while kit.hidden is empty; later calls reuse the same pair.
  if (!kit.hidden) HideLocalScreen();
  return LocalOutput{kit.hidden->screen, kit.hidden->console};
}

}  // namespace tamarack
