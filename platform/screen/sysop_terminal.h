// The sysop's terminal: where the emulated screen is drawn and the local keys come from.
#pragma once

#include <memory>

#include "platform/keyboard.h"
#include "platform/screen/screen_view.h"
#include "platform/system.h"

namespace tamarack::platform {

struct SysopTerminal {
  std::unique_ptr<ScreenView> view;
  std::unique_ptr<Keyboard> keyboard;
};

// Chooses and opens the sysop's terminal from the environment (TAMARACK_CONSOLE,
// TAMARACK_SNAPSHOT). `callerFd` is the caller's line when it is a terminal of its own, so
// that it is never taken for the sysop's (-1 when none).
SysopTerminal OpenSysopTerminal(System& system, int callerFd);

}  // namespace tamarack::platform
