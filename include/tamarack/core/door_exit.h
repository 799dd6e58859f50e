// Shutdown: the farewell, the drop file written back, the line released, the door ended.
#pragma once

#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/base/drop_file_type.h"

namespace tamarack {

// Ends the door (throws DoorEnd). `farewell`: "Y" farewell lines, "G" hang-up exit, else none.
[[noreturn]] void DoorExit(Door& door, std::string_view farewell);

// How a door ends, by name.
enum class Ending {
  kQuiet,     // straight back to the BBS ("N")
  kFarewell,  // the closing lines first ("Y")
  kHangUp,    // the caller is hung up; the hang-up exit code ("G")
};
[[noreturn]] void DoorExit(Door& door, Ending ending);

// The drop file written back as DoorExit writes it: the time accounting brought up to date for
// now, then the writer for dropFileType. On kUnknownType DoorExit shows "Error writing System
// File!!"; the drop-file checker's rewrite says so.
DropFileWrite WriteDropFileBack(Door& door);

}  // namespace tamarack
