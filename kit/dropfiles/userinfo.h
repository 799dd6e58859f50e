// USERINFO.DAT: the 19-line text drop file (type 8) that comes with a DOOR.SYS beside it; its
// values replace some of that DOOR.SYS's.
#pragma once

#include <string>
#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// The DOOR.SYS beside a USERINFO.DAT path: its last 12 characters replaced by "DOOR.SYS".
std::string DoorSysBesideUserinfo(std::string_view userinfoPath);

// The fields of a USERINFO.DAT's bytes, over what the DOOR.SYS beside it gave.
void ParseUserinfo(CallRecord& r, std::string_view bytes, const ReadContext& at);
// The bytes USERINFO.DAT is written back with: 18 lines, 19 with a scan date.
std::string UserinfoBytes(const CallRecord& r);

// Reads dropFilePath (USERINFO.DAT) over what the DOOR.SYS beside it gave; location 75.
void ReadUserinfo(Door& door);
// Rewrites dropFilePath (USERINFO.DAT) from the call record; location 9923.
void WriteUserinfo(Door& door);

// The pair as the dispatch reads it: the DOOR.SYS beside dropFilePath, then USERINFO.DAT.
void ReadUserinfoAndDoorSys(Door& door);
// The pair written back: the hang-up exit marks line 16 "Y"; USERINFO.DAT itself only when
// writeUserinfoBack is 1; the DOOR.SYS beside it always.
void WriteUserinfoAndDoorSys(Door& door);

}  // namespace tamarack
