// USERINFO.DAT: the 19-line text drop file (type 8) that comes with a DOOR.SYS beside it; its
// values replace some of that DOOR.SYS's.
#pragma once

#include <string>
#include <string_view>

#include "kit/base/door.h"

namespace tamarack {

// The DOOR.SYS beside a USERINFO.DAT path: its last 12 characters replaced by "DOOR.SYS".
std::string DoorSysBesideUserinfo(std::string_view userinfoPath);

// Reads dropFilePath (USERINFO.DAT) over what the DOOR.SYS beside it gave; location 75.
void ReadUserinfo(Door& door);
// Rewrites dropFilePath (USERINFO.DAT) from the call record; location 9923.
void WriteUserinfo(Door& door);

}  // namespace tamarack
