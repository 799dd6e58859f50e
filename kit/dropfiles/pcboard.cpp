// PCBoard's readers and writers: which file each step opens, in which order, and what ends the
// door. The bytes of each record are handled in pcboard_records.cpp.
#include "kit/dropfiles/pcboard.h"

#include "kit/dropfiles/common.h"
#include "kit/dropfiles/pcboard_io.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

constexpr std::size_t kPcboardDatLines = 119;

constexpr Int kPcboardSysType = ToInt(DropFileType::kPcboardSys);
constexpr Int kUsersSysType = ToInt(DropFileType::kUsersSys);

// Record 1 of a fixed-record file, which must be there whole.
std::string FirstRecord(Door& door, const std::string& dosPath, std::size_t length) {
  std::string rec = ReadHeadOrFail(door.PathFor(dosPath), length);
  if (rec.size() < length) {
    throw RunTimeFailure(err::kInputPastEnd, dosPath + ": shorter than one record");
  }
  return rec;
}

// PCBOARD.SYS read for `type`; an empty connect speed ends the door at once, silently.
void SetFromPcboardSysOrEnd(Door& door, const std::string& rec, int type) {
  // The raw record is kept because the writers place changed fields into it, so bytes that no
  // field covers go back as they were read.
  door.kit.pcboard.pcboardSys = rec;
  SetFromPcboardSys(door.record, rec, type);
  if (door.record.connectRate.empty()) throw DoorEnd{0};
}

// Needs usersFilePath from ReadPcboardDat and userRecord from SetFromPcboardSys, so both must have
// run. A userRecord below 1 or past the last whole record fails with kBadRecordNumber.
void SetFromUsersFileRecord(Door& door, int type) {
  CallRecord& r = door.record;
  SetFromUsersFile(
      r, ReadRecordOrFail(door.PathFor(r.usersFilePath), kUsersFileLength, r.userRecord), type);
}

void WriteCallerLog(Door& door) {
  const std::string date = DateText(door);  // MM-DD-YYYY
  // The log wants a two-digit year: "12-31-1999" gives "12-31-" plus "99", so "12-31-99".
  const std::string entry = CallerLogEntry(door.record, date.substr(0, 6) + date.substr(8, 2),
                                           TimeText(door).substr(0, 5));
  WriteAfterLastRecordOrFail(door.PathFor(CallerLogName(door.record)), kCallerLogLineLength, entry);
}

}  // namespace

// The files form a chain: PCBOARD.SYS gives the caller's record number, PCBOARD.DAT gives the path
// of the users file, and only then can the caller's record be read.
void ReadPcboardSys(Door& door, LocationScope& scope) {
  scope.Pass(loc::kReadPcboardSys);
  CallRecord& r = door.record;
  r.dropFileType = kPcboardSysType;
  CheckDropFile(door, r.dropFilePath, loc::kReadPcboardSys);
  SetFromPcboardSysOrEnd(door, FirstRecord(door, r.dropFilePath, kPcboardSysLength),
                         kPcboardSysType);
  ReadPcboardDat(door);
  scope.Pass(loc::kReadPcboardSysUsers);
  SetFromUsersFileRecord(door, kPcboardSysType);
}

// USERS.SYS itself is read last, after the same chain as for type 1. For type 2 the field tables
// take from the users file only what USERS.SYS does not set, so neither read overwrites the other.
void ReadUsersSys(Door& door, LocationScope& scope) {
  scope.Pass(loc::kReadUsersSysPcboard);
  CallRecord& r = door.record;
  r.dropFileType = kUsersSysType;
  const std::string pcboardSys = ReadHeadOrFail(
      door.PathFor(BesideUsersSys(r.dropFilePath, "PCBOARD.SYS")), kPcboardSysLength);
  // A short PCBOARD.SYS is reported to the caller here and ends the door with code 0, while
  // ReadPcboardSys raises a failure for it. A file that cannot be opened still fails inside
  // ReadHeadOrFail.
  if (pcboardSys.size() < kPcboardSysLength) {
    door.io.screen.Bell();
    door.io.screen.Print("Error reading PCBOARD.SYS");
    door.io.screen.NewLine();
    WaitSecondsOrKey(door, 4);
    throw DoorEnd{0};
  }
  SetFromPcboardSysOrEnd(door, pcboardSys, kUsersSysType);
  ReadPcboardDat(door);
  scope.Pass(loc::kReadUsersSysUsers);
  SetFromUsersFileRecord(door, kUsersSysType);
  scope.Pass(loc::kReadUsersSys);
  door.kit.pcboard.usersSys = FirstRecord(door, r.dropFilePath, kUsersSysLength);
  SetFromUsersSys(r, door.kit.pcboard.usersSys);
}

// dropFileType and dropFilePath must be set before the call, as they decide where PCBOARD.DAT is
// looked for when PCBDAT is unset or empty.
void ReadPcboardDat(Door& door) {
  LocationScope scope(door.kit.location, loc::kReadPcboardDat);
  CallRecord& r = door.record;
  r.pcbDatPath = door.io.system.GetEnv("PCBDAT").value_or("");
  if (r.pcbDatPath.empty()) {
    if (r.dropFileType == kUsersSysType) {
      r.pcbDatPath = BesideUsersSys(r.dropFilePath, "PCBOARD.DAT");
    } else {
      const std::string path = Trim(r.dropFilePath);
      // Swaps the three-letter extension: "PCBOARD.SYS" keeps "PCBOARD." and gains "DAT". The path
      // is trimmed first because a trailing blank would shift the cut.
      r.pcbDatPath = path.substr(0, path.size() > 3 ? path.size() - 3 : 0) + "DAT";
    }
  }
  const std::vector<std::string> lines = ReadLinesOrFail(door.PathFor(r.pcbDatPath));
  if (lines.size() < kPcboardDatLines) {
    throw RunTimeFailure(err::kInputPastEnd, r.pcbDatPath + ": fewer than 119 lines");
  }
  r.usersFilePath = lines[29 - 1];
  r.callerLogPath = lines[30 - 1];
  // Only the exact text "-1" turns locking on; any other line gives 0.
  r.recordLocking = lines[90 - 1] == "-1" ? 1 : 0;
}

void WritePcboardSys(Door& door) {
  LocationScope scope(door.kit.location, loc::kWritePcboardSys);
  const CallRecord& r = door.record;
  const std::filesystem::path path = door.PathFor(r.dropFilePath);
  // A hang-up discards the record read at the start and writes a nearly blank one. The caller log
  // gets its entry only on this path.
  if (r.hangUpRequested == 1) {
    WriteInPlaceOrFail(path, 0, HangUpPcboardSys(r));
    WriteCallerLog(door);
    return;
  }
  WriteInPlaceOrFail(path, 0, PcboardSysToWrite(r, door.kit.pcboard.pcboardSys, kPcboardSysType));
}

void WriteUsersSys(Door& door, LocationScope& scope) {
  scope.Pass(loc::kWriteUsersSysPcboard);
  const CallRecord& r = door.record;
  const std::filesystem::path pcboardSys =
      door.PathFor(BesideUsersSys(r.dropFilePath, "PCBOARD.SYS"));
  if (r.hangUpRequested == 1) {
    WriteInPlaceOrFail(pcboardSys, 0, HangUpPcboardSys(r));
    // A local session leaves no log entry here, whereas WritePcboardSys logs a hang-up without
    // looking at localMode.
    if (r.localMode == 0) {
      scope.Pass(loc::kWriteUsersSysLog);
      WriteCallerLog(door);
    }
  } else {
    WriteInPlaceOrFail(pcboardSys, 0,
                       PcboardSysToWrite(r, door.kit.pcboard.pcboardSys, kUsersSysType));
  }
  // USERS.SYS is written on both paths and after PCBOARD.SYS, so a failure in the earlier write
  // leaves it untouched.
  scope.Pass(loc::kWriteUsersSys);
  const platform::ClockReading now = door.io.clock.Now();
  WriteInPlaceOrFail(door.PathFor(r.dropFilePath), 0,
                     UsersSysToWrite(r, door.kit.pcboard.usersSys, TimeText(door).substr(0, 5),
                                     PcboardDayNumber(now.year, now.month, now.day)));
}

}  // namespace tamarack
