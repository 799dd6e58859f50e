// Assembling the real platform.
#include "platform/real_platform.h"

#include <sys/stat.h>
#include <unistd.h>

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
  const int callerFd = local ? -1 : CallerTerminalFd(system);
  SysopTerminal terminal = local ? OpenSysopTerminal(system, -1)
                                 : OpenSysopTerminal(system, callerFd, CallerTerminalPath(system));
  struct stat err {
  }, caller{};
  if (callerFd >= 0 && fstat(STDERR_FILENO, &err) == 0 && fstat(callerFd, &caller) == 0 &&
      S_ISCHR(err.st_mode) && S_ISCHR(caller.st_mode) && err.st_rdev == caller.st_rdev) {
    system.KeepErrorsFromStandardError();
  }
  view = std::move(terminal.view);
  keyboard = std::move(terminal.keyboard);
}

RealPlatform::~RealPlatform() = default;

}  // namespace tamarack::platform
