// TRIBBS.SYS reader and writer.
#include "kit/dropfiles/tribbs.h"

#include "kit/dropfiles/common.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

// The highest line number looked up in ParseTribbs and the number of entries in kWrite.
constexpr int kLines = 18;

// Lines as they stand; the trimmed ones (5, 6, 16, 18), the name's first word and the rates
// of lines 13 and 14 are worked out in code.
constexpr LineIn kRead[] = {
    {1, In::kNumber, &R::userRecord},  {2, In::kText, &R::userName},
    {3, In::kText, &R::userPassword},  {4, In::kNumber, &R::securityLevel},
    {7, In::kNumber, &R::minutesLeft}, {8, In::kText, &R::homePhone},
    {9, In::kText, &R::userCity},      {10, In::kText, &R::birthDate},
    {11, In::kNumber, &R::nodeNumber}, {12, In::kNumber, &R::comPort},
    {15, In::kText, &R::tribbsText15}, {17, In::kText, &R::boardName},
};

constexpr LineOut kWrite[] = {
    {Out::kNumber, &R::userRecord},
    {Out::kText, &R::userName},
    {Out::kText, &R::userPassword},
    {Out::kNumber, &R::securityLevel},
    {Out::kText, &R::expertMode},
    {Out::kYes, &R::ansiCapable},
    {Out::kNumber, &R::minutesLeftNow},
    {Out::kText, &R::homePhone},
    {Out::kText, &R::userCity},
    {Out::kText, &R::birthDate},
    {Out::kNumber, &R::nodeNumber},
    {Out::kNumber, &R::comPort},
    {Out::kCustom,
     {},
     [](const R& r) { return r.connectRate == "LOCAL" ? Text("0") : r.connectRate; }},
    {Out::kCustom,
     {},
     [](const R& r) { return r.lockedRate == "LOCAL" ? Text("0") : r.lockedRate; }},
    {Out::kText, &R::tribbsText15},
    {Out::kYes, &R::errorCorrecting},
    {Out::kText, &R::boardName},
    {Out::kText, &R::configSysopName},
};

// Has no hook for defaults; ParseTribbs sets them itself after the lines.
constexpr TextReader kReader{DropFileType::kTribbs, loc::kReadTribbs};

}  // namespace

void ParseTribbs(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  // The last argument is false, where SFDOORS.DAT and USERINFO.DAT pass true: lines keep their
  // outer blanks here, so the code below trims the ones that need it.
  const LineTable t = LineTableOf(bytes, kLines, false);
  ApplyLines(r, t, kRead);
  r.userIsSysop = r.userRecord == 1 ? 1 : 0;
  // "ANN LEE" gives "ANN". A name without a blank leaves userFirstName as it was.
  if (const auto blank = r.userName.find(' '); blank != std::string::npos) {
    r.userFirstName = r.userName.substr(0, blank);
  }
  r.expertMode = Trim(t[5]);
  r.ansiCapable = YesFlag(Trim(t[6]));
  // Line 14 after line 13, so that a locked rate of "0" copies a connect rate made "LOCAL".
  r.connectRate = t[13] == "0" ? Text("LOCAL") : t[13];
  r.lockedRate = t[14] == "0" ? r.connectRate : t[14];
  r.errorCorrecting = YesFlag(Trim(t[16]));
  r.configSysopName = Trim(t[18]);

  // No line of the format carries these four things, so they get fixed values, except the call
  // start, which is the time of reading.
  r.localDisplay = -1;
  SetCallStartFrom(r, at.time);
  r.timesOn = 1;
  r.lastCallDate = "01-01-80";
}

// Always 18 lines, as kWrite has an entry for each and nothing is added after them.
std::string TribbsBytes(const CallRecord& r) {
  return platform::JoinCrLf(LinesFor(r, kWrite));
}

// ParseTribbs does all the field work; the shared routine is handed the path and kReader.
void ReadTribbs(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseTribbs);
}

void WriteTribbs(Door& door) {
  WriteTextDropFile(door, door.record.dropFilePath, {loc::kWriteTribbs, TribbsBytes});
}

}  // namespace tamarack
