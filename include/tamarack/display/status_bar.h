// The sysop's status bar and help line on rows 24 and 25.
#pragma once

#include "tamarack/base/door.h"

namespace tamarack {

// Recomputes the time fields; draws the status bar when the local display is on. The number
// in "Sec(...)" is the security level the drop file gave at start-up.
void StatusBar(Door& door);
// Switches between the help line and the status bar.
void HelpBar(Door& door);

}  // namespace tamarack
