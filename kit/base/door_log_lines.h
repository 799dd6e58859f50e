// The kit's own lines in the door log: the start of the call and its end.
#pragma once

#include "tamarack/base/door.h"

namespace tamarack {

// At DoorStart's end: the start line ("start: ...", as the call is now) is due.
void NoteStart(Door& door);

// Writes the start line once, at the door's first wait, when its first screen has gone to the
// caller, so that writing it never delays that screen; or before any other line comes first.
void LogStartIfDue(Door& door);

// "end: exit code N after M:SS", after the start line, when the call had one.
void LogEnd(Door& door, int exitCode);

}  // namespace tamarack
