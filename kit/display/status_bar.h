// The sysop's status bar and help line on rows 24 and 25, and the call's time accounting.
#pragma once

#include "kit/core/door.h"

namespace tamarack {

// Recomputes clockMinute, minutesInDoor, minutesUsed and minutesLeftNow; draws the status bar
// when the local display is on.
void StatusBar(Door& door);
// Switches between the help line and the status bar.
void HelpBar(Door& door);

}  // namespace tamarack
