// The carrier watch and the time limits: a lost carrier, an idle keyboard or used-up time end
// the door; an idle line is reset twice; output waiting for a caller who takes nothing is
// waited for between steps, with the limits still in force.
#pragma once

#include "tamarack/base/door.h"

namespace tamarack {

// Run by the input engine on every pass with lastKeySeconds as `reference`; may end the door.
// Idle time counts across midnight.
void CheckTimeLimits(Door& door, Long& reference);

// The time limit alone, for a wait that reads no keys (so has no keyboard timeout): ends the
// door as CheckTimeLimits does when under 2 minutes are left now (MinutesLeft).
void CheckTimeLeft(Door& door);

// The carrier event's handler: ends the door (or, when exitOnCarrierLoss is 0, goes on
// locally).
void CarrierCheck(Door& door);

}  // namespace tamarack
