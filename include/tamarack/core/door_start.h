// Start-up: DoorStart reads the command line, the configuration and the drop file and opens
// the line.
#pragma once

#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

void DoorStart(Door& door);

// Start-up's messages on the local screen, shared with the drop-file checker.
inline constexpr std::string_view kNoConfigurationMessage =
    "No Configuration file has been specified!";
inline constexpr std::string_view kUnrecognisedDropFileMessage[] = {
    "Configuration error!  You must specify the path to one of the following:",
    "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,",
    "DORINFOx.DEF, SFDOORS.DAT, CHAIN.TXT, GTUSER.BBS, or TRIBBS.SYS.",
};

// The fields start-up sets on every run: the time adjustment, the door's start time, the first
// keyboard reference, the carrier flags.
void SetFieldsEveryRunSets(Door& door);

}  // namespace tamarack
