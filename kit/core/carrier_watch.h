// The carrier watch and the time limits: a lost carrier, an idle keyboard or used-up time end
// the door; an idle line is reset twice.
#pragma once

#include "kit/base/door.h"

namespace tamarack {

// Run by the input engine on every pass with lastKeySeconds as `reference`; may end the door.
void CheckTimeLimits(Door& door, Long& reference);

}  // namespace tamarack
