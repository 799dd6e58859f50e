// The door's confinement and its refusals.
#include "kit/core/confinement.h"

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tamarack/base/command_line.h"
#include "tamarack/base/door_log.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/timekeeping.h"

namespace tamarack {
namespace {

namespace fs = std::filesystem;

// The directory of a file the door found at `path` (its own directory for a bare name).
fs::path DirectoryOf(const Door& door, const fs::path& path) {
  return path.has_parent_path() ? path.parent_path() : door.io.system.WorkDir();
}

}  // namespace

void ConfineDoor(Door& door) {
  const CallRecord& r = door.record;
  const fs::path own = door.io.system.WorkDir();
  platform::ConfinementPaths paths;
  // The door's own files (TAMRAK.ERR among them), read and replaced through temporary names.
  paths.readable.push_back(own);
  paths.writable.push_back(own);
  if (!door.kit.configSpelling.empty()) {
    paths.readable.push_back(door.PathFor(door.kit.configSpelling));
  }
  // The drop file is written back through a temporary name beside it, where a link to it leads
  // (PCBoard's in place, with PCBOARD.SYS beside USERS.SYS); the node's other drop files are
  // read beside it.
  if (!r.dropFilePath.empty() && !door.kit.localRun) {
    const fs::path dropFile = door.PathFor(r.dropFilePath);
    paths.readable.push_back(DirectoryOf(door, dropFile));
    paths.writable.push_back(dropFile);
  }
  // PCBoard's caller log, appended to at a hang-up.
  if (!r.callerLogPath.empty()) paths.writable.push_back(door.PathFor(r.callerLogPath));
  // The door log: the file when it is there, else its directory (it is made at the first line).
  paths.writable.push_back(DoorLogPath(door));
  for (const std::string& line : door.io.system.Confine(paths)) Log(door, line);
}

void RefuseCall(Door& door, std::string_view reason) {
  // The door log's place is beside the configuration the command line names.
  door.kit.configSpelling = ParseCommandLine(door.io.system.Arguments()).configSpelling;
  door.io.screen.Bell();
  door.io.screen.ClearArea();
  door.io.screen.NewLine();
  door.io.screen.Print(reason.substr(0, 80 * 3));
  door.io.screen.NewLine();
  if (fs::exists(DoorLogPath(door))) {
    Log(door, reason);
  } else {
    const std::string line = DoorLogLine(door.record, door.io.clock.Now(), reason);
    door.io.system.SystemLog(line.substr(line.find(' ', 11) + 1));
  }
  const std::string name = door.record.doorName.empty() ? "Tamarack" : door.record.doorName;
  door.io.system.SysopNotice(name + ": " + std::string(reason) + "\n");
  // Read on the local screen, when there is one to read it on.
  if (door.io.system.ShellAvailable()) WaitSeconds(door, 3);
  throw DoorEnd{1};
}

void PrintSandboxState(std::ostream& out, const platform::SandboxSettings& sandbox) {
  if (!sandbox.enabled) {
    out << "Sandbox: off (this door turns it off); " << platform::SandboxSupportText() << ".\n";
    return;
  }
  out << "Sandbox: on once start-up is over. The door reads its directory, configuration\n"
      << "and drop file, writes its own files, the drop file and its logs, opens no socket\n"
      << "and starts ";
  if (sandbox.programs.empty()) {
    out << "no program but the sysop's shell";
  } else {
    out << "only the sysop's shell and";
    for (const fs::path& p : sandbox.programs) out << " " << p.string();
  }
  out << " (Landlock and seccomp:\n" << platform::SandboxSupportText() << ").\n";
  for (const fs::path& p : sandbox.readable) out << "  also reads  " << p.string() << "\n";
  for (const fs::path& p : sandbox.writable) out << "  also writes " << p.string() << "\n";
  out << "Started as root, it runs a call only as the user TAMARACK_USER names.\n";
}

}  // namespace tamarack
