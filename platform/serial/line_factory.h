// Which Linux line carries the caller (TAMARACK_LINE, the --line= word, or the DOOR32.SYS
// handle), built before the door opens it.
#pragma once

#include <memory>
#include <string>

#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

// The caller's line as the sysop named it (System::LineSetting). Nothing is opened until Open.
// When no line is named, the line is the door's standard I/O and takes a DOOR32.SYS handle
// handed to AdoptHandle before its first Open: a socket (raw bytes, or telnet when
// TAMARACK_HANDLE=telnet) or a terminal; descriptor 0 only when it is a socket, since
// otherwise it is standard input, the default line already. A handle that is neither, or not
// open, is reported at Open and the carrier is lost.
std::unique_ptr<SerialLine> MakeCallerLine(System& system);

// The descriptor the caller's line uses when it is a terminal device the sysop's terminal must
// not be confused with (-1 otherwise).
int CallerTerminalFd(System& system);

// The device path the caller's line is opened by when TAMARACK_LINE names one ("" otherwise),
// so that the sysop's terminal is never that device either.
std::string CallerTerminalPath(System& system);

}  // namespace tamarack::platform
