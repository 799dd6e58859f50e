// Runs a door from start to its ending and puts the terminal and the line back on every path.
#pragma once

#include <functional>

#include "tamarack/base/door.h"

namespace tamarack {

// Calls `body`, catches the ending it unwinds with, releases the line, shows the last screen,
// restores the sysop's terminal and returns the exit code.
int RunDoor(Door& door, const std::function<void(Door&)>& body);

}  // namespace tamarack
