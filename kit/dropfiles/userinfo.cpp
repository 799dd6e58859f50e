// USERINFO.DAT reader and writer.
#include "kit/dropfiles/userinfo.h"

#include "kit/dropfiles/common.h"
#include "kit/dropfiles/door_sys.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

constexpr int kLines = 19;

// Line 6's time is worked out in code.
constexpr LineIn kRead[] = {
    {1, In::kText, &R::userName},           {2, In::kText, &R::connectRate},
    {3, In::kText, &R::callinfoText27},     {4, In::kText, &R::ansiSupportedText},
    {5, In::kYesOne, &R::errorCorrecting},  {6, In::kText, &R::callStartText},
    {7, In::kText, &R::callinfoText10},     {8, In::kNumber, &R::minutesLeft},
    {9, In::kText, &R::userinfoText9},      {10, In::kNumber, &R::userinfoValue10},
    {11, In::kNumber, &R::userinfoValue11}, {12, In::kText, &R::userinfoText12},
    {13, In::kNumber, &R::userinfoValue13}, {14, In::kText, &R::callinfoText36},
    {15, In::kText, &R::userAlias},         {16, In::kText, &R::userinfoText16},
    {17, In::kNumber, &R::userinfoValue17}, {18, In::kNumber, &R::userinfoValue18},
    {19, In::kText, &R::lastScanDate},
};

// Lines 1 to 18; line 19 only when there is a scan date.
constexpr LineOut kWrite[] = {
    {Out::kText, &R::userName},          {Out::kText, &R::connectRate},
    {Out::kText, &R::callinfoText27},    {Out::kText, &R::ansiSupportedText},
    {Out::kYesOne, &R::errorCorrecting}, {Out::kText, &R::callStartText},
    {Out::kText, &R::callinfoText10},    {Out::kNumber, &R::minutesLeftNow},
    {Out::kText, &R::userinfoText9},     {Out::kNumber, &R::userinfoValue10},
    {Out::kNumber, &R::userinfoValue11}, {Out::kText, &R::userinfoText12},
    {Out::kNumber, &R::userinfoValue13}, {Out::kText, &R::callinfoText36},
    {Out::kText, &R::userAlias},         {Out::kText, &R::userinfoText16},
    {Out::kNumber, &R::userinfoValue17}, {Out::kNumber, &R::userinfoValue18},
};

// Needs no hook for defaults, as the parser does not use the time of reading.
constexpr TextReader kReader{DropFileType::kUserinfo, loc::kReadUserinfo};

}  // namespace

// "USERINFO.DAT" has 12 characters; cutting them leaves the directory with its separator. The
// ending is not compared, and a path of 12 characters or fewer gives plain "DOOR.SYS".
std::string DoorSysBesideUserinfo(std::string_view userinfoPath) {
  const std::size_t keep = userinfoPath.size() > 12 ? userinfoPath.size() - 12 : 0;
  return std::string(userinfoPath.substr(0, keep)) + "DOOR.SYS";
}

void ParseUserinfo(CallRecord& r, std::string_view bytes, const ReadContext&) {
  ApplyLines(r, LineTableOf(bytes, kLines, true), kRead);
  // "14:05:33" gives "14:05"; the trim removes a blank left by a shorter time. callStartText keeps
  // the whole line, so it can be written back unchanged.
  r.callStartTime = Trim(LeftOf(r.callStartText, 5));
  r.callStartMinute = MinuteOfTime(r.callStartTime);
}

std::string UserinfoBytes(const CallRecord& r) {
  std::vector<std::string> lines = LinesFor(r, kWrite);
  if (const std::string scan = Trim(r.lastScanDate); !scan.empty()) lines.push_back(scan);
  return platform::JoinCrLf(lines);
}

void ReadUserinfo(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseUserinfo);
}

// Rewrites USERINFO.DAT alone; WriteUserinfoAndDoorSys decides whether it is called for the pair.
void WriteUserinfo(Door& door) {
  WriteTextDropFile(door, door.record.dropFilePath, {loc::kWriteUserinfo, UserinfoBytes});
}

// The order matters: fields that both files fill end up with the value from USERINFO.DAT, since it
// is read last.
void ReadUserinfoAndDoorSys(Door& door) {
  ReadDoorSysAt(door, DoorSysBesideUserinfo(door.record.dropFilePath));
  ReadUserinfo(door);
}

void WriteUserinfoAndDoorSys(Door& door) {
  CallRecord& r = door.record;
  if (r.hangUpRequested == 1) r.userinfoText16.assign(1, 'Y');
  // Only the value 1 lets USERINFO.DAT be rewritten; the DOOR.SYS write that follows does not
  // depend on this setting.
  if (r.writeUserinfoBack == 1) WriteUserinfo(door);
  WriteDoorSysAt(door, DoorSysBesideUserinfo(r.dropFilePath));
}

}  // namespace tamarack
