// The real Linux services of one door run, built from the process's arguments and
// environment: the clock, the emulated screen shown on the sysop's terminal, the keyboard,
// the caller's line and the system services.
#pragma once

#include <memory>

#include "tamarack/platform/keyboard.h"
#include "tamarack/platform/real_clock.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/screen_view.h"
#include "tamarack/platform/screen/text_screen.h"
#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

class RealPlatform {
 public:
  // `localRun`: the command line asks for a local test run (the word LOCAL), so the terminal
  // the door runs in is the sysop's unless TAMARACK_LINE names a caller's line.
  RealPlatform(int argc, char** argv, bool localRun);
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;
  ~RealPlatform();

  RealClock clock;
  TextScreen screen;
  AnsiConsole console{screen};
  RealSystem system;
  std::unique_ptr<ScreenView> view;
  std::unique_ptr<Keyboard> keyboard;
  std::unique_ptr<SerialLine> line;
};

}  // namespace tamarack::platform
