// USERINFO.DAT reader and writer.
#include "kit/dropfiles/userinfo.h"

#include "kit/base/failure.h"
#include "kit/base/values.h"
#include "kit/dropfiles/common.h"

namespace tamarack {
namespace {

using R = CallRecord;

constexpr int kLines = 19;
constexpr int kLocus = 75;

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

}  // namespace

std::string DoorSysBesideUserinfo(std::string_view userinfoPath) {
  const std::size_t keep = userinfoPath.size() > 12 ? userinfoPath.size() - 12 : 0;
  return std::string(userinfoPath.substr(0, keep)) + "DOOR.SYS";
}

void ReadUserinfo(Door& door) {
  LocationScope scope(door.kit.location, kLocus);
  CallRecord& r = door.record;
  r.dropFileType = 8;
  CheckDropFile(door, r.dropFilePath, kLocus);
  const LineTable t = ReadLineTable(door, r.dropFilePath, kLines, true);

  ApplyLines(r, t, kRead);
  r.callStartTime = Trim(LeftOf(r.callStartText, 5));
  r.callStartMinute = CallMinuteOf(r.callStartTime);
}

void WriteUserinfo(Door& door) {
  LocationScope scope(door.kit.location, 9923);
  const CallRecord& r = door.record;
  std::vector<std::string> lines = LinesFor(r, kWrite);
  if (const std::string scan = Trim(r.lastScanDate); !scan.empty()) lines.push_back(scan);
  WriteDropFileLines(door, r.dropFilePath, lines);
}

}  // namespace tamarack
