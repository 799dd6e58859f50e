// Which Linux line carries the caller (TAMARACK_LINE), built before the door opens it.
#pragma once

#include <memory>
#include <string>

#include "platform/serial/serial_line.h"
#include "platform/system.h"

namespace tamarack::platform {

// The caller's line as the environment names it. Nothing is opened until Open.
std::unique_ptr<SerialLine> MakeCallerLine(System& system);

// The descriptor the caller's line uses when it is a terminal device the sysop's terminal must
// not be confused with (-1 otherwise).
int CallerTerminalFd(System& system);

// The device path the caller's line is opened by when TAMARACK_LINE names one ("" otherwise),
// so that the sysop's terminal is never that device either.
std::string CallerTerminalPath(System& system);

}  // namespace tamarack::platform
