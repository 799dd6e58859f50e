// The door's confinement once start-up is over, the refusal of a call the door may not run,
// and the sandbox's state for --help.
#pragma once

#include <iosfwd>
#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/platform/sandbox.h"

namespace tamarack {

// Confines the door for the rest of the run (System::Confine): it still reads its directory,
// its configuration and its drop file's directory, and writes its own files, the drop file
// (through temporary names beside it), the board's files the drop file names for writing and
// its logs. Every line the system returns (what could not be confined, the door's user) goes
// to the door log.
void ConfineDoor(Door& door);

// Ends the door before any file of the call is read, for `reason`: one line on the local
// screen, on standard error when that is not the caller's line, in the system log and in the
// door log when it is there already (a door refused as root makes no file). Exit code 1.
[[noreturn]] void RefuseCall(Door& door, std::string_view reason);

// The --help lines about the sandbox: on or off, what it leaves the door, the running kernel.
void PrintSandboxState(std::ostream& out, const platform::SandboxSettings& sandbox);

}  // namespace tamarack
