// The continue prompts: a one-line prompt on row 23 (or at the tracked position for a plain
// caller) and a wait through the input engine for one key.
#pragma once

#include "tamarack/base/door.h"

namespace tamarack {

// Waits for Enter or any printable key; the key is left in lastInput ("" for Enter).
void PressEnter(Door& door);
// The same with "or <E> to Exit"; the caller compares lastInput, upper-cased, with "E".
void PressEnterOrExit(Door& door);

}  // namespace tamarack
