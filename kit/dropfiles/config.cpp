// The door configuration file.
#include "kit/dropfiles/config.h"

#include "tamarack/base/failure.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

// The text before the first `marker`, then `value`, then the text after it.
std::string ExpandFirst(std::string text, std::string_view marker, std::string_view value) {
  // Just the first occurrence is replaced; text without the marker comes back unchanged.
  if (const auto at = text.find(marker); at != std::string::npos) {
    text.replace(at, marker.size(), value);
  }
  return text;
}

}  // namespace

std::vector<std::string> ReadConfigurationLines(Door& door, std::string_view path) {
  std::vector<std::string> lines;
  try {
    struct stat looked {};
    const std::filesystem::path found = door.PathFor(path, &looked);
    lines = ReadLinesOrFail(found, &looked);
  } catch (RunTimeFailure& f) {
    // A location already set by the code that failed is kept; only a failure without one gets the
    // configuration's.
    if (f.location == RunTimeFailure::kNoLocation) f.location = loc::kConfiguration;
    throw;
  }
  // ApplyConfiguration relies on this minimum when it takes entries 0 to 3.
  if (lines.size() < 4) {
    throw RunTimeFailure(err::kInputPastEnd, "door configuration file has fewer than 4 lines",
                         loc::kConfiguration);
  }
  return lines;
}

std::string ExpandDropFilePath(Door& door, std::string_view line) {
  // Upper-casing comes before the expansion, so a marker in small letters is found too and the
  // variables' values keep their own case. With PCBDRIVE set to "c:", "%pcbdrive%/door.sys"
  // becomes "c:/DOOR.SYS".
  std::string path = UpperAscii(Trim(line));
  path = ExpandFirst(path, "%PCBDRIVE%", door.io.system.GetEnv("PCBDRIVE").value_or(""));
  return ExpandFirst(path, "%PCBDIR%", door.io.system.GetEnv("PCBDIR").value_or(""));
}

std::string SpelledDropFilePath(Door& door, std::string_view line) {
  std::string path = Trim(line);
  for (const char* name : {"PCBDRIVE", "PCBDIR"}) {
    const std::string marker = std::string("%") + name + "%";
    // The marker is sought in an upper-cased copy but replaced in the original at the same offset,
    // so the rest keeps its case: "%PcbDrive%/Door.sys" becomes "c:/Door.sys".
    if (const auto at = UpperAscii(path).find(marker); at != std::string::npos) {
      path.replace(at, marker.size(), door.io.system.GetEnv(name).value_or(""));
    }
  }
  return path;
}

void ApplyConfiguration(Door& door, const std::vector<std::string>& lines) {
  CallRecord& r = door.record;
  // A board that serves every node from one configuration names each node's drop file on the
  // command line.
  const std::string& given =
      door.kit.dropFileArgument.empty() ? lines.at(0) : door.kit.dropFileArgument;
  // Both forms come from the same text, so a path given on the command line has its markers
  // expanded as well.
  r.dropFilePath = ExpandDropFilePath(door, given);
  door.kit.dropFileSpelling = SpelledDropFilePath(door, given);
  door.NoteSpelling(door.kit.dropFileSpelling);
  r.bbsName = Trim(lines.at(1));
  r.sysopFirstName = Trim(lines.at(2));
  r.sysopLastName = Trim(lines.at(3));
  // The blank is added even when a name is empty.
  r.configSysopName = r.sysopFirstName + " " + r.sysopLastName;
}

void ApplyGtuserConfiguration(Door& door, const std::vector<std::string>& lines) {
  CallRecord& r = door.record;
  if (lines.size() > 4) {
    // The text is kept as written, even where comPort is raised to 1 below.
    r.comPortText = lines[4];
    r.comPort = IntValue(r.comPortText);
  }
  if (lines.size() > 5) r.nodeNumber = IntValue(lines[5]);
  // These floors also apply when the lines are absent, to whatever the record held before.
  if (r.comPort < 1) r.comPort = 1;
  if (r.nodeNumber < 1) r.nodeNumber = 1;
}

}  // namespace tamarack
