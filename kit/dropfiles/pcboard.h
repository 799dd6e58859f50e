// PCBoard's files: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT, the users file and the caller log.
#pragma once

#include "kit/core/door.h"
#include "kit/core/failure.h"

namespace tamarack {

void ReadPcboardSys(Door& door, LocationScope& scope);
void ReadUsersSys(Door& door, LocationScope& scope);
void ReadPcboardDat(Door& door);
void WritePcboardSys(Door& door);
void WriteUsersSys(Door& door, LocationScope& scope);

}  // namespace tamarack
