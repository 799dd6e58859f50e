// Colour sequences and clearing: AnsiColour, ClearScreen, ClrEol.
#pragma once

#include <string>
#include <utility>

#include "kit/core/door.h"

namespace tamarack {

// Clears both screens with background `bg` and redraws the status bar.
void ClearScreen(Door& door, int bg);

}  // namespace tamarack
