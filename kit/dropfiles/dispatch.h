// The door configuration file and the choice of drop-file reader and writer.
#pragma once

#include "tamarack/base/door.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/failure.h"

namespace tamarack {

// The drop file the reader looks for is not there: a run-time failure 53 at the reader's
// location. The layer only reports it; start-up shows it on the local screen.
struct MissingDropFile : RunTimeFailure {
  using RunTimeFailure::RunTimeFailure;
};

// Reads the door configuration file `door.kit.configPath` and runs the reader that the drop
// file's name selects, passing `scope` through the location codes as it goes. A missing drop
// file raises MissingDropFile. A drop file that gives no caller's name (an empty or short file,
// another format's content) raises a run-time failure 62 at the reader's location code whose
// text names the format, the place of the name and the file as found on disk, e.g.
// "DOOR.SYS gives no caller name: line 10 is empty (/srv/bbs/node9/door.sys)".
DropFileDispatch ReadConfigurationAndDropFile(Door& door, LocationScope& scope);

// Writes the drop file back with the writer for `dropFileType`.
DropFileWrite WriteDropFile(Door& door);

// What start-up derives once the reader has run: userFirstName from userName when the drop
// file gave none (the text before its first blank), and localMode from connectRate.
void DeriveFirstNameAndLocalMode(Door& door);

}  // namespace tamarack
