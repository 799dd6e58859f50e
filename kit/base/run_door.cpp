// The top of every door run.
#include "tamarack/base/run_door.h"

#include <exception>
#include <string>

#include "kit/base/door_log_lines.h"
#include "tamarack/base/failure.h"

namespace tamarack {

// Runs the body and turns its ending into an exit code: 0 for a plain return, the code a DoorEnd
// carries, or 255 for another exception. The end line, the line's closing and the screen's
// restoring follow in each case.
int RunDoor(Door& door, const std::function<void(Door&)>& body) {
  int exitCode = 0;
  try {
    body(door);
  } catch (const DoorEnd& end) {
    exitCode = end.exitCode;
  } catch (const std::exception& e) {
    // Outside every catch-all: the platform's own fatal-error report.
    door.io.system.ErrorOutput(std::string("Tamarack: fatal error: ") + e.what() + "\n");
    exitCode = 255;
  } catch (...) {
    door.io.system.ErrorOutput("Tamarack: fatal error\n");
    exitCode = 255;
  }
  try {
    LogEnd(door, exitCode);
  } catch (...) {
  }
  // Guarded apart from the logging, so a failure there cannot leave the line open.
  try {
    if (door.io.line.IsOpen()) door.io.line.Close();
  } catch (...) {
  }
  door.Present();
  door.io.view.Restore();
  door.io.system.FlushErrorOutput();
  return exitCode;
}

}  // namespace tamarack
