// One run of a text drop-file reader (or of the configuration file and the dispatch) on any
// bytes, followed by its writer and a second read of what it wrote. Shared by the libFuzzer
// target and the bounded mutation test; needs no test framework.
#pragma once

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

#include "kit/dropfiles/callinfo.h"
#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/door32_sys.h"
#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/dorinfo.h"
#include "kit/dropfiles/gtuser.h"
#include "kit/dropfiles/sfdoors.h"
#include "kit/dropfiles/tribbs.h"
#include "kit/dropfiles/userinfo.h"
#include "platform/files.h"
#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tamarack/platform/screen/screen_view.h"
#include "tests/support/fake_services.h"

namespace tamarack::fuzzing {

struct TextTarget {
  const char* name;  // the file the bytes are written to
  void (*read)(Door&);
  void (*write)(Door&);  // nullptr: not written back
};

inline void ReadUserinfoAfterDoorSys(Door& door) {
  door.record.dropFilePath = "DOOR.SYS";
  ReadDoorSys(door);
  door.record.dropFilePath = "USERINFO.DAT";
  ReadUserinfo(door);
}

// The configuration file names the drop file; every text drop file in the directory holds the
// same bytes, so whichever the first line names is found.
inline void ReadConfiguration(Door& door) {
  door.kit.configPath = "DOOR.CFG";
  LocationScope scope(door.kit.location, 9907);
  if (ReadConfigurationAndDropFile(door, scope) == DropFileDispatch::kRead) {
    DeriveFirstNameAndLocalMode(door);
  }
}

inline void WriteBack(Door& door) {
  WriteDropFile(door);
}

inline void ReadDoor32SysOnly(Door& door) {
  ReadDoor32Sys(door);
}

inline constexpr std::array<TextTarget, 11> kTextTargets{{
    {"DOOR.SYS", ReadDoorSys, WriteDoorSys},
    {"CALLINFO.BBS", ReadCallinfo, WriteCallinfo},
    {"CHAIN.TXT", ReadChainTxt, nullptr},
    {"DORINFO1.DEF", ReadDorinfo, WriteDorinfo},
    {"SFDOORS.DAT", ReadSfdoors, WriteSfdoors},
    {"USERINFO.DAT", ReadUserinfoAfterDoorSys, WriteUserinfo},
    {"GTUSER.BBS", ReadGtuser, nullptr},
    {"TRIBBS.SYS", ReadTribbs, WriteTribbs},
    {"DOOR.CFG", ReadConfiguration, WriteBack},
    {"GTUSER.CFG", ReadConfiguration, nullptr},  // the configuration of a GTUSER.BBS door
    {"DOOR32.SYS", ReadDoor32SysOnly, nullptr},
}};

inline constexpr std::array<const char*, 9> kTextFileNames{
    "DOOR.SYS",     "CALLINFO.BBS", "CHAIN.TXT",  "DORINFO1.DEF", "SFDOORS.DAT",
    "USERINFO.DAT", "GTUSER.BBS",   "TRIBBS.SYS", "DOOR32.SYS"};

using FuzzDoor = testing::FakeServices;

// Runs target `index` (taken modulo the number of targets) on `bytes` in the empty directory
// `dir`. The kit's own failures and endings are expected outcomes; anything else escapes.
// Returns true when the read succeeded.
inline bool RunTextTarget(std::size_t index, std::string_view bytes,
                          const std::filesystem::path& dir) {
  const TextTarget& target = kTextTargets[index % kTextTargets.size()];
  FuzzDoor f;
  f.system.workDir = dir;
  f.system.env["PCBDIR"] = "";
  if (target.read == ReadConfiguration && target.write == nullptr) {
    // Lines 5 and 6 onwards are the bytes; the GTUSER.BBS they go with is a sound one.
    platform::WriteFileBytes(dir / "DOOR.CFG",
                             "GTUSER.BBS\r\nBBS\r\nA\r\nB\r\n" + std::string(bytes));
    platform::WriteFileBytes(dir / "GTUSER.BBS",
                             "B JOE CALLER X 19200,2400 ANSI 01/14/94 60 45 11:35\r\n");
  } else if (target.read == ReadConfiguration) {
    platform::WriteFileBytes(dir / "DOOR.CFG", bytes);
    for (const char* name : kTextFileNames) platform::WriteFileBytes(dir / name, bytes);
  } else {
    platform::WriteFileBytes(dir / target.name, bytes);
    if (target.read == ReadUserinfoAfterDoorSys) platform::WriteFileBytes(dir / "DOOR.SYS", bytes);
  }
  f.door.record.dropFilePath = target.name;
  try {
    target.read(f.door);
  } catch (const RunTimeFailure&) {
    return false;
  } catch (const DoorEnd&) {
    return false;
  }
  // What the status computation would leave after a run in which no time passed.
  f.door.record.minutesLeftNow = std::max<Int>(f.door.record.minutesLeft, 0);
  if (target.write == nullptr) return true;
  try {
    target.write(f.door);
    if (target.read != ReadConfiguration) target.read(f.door);
  } catch (const RunTimeFailure&) {
  } catch (const DoorEnd&) {
  }
  return true;
}

}  // namespace tamarack::fuzzing
