// DOOR.SYS reader and writer.
#include "kit/dropfiles/door_sys.h"

#include <array>

#include "kit/dropfiles/common.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

// The highest line number that the parser asks for. Changing it means changing kRead and the three
// write tables too, because a write table's entry has no line number and gets its place from its
// position alone.
constexpr int kLines = 52;

// Lines 3 to 52; lines 1, 2 and the port, the date of line 17, the ANSI test of line 20, the
// sysop test of line 26 and the call minute of line 44 are worked out in code.
constexpr LineIn kRead[] = {
    {3, In::kText, &R::parityText},
    {3, In::kNumber, &R::dataBits},
    {4, In::kNumber, &R::nodeNumber},
    {5, In::kText, &R::lockedRate},
    {6, In::kYes, &R::localDisplay},
    {7, In::kYes, &R::printerOn},
    {8, In::kYes, &R::pageBell},
    {9, In::kYes, &R::callerAlarm},
    {10, In::kText, &R::userName},
    {11, In::kText, &R::userCity},
    {12, In::kText, &R::homePhone},
    {13, In::kText, &R::dataPhone},
    {14, In::kText, &R::userPassword},
    {15, In::kNumber, &R::securityLevel},
    {16, In::kNumber, &R::timesOn},
    {18, In::kText, &R::secondsLeftText},
    {19, In::kNumber, &R::minutesLeft},
    {20, In::kText, &R::graphicsMode},
    {21, In::kNumber, &R::pageLength},
    {22, In::kText, &R::expertMode},
    {23, In::kText, &R::conferences},
    {24, In::kText, &R::currentConference},
    {25, In::kText, &R::expirationDate},
    {26, In::kNumber, &R::userRecord},
    {27, In::kText, &R::defaultProtocol},
    {28, In::kNumber, &R::uploads},
    {29, In::kNumber, &R::downloads},
    {30, In::kNumber, &R::todayDownloadK},
    {31, In::kNumber, &R::dailyDownloadLimitK},
    {32, In::kText, &R::birthDate},
    {33, In::kText, &R::mainPath},
    {34, In::kText, &R::genPath},
    {35, In::kText, &R::sysopName},
    {36, In::kText, &R::userAlias},
    {37, In::kText, &R::eventTime},
    {38, In::kYesOne, &R::errorCorrecting},
    {39, In::kText, &R::ansiSupportedText},
    {40, In::kText, &R::recordLockingText},
    {40, In::kYesOne, &R::recordLocking},
    {41, In::kNumber, &R::defaultColor},
    {42, In::kNumber, &R::timeCredits},
    {43, In::kText, &R::lastScanDate},
    {44, In::kText, &R::callStartTime},
    {45, In::kText, &R::lastCallTime},
    {46, In::kNumber, &R::dailyFileLimit},
    {47, In::kNumber, &R::todayFiles},
    {48, In::kNumber, &R::uploadK},
    {49, In::kNumber, &R::downloadK},
    {50, In::kText, &R::userComment},
    {51, In::kNumber, &R::doorsOpened},
    {52, In::kNumber, &R::messagesLeft},
};

// Lines 1 to 32.
constexpr LineOut kWriteFirst[] = {
    {Out::kText, &R::comPortText},
    {Out::kText, &R::baudText},
    {Out::kNumber, &R::dataBits},
    {Out::kNumber, &R::nodeNumber},
    {Out::kText, &R::lockedRate},
    {Out::kYes, &R::localDisplay},
    {Out::kYes, &R::printerOn},
    {Out::kYes, &R::pageBell},
    {Out::kYes, &R::callerAlarm},
    {Out::kText, &R::userName},
    {Out::kText, &R::userCity},
    {Out::kText, &R::homePhone},
    {Out::kText, &R::dataPhone},
    {Out::kText, &R::userPassword},
    {Out::kNumber, &R::securityLevel},
    {Out::kNumber, &R::timesOn},
    {Out::kText, &R::lastCallDate},
    {Out::kText, &R::secondsLeftText},
    {Out::kNumber, &R::minutesLeftNow},
    {Out::kText, &R::graphicsMode},
    {Out::kNumber, &R::pageLength},
    {Out::kText, &R::expertMode},
    {Out::kText, &R::conferences},
    {Out::kCustom, {}, [](const R& r) { return TrimLeft(r.currentConference); }},
    {Out::kText, &R::expirationDate},
    {Out::kNumber, &R::userRecord},
    {Out::kText, &R::defaultProtocol},
    {Out::kNumber, &R::uploads},
    {Out::kNumber, &R::downloads},
    {Out::kNumber, &R::todayDownloadK},
    {Out::kNumber, &R::dailyDownloadLimitK},
    {Out::kText, &R::birthDate},
};

// Lines 33 to 37: the file ends before the first of them that is empty.
constexpr std::array<Text R::*, 5> kWriteOptional{&R::mainPath, &R::genPath, &R::sysopName,
                                                  &R::userAlias, &R::eventTime};

// Lines 38 to 52.
constexpr LineOut kWriteLast[] = {
    {Out::kYesOne, &R::errorCorrecting}, {Out::kText, &R::ansiSupportedText},
    {Out::kText, &R::recordLockingText}, {Out::kNumber, &R::defaultColor},
    {Out::kNumber, &R::timeCredits},     {Out::kText, &R::lastScanDate},
    {Out::kText, &R::callStartTime},     {Out::kText, &R::lastCallTime},
    {Out::kNumber, &R::dailyFileLimit},  {Out::kNumber, &R::todayFiles},
    {Out::kNumber, &R::uploadK},         {Out::kNumber, &R::downloadK},
    {Out::kText, &R::userComment},       {Out::kNumber, &R::doorsOpened},
    {Out::kNumber, &R::messagesLeft},
};

// Ties the type code that later selects the writer to the location code used for this read.
constexpr TextReader kReader{DropFileType::kDoorSys, loc::kReadDoorSys};

// Line 1's port: "COM" and the port's digits, with or without the colon (some boards leave it
// out); 0, a local call, for COM0 and for anything else.
Int PortOf(std::string_view line) {
  std::string_view digits = line;
  if (!digits.starts_with("COM")) return 0;
  digits.remove_prefix(3);
  if (digits.ends_with(':')) digits.remove_suffix(1);
  if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return 0;
  return IntValue(digits);
}

}  // namespace

void ParseDoorSys(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  const LineTable t = LineTableOf(bytes, kLines, true);
  r.comPortText = t[1];
  r.baudText = t[2];
  r.connectRate = t[2];
  r.comPort = PortOf(r.comPortText);
  if (r.comPort == 0) r.connectRate = "LOCAL";

  ApplyLines(r, t, kRead);

  // MM/DD/YY (or MM/DD/YYYY) becomes MM-DD-YY.
  const std::string_view date = t[17];
  r.lastCallDate = std::string(LeftOf(date, 2)) + "-" + std::string(MidOf(date, 4, 2)) + "-" +
                   std::string(Right(date, 2));
  r.ansiOn = r.graphicsMode == "GR" ? -1 : 0;
  r.userIsSysop = r.userRecord == 1 ? 1 : 0;
  r.callStartMinute = MinuteOfTime(r.callStartTime);
  if (r.callStartTime.empty()) SetCallStartFrom(r, at.time);
}

std::string DoorSysBytes(const CallRecord& r) {
  std::vector<std::string> lines = LinesFor(r, kWriteFirst);
  bool complete = true;
  // With mainPath and genPath set but sysopName empty, two lines are added to the first 32 and the
  // file ends at 34, even if userAlias or eventTime has text.
  for (Text R::*field : kWriteOptional) {
    if ((r.*field).empty()) {
      complete = false;
      break;
    }
    lines.push_back(r.*field);
  }
  if (complete) {
    // Reached only with all five optional lines present: 32 + 5 + 15 makes the full 52.
    for (const std::string& line : LinesFor(r, kWriteLast)) lines.push_back(line);
  }
  return platform::JoinCrLf(lines);
}

void ReadDoorSys(Door& door) {
  ReadDoorSysAt(door, door.record.dropFilePath);
}

// Takes the path as an argument so that a DOOR.SYS other than the one in dropFilePath can be read
// by the same parser, type and location.
void ReadDoorSysAt(Door& door, std::string_view path) {
  ReadTextDropFile(door, path, kReader, ParseDoorSys);
}

void WriteDoorSys(Door& door) {
  WriteDoorSysAt(door, door.record.dropFilePath);
}

// Pairs the location code with DoorSysBytes, so the content comes wholly from the record and
// changes made to it during the session are what gets written.
void WriteDoorSysAt(Door& door, std::string_view path) {
  WriteTextDropFile(door, path, {loc::kWriteDoorSys, DoorSysBytes});
}

}  // namespace tamarack
