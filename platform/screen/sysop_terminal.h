// The sysop's terminal: where the emulated screen is drawn and the local keys come from.
#pragma once

#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen/screen_view.h"
#include "platform/system.h"

namespace tamarack::platform {

struct SysopTerminal {
  std::unique_ptr<ScreenView> view;
  std::unique_ptr<Keyboard> keyboard;
};

// Chooses and opens the sysop's terminal from the environment (TAMARACK_CONSOLE,
// TAMARACK_SNAPSHOT). `callerFd` is the caller's line when it is a terminal of its own (-1
// when none) and `callerPath` the device path the caller's line is opened by ("" when none),
// so that the caller's terminal is never taken for the sysop's.
SysopTerminal OpenSysopTerminal(System& system, int callerFd, const std::string& callerPath = {});

}  // namespace tamarack::platform
