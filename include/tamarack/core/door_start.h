// Start-up: DoorStart reads the command line, the configuration and the drop file and opens
// the line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tamarack/base/command_line.h"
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

// Start-up's reading of the command line from the door's argument words into door.kit
// (commandLine, configPath, localRun, dropFileArgument) and the IRQ into the call record; the
// configuration path's spelling is noted for PathFor. The second word becomes dropFileArgument
// only when it names an existing file, as written, with a drop file's name (DOOR.SYS, ...).
CommandLineParts TakeCommandLine(Door& door, std::span<const std::string> words);

// The fields start-up sets on every run: the time adjustment, the door's start time, the first
// keyboard reference, the carrier flags.
void SetFieldsEveryRunSets(Door& door);

}  // namespace tamarack
