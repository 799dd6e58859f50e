// The caller's line (first cut: none).
#include "platform/serial/line_factory.h"

namespace tamarack::platform {

std::unique_ptr<SerialLine> MakeCallerLine(System&) {
  return std::make_unique<NoLine>();
}

int CallerTerminalFd(System&) {
  return -1;
}

}  // namespace tamarack::platform
