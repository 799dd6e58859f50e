// Run-time error reporting: the message on the local screen, one line in TAMRAK.ERR, and the
// end of the door. Module catch-alls hand their failures here.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"

namespace tamarack {

// The message for an error number ("Undefined error" when the table has none).
std::string ErrorMessage(int errNum);

// One failure as TAMRAK.ERR records it.
struct ErrorLogEntry {
  int errNum = 0;
  int errorLocation = 0;
  std::string date;  // "MM-DD-YYYY"
  std::string time;  // "HH:MM:SS"
};

// The TAMRAK.ERR line for a failure.
std::string ErrorLogLine(const ErrorLogEntry& entry);

// The big "ERROR!" of the fatal messages: block letters of "#" at row 8, column 20, blinking
// bright white on red, over rows 8-15 and columns 20-67 of the local screen.
void ErrorBanner(Door& door);

// Shows the failure on the local screen (banner, message, a 2-second pause that a local key
// ends), appends its line to TAMRAK.ERR and ends the door with exit code 0. When the log cannot
// be written, the text goes to the standard error stream instead. Never returns; a failure
// while a report runs ends the door at once without a second report.
// `detail` (what failed, e.g. the file and the system's reason) goes with the message to a
// sysop who has no local screen (System::SysopNotice).
[[noreturn]] void ErrorReport(Door& door, int errNum, int errorLocation,
                              std::string_view detail = {});

// The kit module a routine belongs to, as its catch-all needs it: the core module's catch-all
// clears the local screen before the report; the display module's does not.
enum class Module { kCore, kDisplay };

// The catch-all of a kit module: hands the failure being handled to ErrorReport with its
// error number and the location code of the failing place.
[[noreturn]] void ReportCurrentFailure(Door& door, const std::exception_ptr& failure,
                                       Module module);

// Runs `body` under a module catch-all. Endings (DoorEnd) pass through untouched.
template <typename F>
decltype(auto) WithCatchAll(Door& door, Module module, F&& body) {
  try {
    return std::forward<F>(body)();
  } catch (const DoorEnd&) {
    throw;
  } catch (...) {
    ReportCurrentFailure(door, std::current_exception(), module);
  }
}

// The preamble of a kit routine: `location` in force for its life, then `body(scope)` under the
// module's catch-all (the scope lets the body pass to the codes of its later steps). The line
// is held for the body (platform::SerialLine::Hold), so what the routine sends goes out in one
// write, at its end or at its first wait (Door::Wait), whichever comes first; on every way out,
// an ending's unwinding too.
template <typename F>
decltype(auto) KitRoutine(Door& door, Module module, int location, F&& body) {
  const platform::LineHold hold(door.io.line);
  LocationScope scope(door.kit.location, location);
  return WithCatchAll(door, module,
                      [&]() -> decltype(auto) { return std::forward<F>(body)(scope); });
}

}  // namespace tamarack
