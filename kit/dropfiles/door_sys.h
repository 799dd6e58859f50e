// DOOR.SYS: the 52-line text drop file (type 3), also read beside USERINFO.DAT (type 8).
#pragma once

#include <string>
#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The fields of a DOOR.SYS's bytes (the record's type is the reader's to set).
void ParseDoorSys(CallRecord& r, std::string_view bytes, const ReadContext& at);
// The bytes DOOR.SYS is written back with: 32 to 36 lines, or 52.
std::string DoorSysBytes(const CallRecord& r);

// Reads dropFilePath into the call record; location 30.
void ReadDoorSys(Door& door);
// The same for the DOOR.SYS at `path`.
void ReadDoorSysAt(Door& door, std::string_view path);
// Rewrites dropFilePath from the call record; location 9919.
void WriteDoorSys(Door& door);
// The same for the DOOR.SYS at `path`.
void WriteDoorSysAt(Door& door, std::string_view path);

}  // namespace tamarack
