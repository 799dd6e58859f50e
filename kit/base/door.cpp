// The door context.
#include "kit/base/door.h"

#include "platform/files.h"

namespace tamarack {

std::filesystem::path Door::PathFor(std::string_view dosName) const {
  return platform::ResolveDosPath(io.system.WorkDir(), dosName);
}

}  // namespace tamarack
