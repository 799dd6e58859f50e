// CALLINFO.BBS reader and writer.
#include "kit/dropfiles/callinfo.h"

#include <algorithm>
#include <array>
#include <utility>

#include "kit/dropfiles/common.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

// LineTableOf cuts or pads the file to this many lines and puts an unused entry in front, so t[1]
// to t[36] exist however short the file is. kWrite holds one entry for each of these lines.
constexpr int kLines = 36;

// Line 2: the connect-rate code and the rate it stands for, in both directions.
constexpr std::array<std::pair<const char*, const char*>, 6> kRateCodes{{
    {"0", "2400"},
    {"1", "300"},
    {"2", "1200"},
    {"3", "9600"},
    {"4", "19200"},
    {"5", "LOCAL"},
}};

// Lines 1 to 30 with no rule of their own (line 2's code, line 11's time, line 18's date,
// line 28's local test and line 29's port are worked out in code).
constexpr LineIn kRead[] = {
    {1, In::kText, &R::userName},
    {3, In::kText, &R::userCity},
    {4, In::kNumber, &R::securityLevel},
    {5, In::kNumber, &R::minutesLeft},
    {6, In::kText, &R::graphicsMode},
    {7, In::kText, &R::userPassword},
    {8, In::kNumber, &R::userRecord},
    {9, In::kNumber, &R::minutesUsed},
    {10, In::kText, &R::callinfoText10},
    {11, In::kText, &R::callStartText},
    {12, In::kText, &R::conferences},
    {13, In::kNumber, &R::todayFiles},
    {14, In::kNumber, &R::dailyDownloadLimitK},
    {15, In::kNumber, &R::todayDownloadK},
    {16, In::kNumber, &R::callinfoValue16},
    {17, In::kText, &R::homePhone},
    {18, In::kText, &R::lastCallDateText},
    {19, In::kText, &R::expertMode},
    {20, In::kText, &R::defaultProtocol},
    {21, In::kText, &R::lastScanDate},
    {22, In::kNumber, &R::timesOn},
    {23, In::kNumber, &R::pageLength},
    {24, In::kText, &R::callinfoText24},
    {25, In::kNumber, &R::uploads},
    {26, In::kNumber, &R::downloads},
    {27, In::kText, &R::callinfoText27},
    {28, In::kText, &R::callinfoText28},
    {29, In::kText, &R::comPortText},
    {30, In::kText, &R::birthDate},
};

// Lines 31 to 36 each count only when they hold something (line 35 is the node number).
constexpr LineIn kReadOptional[] = {
    {31, In::kText, &R::lockedRate},          {32, In::kText, &R::callinfoText32},
    {33, In::kText, &R::errorCorrectionText}, {34, In::kText, &R::callinfoText34},
    {36, In::kText, &R::callinfoText36},
};

// The reverse of the lookup in ParseCallinfo: "9600" goes out as "3" and "LOCAL" as "5". A rate
// outside the table is written as it stands, and ParseCallinfo likewise keeps a code it does not
// know, so such a value survives a read and a write.
std::string RateCodeLine(const R& r) {
  for (const auto& [code, rate] : kRateCodes) {
    if (r.connectRate == rate) return code;
  }
  return r.connectRate;
}

// An entry's position is its line number, since LinesFor emits the entries in order; adding or
// dropping one shifts every line after it. Time left comes from minutesLeftNow, whereas reading
// fills minutesLeft. An empty optional field still takes up its line.
constexpr LineOut kWrite[] = {
    {Out::kText, &R::userName},
    {Out::kCustom, {}, RateCodeLine},
    {Out::kText, &R::userCity},
    {Out::kNumber, &R::securityLevel},
    {Out::kNumber, &R::minutesLeftNow},
    {Out::kText, &R::graphicsMode},
    {Out::kText, &R::userPassword},
    {Out::kNumber, &R::userRecord},
    {Out::kNumber, &R::minutesUsed},
    {Out::kText, &R::callinfoText10},
    {Out::kText, &R::callStartText},
    {Out::kText, &R::conferences},
    {Out::kNumber, &R::todayFiles},
    {Out::kNumber, &R::dailyDownloadLimitK},
    {Out::kNumber, &R::todayDownloadK},
    {Out::kNumber, &R::callinfoValue16},
    {Out::kText, &R::homePhone},
    {Out::kText, &R::lastCallDateText},
    {Out::kText, &R::expertMode},
    {Out::kText, &R::defaultProtocol},
    {Out::kText, &R::lastScanDate},
    {Out::kNumber, &R::timesOn},
    {Out::kNumber, &R::pageLength},
    {Out::kText, &R::callinfoText24},
    {Out::kNumber, &R::uploads},
    {Out::kNumber, &R::downloads},
    {Out::kText, &R::callinfoText27},
    {Out::kText, &R::callinfoText28},
    {Out::kText, &R::comPortText},
    {Out::kText, &R::birthDate},
    {Out::kText, &R::lockedRate},
    {Out::kText, &R::callinfoText32},
    {Out::kText, &R::errorCorrectionText},
    {Out::kText, &R::callinfoText34},
    {Out::kNumber, &R::nodeNumber},
    {Out::kText, &R::callinfoText36},
};

// With no beforeCheck hook, the type is all that the preamble sets in the record when the file is
// missing.
constexpr TextReader kReader{DropFileType::kCallinfo, loc::kReadCallinfo};

}  // namespace

void ParseCallinfo(CallRecord& r, std::string_view bytes, const ReadContext&) {
  const LineTable t = LineTableOf(bytes, kLines, true);
  // This goes first because the derived fields below are worked out from the raw text fields it
  // fills.
  ApplyLines(r, t, kRead);
  r.connectRate = t[2];
  for (const auto& [code, rate] : kRateCodes) {
    if (t[2] == code) r.connectRate = rate;
  }
  // The comparison is exact, so "Color" leaves ANSI off.
  r.ansiOn = r.graphicsMode == "COLOR" ? -1 : 0;
  r.userIsSysop = r.userRecord == 1 ? 1 : 0;
  // Keeps the hours and minutes: "19:05:33" gives "19:05". Trim drops the blank that the cut takes
  // in after a one-digit hour, as in "9:05 ".
  r.callStartTime = Trim(LeftOf(r.callStartText, 5));
  r.callStartMinute = MinuteOfTime(r.callStartTime);
  // "01/31/95" becomes "01-31-95" in this copy only; lastCallDateText keeps the slashes for
  // writing back.
  r.lastCallDate = std::string(LeftOf(r.lastCallDateText, 8));
  for (char& c : r.lastCallDate) {
    if (c == '/') c = '-';
  }
  if (UpperAscii(r.callinfoText28) == "LOCAL") r.connectRate = "LOCAL";
  // With or without the colon; anything else is a local call.
  r.comPort = 0;
  // Only COM1 to COM4 in capitals match: "COM2:" gives 2, while "COM5" or "com1" leaves 0.
  for (Int port = 1; port <= 4; ++port) {
    const std::string name = "COM" + Decimal(port);
    if (r.comPortText == name || r.comPortText == name + ":") r.comPort = port;
  }
  if (r.comPort == 0) r.connectRate = "LOCAL";

  r.nodeNumber = 1;
  for (const LineIn& rule : kReadOptional) {
    // ApplyLines would store an empty entry over the field, so blank lines are skipped and the
    // field keeps what it held. The span passes just this one rule.
    if (!t[static_cast<std::size_t>(rule.line)].empty()) ApplyLines(r, t, std::span(&rule, 1));
  }
  if (r.errorCorrectionText.find("MNP") != std::string::npos) r.errorCorrecting = -1;
  // A node of 0 or below becomes 1, the same value an empty line leaves.
  if (!t[35].empty()) r.nodeNumber = std::max<Int>(IntValue(t[35]), 1);
  r.localDisplay = -1;
}

std::string CallinfoBytes(const CallRecord& r) {
  return platform::JoinCrLf(LinesFor(r, kWrite));
}

void ReadCallinfo(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseCallinfo);
}

void WriteCallinfo(Door& door) {
  WriteTextDropFile(door, door.record.dropFilePath, {loc::kWriteCallinfo, CallinfoBytes});
}

}  // namespace tamarack
