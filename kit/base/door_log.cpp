// The door log.
#include "tamarack/base/door_log.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "kit/base/door_log_lines.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

// `text` with every control character a blank, as one line of the log.
void AppendOneLine(std::string& line, std::string_view text) {
  // The test runs on the unsigned value: where char is signed, bytes from 0x80 up, such as
  // accented letters, would be negative, fall below 0x20 and turn into blanks.
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
}

}  // namespace

// A node number of 0 or less shows as "node ?", and a name that is blank after trimming drops the
// brackets altogether. Example: "2031-05-07 09:03:02 Marigold! node 2 (SysOp): start: local run".
std::string DoorLogLine(const CallRecord& record, const platform::ClockReading& when,
                        std::string_view text) {
  char stamp[32];
  // The remainders cap the digits of each field, which keeps the stamp at 20 characters; Log
  // depends on that layout when it cuts the stamp off.
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", when.year % 10000,
                when.month % 100, when.day % 100, when.hour % 100, when.minute % 100,
                when.second % 100);
  std::string line = stamp;
  line += record.doorName.empty() ? std::string("Tamarack") : record.doorName;
  line += record.nodeNumber > 0 ? " node " + std::to_string(record.nodeNumber) : " node ?";
  if (const std::string name = Trim(record.userName); !name.empty()) {
    line += " (";
    AppendOneLine(line, name);
    line += ')';
  }
  line += ": ";
  AppendOneLine(line, text);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::filesystem::path DoorLogPath(const Door& door) {
  const std::filesystem::path config = door.kit.configSpelling;
  // A configuration file named without a directory puts the log in the working directory;
  // otherwise the log sits beside that file.
  std::filesystem::path dir =
      config.has_parent_path() ? config.parent_path() : door.io.system.WorkDir();
  return dir / door.kit.logName;
}

void Log(Door& door, std::string_view text, const LogOptions& options) {
  LogStartIfDue(door);
  const std::string line = DoorLogLine(door.record, door.io.clock.Now(), text);
  const SystemLogCopy copy = door.kit.logToSystem;
  if (copy == SystemLogCopy::kEvery || (options.failure && copy == SystemLogCopy::kFailures)) {
    // The search starts at 11, just past the blank between date and time, finds the blank at 19
    // and so drops the 20-character stamp. This copy goes out before the file is touched, so a
    // failed append cannot lose it.
    door.io.system.SystemLog(line.substr(line.find(' ', 11) + 1));
  }
  try {
    AppendFileOrFail(DoorLogPath(door), line + "\n");
  } catch (...) {
    // A failure is in the system log; the door goes on.
  }
}

void TellSysop(Door& door, std::string_view text) {
  Log(door, text, {.failure = true});
  const std::string door_ = door.record.doorName.empty() ? "Tamarack" : door.record.doorName;
  door.io.system.SysopNotice(door_ + ": " + std::string(text) + "\n");
}

void NoteStart(Door& door) {
  const CallRecord& r = door.record;
  // LogEnd measures the call from this moment and writes nothing if it was never set.
  door.kit.startedMs = door.io.clock.NowMs();
  std::string& text = door.kit.startLine;
  text = "start: ";
  if (door.kit.localRun) {
    text += "local run";
  } else {
    text += door.kit.dropFileSpelling.empty() ? "no drop file"
                                              : "drop file " + door.kit.dropFileSpelling;
    text += ", " + std::to_string(r.minutesLeft) + " minutes left";
    if (r.localMode == 1) text += ", a local call";
  }
}

void LogStartIfDue(Door& door) {
  if (door.kit.startLine.empty()) return;
  const std::string text = std::move(door.kit.startLine);
  // Cleared before Log runs, because Log calls this function again and a text still in place would
  // recurse without end. The move alone does not promise an empty string.
  door.kit.startLine.clear();
  Log(door, text);
}

void LogEnd(Door& door, int exitCode) {
  if (!door.kit.startedMs) return;
  const std::int64_t seconds =
      std::max<std::int64_t>(0, (door.io.clock.NowMs() - *door.kit.startedMs) / 1000);
  char took[32];
  std::snprintf(took, sizeof took, "%lld:%02lld", static_cast<long long>(seconds / 60),
                static_cast<long long>(seconds % 60));
  Log(door, "end: exit code " + std::to_string(exitCode) + " after " + took);
  // With the start time gone, a second call writes no second end line.
  door.kit.startedMs.reset();
}

}  // namespace tamarack
