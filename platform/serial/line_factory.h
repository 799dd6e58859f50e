// Which Linux line carries the caller (TAMARACK_LINE, the --line= word, or the DOOR32.SYS
// handle), built before the door opens it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

// The caller's line as the sysop named it (System::LineSetting). Nothing is opened until Open.
// When no line is named, the line is the door's standard I/O and takes a DOOR32.SYS handle
// handed to AdoptHandle before its first Open: a connected stream socket (raw bytes, or
// telnet when TAMARACK_HANDLE=telnet) or a terminal, that `inherited` says the process was
// started with (every descriptor when it is empty); descriptor 0 only when it is a socket,
// since otherwise it is standard input, the default line already. Any other handle (not open,
// the door's own, a listening or unconnected socket, a file) is not there: the line stays
// standard I/O when that is a terminal, pipes or a connected socket, and the sysop is told;
// otherwise the door has no line, which is reported at Open, and the carrier is lost.
std::unique_ptr<SerialLine> MakeCallerLine(System& system, std::function<bool(int)> inherited = {});

// The descriptor the caller's line uses when it is a terminal device the sysop's terminal must
// not be confused with (-1 otherwise).
int CallerTerminalFd(System& system);

// The device path the caller's line is opened by when TAMARACK_LINE names one ("" otherwise),
// so that the sysop's terminal is never that device either.
std::string CallerTerminalPath(System& system);

}  // namespace tamarack::platform
