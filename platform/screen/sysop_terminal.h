// The sysop's terminal: where the emulated screen is drawn and the local keys come from.
#pragma once

#include <memory>
#include <string>

#include "platform/screen/terminal_fd.h"
#include "tamarack/platform/keyboard.h"
#include "tamarack/platform/screen/screen_view.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

struct SysopTerminal {
  std::unique_ptr<ScreenView> view;
  std::unique_ptr<Keyboard> keyboard;
  // The terminal itself, for the sysop's shell; nullptr when there is none.
  std::shared_ptr<TerminalFd> terminal;
};

// The caller's terminal, which is never taken for the sysop's.
struct CallerTerminal {
  int fd = -1;       // the caller's line when it is a terminal of its own (-1 when none)
  std::string path;  // the device path the caller's line is opened by ("" when none)
};

// The caller's terminal of this run, from TAMARACK_LINE. A local test run started without
// TAMARACK_LINE has no caller, so the terminal it runs in may be the sysop's; with
// TAMARACK_LINE set to anything (`stdio` too) a board named a caller's line, local or not.
CallerTerminal CallersTerminal(System& system, bool localRun);

// Chooses and opens the sysop's terminal from the environment (TAMARACK_CONSOLE,
// TAMARACK_SNAPSHOT). `callerFd` is the caller's line when it is a terminal of its own (-1
// when none) and `callerPath` the device path the caller's line is opened by ("" when none),
// so that the caller's terminal is never taken for the sysop's.
SysopTerminal OpenSysopTerminal(System& system, int callerFd, const std::string& callerPath = {});

}  // namespace tamarack::platform
