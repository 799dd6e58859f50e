// PCBoard's files: PCBOARD.SYS, USERS.SYS, PCBOARD.DAT, the users file and the caller log.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tamarack/base/door.h"
#include "tamarack/base/failure.h"

namespace tamarack {

// Type 1: PCBOARD.SYS, PCBOARD.DAT beside it (or at PCBDAT) and the caller's users-file record.
void ReadPcboardSys(Door& door, LocationScope& scope);
// Type 2: the PCBOARD.SYS beside USERS.SYS, PCBOARD.DAT, the users-file record and USERS.SYS.
void ReadUsersSys(Door& door, LocationScope& scope);
// Lines 29, 30 and 90 of PCBOARD.DAT into usersFilePath, callerLogPath and recordLocking.
void ReadPcboardDat(Door& door);
// Writes PCBOARD.SYS record 1 in place; on a hang-up exit a fresh record and the caller log.
void WritePcboardSys(Door& door);
// Writes the PCBOARD.SYS beside USERS.SYS (or the hang-up write) and USERS.SYS record 1.
void WriteUsersSys(Door& door, LocationScope& scope);

// The pieces below work on bytes only, without files; the routines above are built on them.

inline constexpr std::size_t kPcboardSysLength = 128;
inline constexpr std::size_t kUsersSysLength = 258;
inline constexpr std::size_t kUsersFileLength = 400;
inline constexpr std::size_t kCallerLogLineLength = 64;

// Fields of a 128-byte PCBOARD.SYS record for drop-file type 1 or 2.
void SetFromPcboardSys(CallRecord& r, std::string_view record, int type);
// Fields of a 400-byte users-file record for type 1 or 2.
void SetFromUsersFile(CallRecord& r, std::string_view record, int type);
// Fields of a 258-byte USERS.SYS record.
void SetFromUsersSys(CallRecord& r, std::string_view record);

// PCBOARD.SYS record 1 to write back: `asRead` with the written-back fields of the record
// placed in it (type 1 also the language extension).
std::string PcboardSysToWrite(const CallRecord& r, std::string_view asRead, int type);
// The hang-up exit's record: the four flags and the sysop flag, then blanks.
std::string HangUpPcboardSys(const CallRecord& r);
// USERS.SYS record 1 to write back. `timeHhMm` is the time of day as HH:MM; `dayNumber` goes
// to offset 132 on a hang-up exit.
std::string UsersSysToWrite(const CallRecord& r, std::string_view asRead, std::string_view timeHhMm,
                            int dayNumber);
// The caller log's log-off entry: four 64-byte lines. `dateMmDdYy` as MM-DD-YY.
std::string CallerLogEntry(const CallRecord& r, std::string_view dateMmDdYy,
                           std::string_view timeHhMm);
// The day number PCBoard keeps as a user's last date on (low 16 bits, as stored).
int PcboardDayNumber(int year, int month, int day);

// `usersSysPath` without its last 9 characters (the name USERS.SYS), followed by `name`.
std::string BesideUsersSys(std::string_view usersSysPath, std::string_view name);
// The caller log of a node: `callerLogPath`, followed by the node number when above 0.
std::string CallerLogName(const CallRecord& r);

}  // namespace tamarack
