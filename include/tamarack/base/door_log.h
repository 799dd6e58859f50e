// The door log: one time-stamped line per event for the sysop, in a file beside the door's
// configuration, failures also in the system log. Nothing of it ever goes to the caller's line.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

// How Log files a line.
struct LogOptions {
  // Something went wrong: the system log gets the line too (unless door.kit.logToSystem is
  // SystemLogCopy::kNone); an ordinary event goes there only with SystemLogCopy::kEvery.
  bool failure = false;
};

// Appends one line to the door log: "YYYY-MM-DD HH:MM:SS DOOR node N (CALLER): text", where
// DOOR is the record's doorName (or "Tamarack"), N the node number ("?" before the drop file has
// given one) and CALLER the caller's userName (the part in brackets left out while there is no
// name). Control characters in `text` and the name become blanks, so a line is always one
// line. Safe for many nodes at once: the line is written with one append. A log that cannot be
// written is not a failure of the door; a failure's line still reaches the system log.
void Log(Door& door, std::string_view text, const LogOptions& options = {});

// A line for the sysop about something that went wrong: Log's line as a failure, and the same
// text on standard error for a sysop who has no local screen, unless standard error is the
// caller's line (System::SysopNotice). Drawing it on the local screen is the caller's part.
void TellSysop(Door& door, std::string_view text);

// Where Log writes: `door.kit.logName` in the directory of the configuration file named on
// the command line, or in the door's directory when none is named. An absolute logName is
// used as it is.
std::filesystem::path DoorLogPath(const Door& door);

// The log line for `text` at `when`, without its line end (pure; Log uses it).
std::string DoorLogLine(const CallRecord& record, const platform::ClockReading& when,
                        std::string_view text);

}  // namespace tamarack
