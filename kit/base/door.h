// The door context: the call record, the kit's running state and the platform services.
// Every routine of the kit and the application takes it; there are no mutable globals.
#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "kit/base/call_record.h"
#include "kit/base/pcboard_buffers.h"
#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen/ansi_console.h"
#include "platform/screen/screen_view.h"
#include "platform/screen/text_screen.h"
#include "platform/serial/serial_line.h"
#include "platform/system.h"

namespace tamarack {

// The platform services a door runs on: real ones in main, fakes in tests.
struct Services {
  platform::Clock& clock;
  platform::TextScreen& screen;    // the sysop's local screen (the model)
  platform::AnsiConsole& console;  // the console device "CONS:" over that screen
  platform::ScreenView& view;      // where the model is shown
  platform::Keyboard& keyboard;
  platform::SerialLine& line;
  platform::System& system;
};

// The kit's running state beside the call record.
struct KitState {
  int location = 0;               // location code in force (for failure reports)
  std::string commandLine;        // as DoorStart saw it: leading blanks removed, a-z upper-cased
  std::string configPath;         // door configuration file named on the command line
  bool reportingError = false;    // ErrorReport is running: a failure now must not loop
  Long securityLevelAtStart = 0;  // the level the drop file gave, before any sysop change
  PcboardBuffers pcboard;         // PCBoard records from reading to writing
};

class Door {
 public:
  explicit Door(Services services) : io(services) {}
  Door(const Door&) = delete;
  Door& operator=(const Door&) = delete;

  CallRecord record;
  KitState kit;
  Services io;

  // A path in the door's directory (or an absolute one) for a DOS-style name.
  std::filesystem::path PathFor(std::string_view dosName) const;
  // The check point between steps: runs the carrier event's handler when it is pending.
  void CheckEvents() { io.line.Event().RunIfPending(); }
  // Shows the local screen model on the sysop's terminal.
  void Present() { io.view.Refresh(io.screen); }
};

}  // namespace tamarack
