// Start-up and shutdown: DoorStart reads the command line, the configuration and the drop
// file and opens the line; DoorExit writes the drop file back, releases the line and ends.
#pragma once

#include <string_view>

#include "kit/base/door.h"

namespace tamarack {

void DoorStart(Door& door);

// The fields start-up sets on every run: the time adjustment, the door's start time, the first
// keyboard reference, the carrier flags.
void SetFieldsEveryRunSets(Door& door);

// Ends the door (throws DoorEnd). `farewell`: "Y" farewell lines, "G" hang-up exit, else none.
[[noreturn]] void DoorExit(Door& door, std::string_view farewell);

// The carrier event's handler: ends the door (or, when exitOnCarrierLoss is 0, goes on
// locally).
void CarrierCheck(Door& door);

}  // namespace tamarack
