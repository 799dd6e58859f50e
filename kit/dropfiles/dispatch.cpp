// Drop-file dispatch: the reader chosen by the end of the drop file's path, the writer by its
// type code.
#include "kit/dropfiles/dispatch.h"

#include <string>
#include <string_view>
#include <vector>

#include "kit/base/values.h"
#include "kit/dropfiles/callinfo.h"
#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/config.h"
#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/dorinfo.h"
#include "kit/dropfiles/gtuser.h"
#include "kit/dropfiles/pcboard.h"
#include "kit/dropfiles/sfdoors.h"
#include "kit/dropfiles/tribbs.h"
#include "kit/dropfiles/userinfo.h"

namespace tamarack {
namespace {

using ConfigLines = std::vector<std::string>;

void ReadUserinfoPair(Door& door) {
  CallRecord& r = door.record;
  const std::string userinfoPath = r.dropFilePath;
  r.dropFilePath = DoorSysBesideUserinfo(userinfoPath);
  try {
    ReadDoorSys(door);
  } catch (...) {
    r.dropFilePath = userinfoPath;
    throw;
  }
  r.dropFilePath = userinfoPath;
  ReadUserinfo(door);
}

// The tests in order, made on the upper-cased path; the first that holds decides. `name` is
// compared with the path's last characters, or searched in its last 12 when `anywhere`.
struct DispatchRow {
  int location;
  std::string_view name;
  bool anywhere;
  void (*read)(Door&, LocationScope&, const ConfigLines&);
};

constexpr DispatchRow kDispatch[] = {
    {11, "PCBOARD.SYS", false,
     [](Door& d, LocationScope& s, const ConfigLines&) { ReadPcboardSys(d, s); }},
    {12, "USERS.SYS", false,
     [](Door& d, LocationScope& s, const ConfigLines&) { ReadUsersSys(d, s); }},
    {13, "DOOR.SYS", false, [](Door& d, LocationScope&, const ConfigLines&) { ReadDoorSys(d); }},
    {14, "CALLINFO.BBS", false,
     [](Door& d, LocationScope&, const ConfigLines&) { ReadCallinfo(d); }},
    {15, "CHAIN.TXT", false, [](Door& d, LocationScope&, const ConfigLines&) { ReadChainTxt(d); }},
    {16, "DORINFO", true, [](Door& d, LocationScope&, const ConfigLines&) { ReadDorinfo(d); }},
    {17, "SFDOORS.DAT", false, [](Door& d, LocationScope&, const ConfigLines&) { ReadSfdoors(d); }},
    {18, "USERINFO.DAT", false,
     [](Door& d, LocationScope&, const ConfigLines&) { ReadUserinfoPair(d); }},
    {19, "GTUSER.BBS", false,
     [](Door& d, LocationScope&, const ConfigLines& config) {
       ApplyGtuserConfiguration(d, config);
       ReadGtuser(d);
     }},
    {21, "TRIBBS.SYS", false, [](Door& d, LocationScope&, const ConfigLines&) { ReadTribbs(d); }},
};

bool Matches(const DispatchRow& row, std::string_view path) {
  return row.anywhere ? Right(path, 12).find(row.name) != std::string_view::npos
                      : Right(path, row.name.size()) == row.name;
}

void WriteUserinfoPair(Door& door) {
  CallRecord& r = door.record;
  if (r.hangUpRequested == 1) r.userinfoText16.assign(1, 'Y');
  if (r.writeUserinfoBack == 1) WriteUserinfo(door);
  const std::string userinfoPath = r.dropFilePath;
  r.dropFilePath = DoorSysBesideUserinfo(userinfoPath);
  try {
    WriteDoorSys(door);
  } catch (...) {
    r.dropFilePath = userinfoPath;
    throw;
  }
  r.dropFilePath = userinfoPath;
}

}  // namespace

DropFileDispatch ReadConfigurationAndDropFile(Door& door, LocationScope& scope) {
  scope.Pass(kConfigurationLocation);
  const ConfigLines config = ReadConfigurationLines(door, door.kit.configPath);
  ApplyConfiguration(door, config);
  const std::string path = door.record.dropFilePath;
  for (const DispatchRow& row : kDispatch) {
    scope.Pass(row.location);
    if (Matches(row, path)) {
      row.read(door, scope, config);
      // The remaining tests still pass by: the last one's code stays for the rest of start-up.
      scope.Pass(kDispatch[std::size(kDispatch) - 1].location);
      return DropFileDispatch::kRead;
    }
  }
  return DropFileDispatch::kUnrecognised;
}

DropFileWrite WriteDropFile(Door& door) {
  switch (door.record.dropFileType) {
    case 1:
      WritePcboardSys(door);
      return DropFileWrite::kWritten;
    case 2: {
      LocationScope scope(door.kit.location, 9924);
      WriteUsersSys(door, scope);
      return DropFileWrite::kWritten;
    }
    case 3:
      WriteDoorSys(door);
      return DropFileWrite::kWritten;
    case 4:
      WriteCallinfo(door);
      return DropFileWrite::kWritten;
    case 6:
      WriteDorinfo(door);
      return DropFileWrite::kWritten;
    case 7:
      WriteSfdoors(door);
      return DropFileWrite::kWritten;
    case 8:
      WriteUserinfoPair(door);
      return DropFileWrite::kWritten;
    case 10:
      WriteTribbs(door);
      return DropFileWrite::kWritten;
    case 5:  // CHAIN.TXT and GTUSER.BBS are not written back
    case 9:
      return DropFileWrite::kNone;
    default:
      return DropFileWrite::kUnknownType;
  }
}

void DeriveFirstNameAndLocalMode(Door& door) {
  CallRecord& r = door.record;
  if (r.userFirstName.empty()) {
    if (const auto blank = r.userName.find(' '); blank != std::string::npos) {
      r.userFirstName = r.userName.substr(0, blank);
    }
  }
  r.localMode = r.connectRate == "LOCAL" ? 1 : 0;
}

}  // namespace tamarack
