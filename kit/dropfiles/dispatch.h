// The door configuration file and the choice of drop-file reader and writer.
#pragma once

#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"

namespace tamarack {

enum class DropFileDispatch { kRead, kUnrecognised };

// Reads the door configuration file `door.kit.configPath` and runs the reader that the drop
// file's name selects, passing `scope` through the location codes as it goes; a drop file
// that gives no caller's name fails there (CheckCallerName).
DropFileDispatch ReadConfigurationAndDropFile(Door& door, LocationScope& scope);

// kNone: the format is never written back (CHAIN.TXT, GTUSER.BBS, DOOR32.SYS).
enum class DropFileWrite { kWritten, kNone, kUnknownType };

// Writes the drop file back with the writer for `dropFileType`.
DropFileWrite WriteDropFile(Door& door);

// What start-up derives once the reader has run: userFirstName from userName when the drop
// file gave none (the text before its first blank), and localMode from connectRate.
void DeriveFirstNameAndLocalMode(Door& door);

}  // namespace tamarack
