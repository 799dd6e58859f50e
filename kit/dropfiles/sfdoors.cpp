// SFDOORS.DAT reader and writer.
#include "kit/dropfiles/sfdoors.h"

#include "kit/dropfiles/common.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

constexpr int kLines = 33;

// Lines 5, 10, 15, 16, 21 and 33 have rules of their own.
constexpr LineIn kRead[] = {
    {1, In::kNumber, &R::userRecord},      {2, In::kText, &R::userName},
    {3, In::kText, &R::userPassword},      {4, In::kText, &R::userFirstName},
    {6, In::kNumber, &R::comPort},         {7, In::kNumber, &R::minutesLeft},
    {8, In::kNumber, &R::sfdoorsValue8},   {9, In::kText, &R::sfdoorsText9},
    {10, In::kText, &R::sfdoorsText10},    {11, In::kNumber, &R::securityLevel},
    {12, In::kNumber, &R::uploads},        {13, In::kNumber, &R::downloads},
    {14, In::kNumber, &R::minutesAllowed}, {15, In::kNumber, &R::logonSeconds},
    {17, In::kText, &R::sfdoorsText17},    {18, In::kText, &R::sfdoorsText18},
    {19, In::kText, &R::sfdoorsText19},    {20, In::kText, &R::sfdoorsText20},
    {22, In::kText, &R::sfdoorsText22},    {23, In::kText, &R::sfdoorsText23},
    {24, In::kNumber, &R::nodeNumber},     {25, In::kNumber, &R::sfdoorsValue25},
    {26, In::kNumber, &R::todayFiles},     {27, In::kNumber, &R::dailyDownloadLimitK},
    {28, In::kNumber, &R::todayDownloadK}, {29, In::kNumber, &R::uploadK},
    {30, In::kNumber, &R::downloadK},      {31, In::kText, &R::homePhone},
    {32, In::kText, &R::userCity},
};

constexpr LineOut kWrite[] = {
    {Out::kNumber, &R::userRecord},
    {Out::kText, &R::userName},
    {Out::kText, &R::userPassword},
    {Out::kText, &R::userFirstName},
    {Out::kCustom,
     {},
     [](const R& r) { return r.connectRate == "LOCAL" ? Text("0") : r.connectRate; }},
    {Out::kNumber, &R::comPort},
    {Out::kNumber, &R::minutesLeftNow},
    {Out::kNumber, &R::sfdoorsValue8},
    {Out::kText, &R::sfdoorsText9},
    {Out::kText, &R::sfdoorsText10},
    {Out::kNumber, &R::securityLevel},
    {Out::kNumber, &R::uploads},
    {Out::kNumber, &R::downloads},
    {Out::kNumber, &R::minutesAllowed},
    {Out::kNumber, &R::logonSeconds},
    {Out::kCustom, {}, [](const R& r) { return Decimal(r.sfdoorsValue16 / 60); }},
    {Out::kText, &R::sfdoorsText17},
    {Out::kText, &R::sfdoorsText18},
    {Out::kText, &R::sfdoorsText19},
    {Out::kText, &R::sfdoorsText20},
    {Out::kCustom, {}, [](const R& r) { return Text(r.errorCorrecting == 1 ? "TRUE" : "FALSE"); }},
    {Out::kText, &R::sfdoorsText22},
    {Out::kText, &R::sfdoorsText23},
    {Out::kNumber, &R::nodeNumber},
    {Out::kNumber, &R::sfdoorsValue25},
    {Out::kNumber, &R::todayFiles},
    {Out::kNumber, &R::dailyDownloadLimitK},
    {Out::kNumber, &R::todayDownloadK},
    {Out::kNumber, &R::uploadK},
    {Out::kNumber, &R::downloadK},
    {Out::kText, &R::homePhone},
    {Out::kText, &R::userCity},
};

// What the format lacks, from the time of reading. Set before the existence check as well, so
// that a failed read leaves the local display on for the error report.
void SetWhatTheFormatLacks(CallRecord& r, const ReadContext& at) {
  r.localDisplay = -1;
  // Takes the month and day with their dashes and the last two digits of the year: "03-17-1995"
  // becomes "03-17-95".
  r.lastCallDate = std::string(LeftOf(at.date, 6)) + std::string(Right(at.date, 2));  // MM-DD-YY
  // Sets the call start from the time of reading; ParseSfdoors later replaces callStartTime with
  // one worked out from the logon seconds.
  SetCallStartFrom(r, at.time);
  r.timesOn = 1;
}

// Hands the defaults to the shared reader as a hook, so that they can be set before any bytes are
// parsed.
constexpr TextReader kReader{DropFileType::kSfdoors, loc::kReadSfdoors, SetWhatTheFormatLacks};

}  // namespace

void ParseSfdoors(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  // Runs first because the steps below overwrite part of it. It is repeated here so that parsing
  // bytes directly, without the reader's hook, gives the same fields.
  SetWhatTheFormatLacks(r, at);
  const LineTable t = LineTableOf(bytes, kLines, true);
  ApplyLines(r, t, kRead);
  // The test is on the number, not the text, so "0" and "00" both become "LOCAL".
  r.connectRate = NumericValue(t[5]) == 0 ? Text("LOCAL") : t[5];
  // Letter case does not matter. Any other text leaves ansiCapable and ansiOn as they were; it
  // does not clear them.
  if (UpperAscii(r.sfdoorsText10) == "TRUE") {
    r.ansiCapable = -1;
    r.ansiOn = -1;
  }
  // H:M without leading zeros; callStartMinute keeps the time of day set above.
  r.callStartTime = Decimal(r.logonSeconds / 3600) + ":" + Decimal(r.logonSeconds % 3600 / 60);
  // Multiplied before rounding so that a fraction on the line survives: "2.5" is held as 150.
  r.sfdoorsValue16 = RoundToLong(NumericValue(t[16]) * 60);
  r.errorCorrecting = UpperAscii(t[21]) == "TRUE" ? 1 : 0;
  if (!t[33].empty()) r.trailingLineText = t[33];
}

std::string SfdoorsBytes(const CallRecord& r) {
  std::vector<std::string> lines = LinesFor(r, kWrite);
  // Added only when there is text, so a file without the optional line is written back with 32
  // lines and no empty one at the end.
  if (!r.trailingLineText.empty()) lines.push_back(r.trailingLineText);
  return platform::JoinCrLf(lines);
}

// The shared routine is given the path, and ParseSfdoors turns the bytes into fields.
void ReadSfdoors(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseSfdoors);
}

// Pairs the failure location with SfdoorsBytes, which builds the whole file from the call record.
void WriteSfdoors(Door& door) {
  WriteTextDropFile(door, door.record.dropFilePath, {loc::kWriteSfdoors, SfdoorsBytes});
}

}  // namespace tamarack
