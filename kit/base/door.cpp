// The door context.
#include "tamarack/base/door.h"

namespace tamarack {

std::filesystem::path Door::PathFor(std::string_view dosName) const {
  return paths_.Resolve(io.system.WorkDir(), dosName);
}

LocalOutput Door::Local() {
  if (record.localDisplay == -1) return LocalOutput{io.screen, io.console};
  if (!kit.hidden) HideLocalScreen();
  return LocalOutput{kit.hidden->screen, kit.hidden->console};
}

}  // namespace tamarack
