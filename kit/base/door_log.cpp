// The door log.
#include "tamarack/base/door_log.h"

#include <cstdio>

#include "tamarack/base/kit_files.h"

namespace tamarack {

std::string DoorLogLine(const CallRecord& record, const platform::ClockReading& when,
                        std::string_view text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d ", when.year % 10000,
                when.month % 100, when.day % 100, when.hour % 100, when.minute % 100,
                when.second % 100);
  std::string line = stamp;
  line += record.doorName.empty() ? std::string("Tamarack") : record.doorName;
  line += record.nodeNumber > 0 ? " node " + std::to_string(record.nodeNumber) : " node ?";
  line += ": ";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    line += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

std::filesystem::path DoorLogPath(const Door& door) {
  const std::filesystem::path config = door.kit.configSpelling;
  std::filesystem::path dir =
      config.has_parent_path() ? config.parent_path() : door.io.system.WorkDir();
  return dir / door.kit.logName;
}

void Log(Door& door, std::string_view text) {
  const std::string line = DoorLogLine(door.record, door.io.clock.Now(), text);
  door.io.system.SystemLog(line.substr(line.find(' ', 11) + 1));
  try {
    AppendFileOrFail(DoorLogPath(door), line + "\n");
  } catch (...) {
    // The system log has the line; the door goes on.
  }
}

void TellSysop(Door& door, std::string_view text) {
  Log(door, text);
  const std::string door_ = door.record.doorName.empty() ? "Tamarack" : door.record.doorName;
  door.io.system.SysopNotice(door_ + ": " + std::string(text) + "\n");
}

}  // namespace tamarack
