// Assembling the real platform.
#include "platform/real_platform.h"

#include "platform/screen/sysop_terminal.h"
#include "platform/serial/line_factory.h"
#include "platform/signals.h"

namespace tamarack::platform {

RealPlatform::RealPlatform(int argc, char** argv) : system(argc, argv) {
  signals::Install();
  line = MakeCallerLine(system);
  SysopTerminal terminal = OpenSysopTerminal(system, CallerTerminalFd(system));
  view = std::move(terminal.view);
  keyboard = std::move(terminal.keyboard);
}

RealPlatform::~RealPlatform() = default;

}  // namespace tamarack::platform
