// A door's whole main on the real Linux platform in one call: the command-line options every
// kit door understands (--help, --version), the signal handlers first, the platform built from
// the process's arguments and environment, the body run through the kit's endings.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/platform/sandbox.h"

namespace tamarack {

// A door's sandbox settings (see platform::SandboxSettings).
using SandboxOptions = platform::SandboxSettings;

struct RealDoorOptions {
  // The program's name in the usage line and the version line.
  std::string_view program = "door";
  // The door's own version, printed by --version with the kit's.
  std::string_view version = "";
  // One line saying what the door is, printed by --help above the usage.
  std::string_view summary = "";
  // The door's own part of --help (its files, its settings), printed as given after the kit's.
  std::string_view help = "";
  // The door's manual page ("marigold(1)") and where the rest of its documentation is; --help
  // ends with "See MANUAL, and DOCS." (either alone when only one is given; neither: no line).
  std::string_view manual = "";
  std::string_view docs = "";
  // The door's sandbox once start-up is over: on unless turned off here; what the door needs
  // beyond its own directory, configuration, drop file and logs (paths it reads or writes,
  // programs it starts).
  SandboxOptions sandbox = {};
  // The door log's file name beside the configuration file, or an absolute path; empty:
  // PROGRAM.log.
  std::string_view logName = "";
  // Which door-log lines the system log gets too: failures (the default), every line, none.
  SystemLogCopy logToSystem = SystemLogCopy::kFailures;
};

// Runs `body` as the door: `marigold --help` and `--version` print and return 0 without
// touching any file; otherwise the signal handlers are installed, the real platform is built,
// a door started as root becomes TAMARACK_USER's user (or refuses the call: exit code 1),
// DoorStart confines it once start-up is over (options.sandbox), and `body` runs under the kit's
// catch-all, so that a failure it throws (a kit failure or any exception of the door's own) is
// shown on the local screen and logged in TAMRAK.ERR like any run-time failure. Returns the exit
// code for main.
int RunRealDoor(int argc, char** argv, const std::function<void(Door&)>& body,
                const RealDoorOptions& options = {});

// Runs `body` on any door (the real platform's or fakes) as RunRealDoor does: under the kit's
// catch-all, through RunDoor's endings; returns the exit code.
int RunDoorReported(Door& door, const std::function<void(Door&)>& body);

// The --help text: the door's summary, the command line, the settings TAMARACK_* and the
// drop-file variables, one line each, where problems are written, then the door's own help and
// where its documentation is, as `options` give them.
void PrintDoorUsage(std::ostream& out, const RealDoorOptions& options);

}  // namespace tamarack
