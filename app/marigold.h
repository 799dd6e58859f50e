// The door application: names the door, starts the kit, applies the exclusion list, counts
// the caller and runs the showing schedule. Every path ends the door.
#pragma once

#include "tamarack/base/door.h"

namespace marigold {

// Exit code when one of the door's own files (MARI!.SYS, MARI!.SPE, MARI!.USR) is missing or
// malformed.
inline constexpr int kExitDataFileError = 3;

// The credit shown to the sysop by Ctrl-Right.
inline constexpr char kAuthorCredit[] = "Marigold! v1.10 - a Tamarack door, free software";

// Whether the persuasion screen is due for a caller's count under a showing mode.
bool ScreenIsDue(double showMode, long long calls);

// The main routine; never returns (ends through DoorExit or a failure ending).
[[noreturn]] void MarigoldMain(tamarack::Door& door);

}  // namespace marigold
