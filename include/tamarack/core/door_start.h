// Start-up: DoorStart reads the command line, the configuration and the drop file and opens
// the line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tamarack/base/command_line.h"
#include "tamarack/base/door.h"
#include "tamarack/base/drop_file_type.h"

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

// Start-up's reading of a call that is not local, once the command line is taken: the
// configuration file door.kit.configPath and the drop file it names (or
// door.kit.dropFileArgument), read into the call record by the reader the name selects, then
// what start-up derives from them (userFirstName from the name when the drop file gives none,
// localMode from the connect rate). kUnrecognised: the name selects no reader (DoorStart then
// shows kUnrecognisedDropFileMessage and ends). A missing or unreadable file fails as it does
// in DoorStart, at the reader's location code, but nothing is drawn, reported or opened here:
// DoorStart reads the call with it, and a tool shows what a door would read (tamarack-dropfile).
DropFileDispatch ReadCallFiles(Door& door);

// The name of a drop-file type as the kit's messages name it ("PCBOARD.SYS", "DORINFOx.DEF",
// "DOOR32.SYS", ...), or "?" for a code that names no format.
std::string_view DropFileTypeName(Int type);

// ANSI colour and cursor positioning on for the caller, whatever the drop file said, and so
// marked on in the drop file written back: what a door does right after DoorStart when it
// always sends ANSI, as Marigold! and the example doors do.
void ForceAnsi(Door& door);

// The caller's line DoorStart would open for this call, in words for the sysop: from the
// sysop's setting (TAMARACK_LINE, or the door's --line= word), else the DOOR32.SYS handle
// (TAMARACK_HANDLE says how it speaks), else standard I/O. `problem` says what is wrong with a
// setting the door cannot use (the call would find its carrier lost at once); empty otherwise.
struct CallerLineChoice {
  std::string line;  // "standard I/O", "COM2 of the drop file", "descriptor 5 (raw)", ...
  std::string problem;
};
CallerLineChoice DescribeCallerLine(Door& door);

}  // namespace tamarack
