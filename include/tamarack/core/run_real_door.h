// A door's whole main on the real Linux platform in one call: the command-line options every
// kit door understands (--help, --version), the signal handlers first, the platform built from
// the process's arguments and environment, the body run through the kit's endings.
#pragma once

#include <functional>
#include <iosfwd>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

struct RealDoorOptions {
  // The program's name in the usage line and the version line.
  std::string_view program = "door";
  // The door's own version, printed by --version with the kit's.
  std::string_view version = "";
  // One line saying what the door is, printed by --help above the usage.
  std::string_view summary = "";
  // The door log's file name beside the configuration file, or an absolute path; empty:
  // PROGRAM.log.
  std::string_view logName = "";
  // Which door-log lines the system log gets too: failures (the default), every line, none.
  SystemLogCopy logToSystem = SystemLogCopy::kFailures;
};

// Runs `body` as the door: `marigold --help` and `--version` print and return 0 without
// touching any file; otherwise the signal handlers are installed, the real platform is built,
// and `body` runs under the kit's catch-all, so that a failure it throws (a kit failure or any
// exception of the door's own) is shown on the local screen and logged in TAMRAK.ERR like any
// run-time failure. Returns the exit code for main.
int RunRealDoor(int argc, char** argv, const std::function<void(Door&)>& body,
                const RealDoorOptions& options = {});

// Runs `body` on any door (the real platform's or fakes) as RunRealDoor does: under the kit's
// catch-all, through RunDoor's endings; returns the exit code.
int RunDoorReported(Door& door, const std::function<void(Door&)>& body);

// The --help text: the command line, the settings TAMARACK_* and the drop-file variables, one
// line each, and where the documentation is.
void PrintDoorUsage(std::ostream& out, const RealDoorOptions& options);

}  // namespace tamarack
