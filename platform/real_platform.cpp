// Assembling the real platform.
#include "platform/real_platform.h"

#include <string>

#include "platform/screen/sysop_terminal.h"
#include "platform/serial/line_factory.h"
#include "platform/signals.h"

namespace tamarack::platform {

RealPlatform::RealPlatform(int argc, char** argv) : system(argc, argv) {
  signals::Install();
  line = MakeCallerLine(system);
  // A local test run has no caller: the terminal it runs in is the sysop's, whatever the line
  // setting says.
  std::string upper = system.CommandLine();
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  const bool local = upper.find("LOCAL") != std::string::npos;
  SysopTerminal terminal =
      local ? OpenSysopTerminal(system, -1)
            : OpenSysopTerminal(system, CallerTerminalFd(system), CallerTerminalPath(system));
  view = std::move(terminal.view);
  keyboard = std::move(terminal.keyboard);
}

RealPlatform::~RealPlatform() = default;

}  // namespace tamarack::platform
