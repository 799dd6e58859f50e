// DORINFOx.DEF reader and writer.
#include "kit/dropfiles/dorinfo.h"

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

// Counts the optional last line too; the write table holds only the first 12, and DorinfoBytes
// adds the 13th.
constexpr int kLines = 13;

// Lines 1 to 5 come before the port is worked out, lines 6 to 13 after it.
constexpr LineIn kReadFirst[] = {
    {1, In::kText, &R::boardName},        {2, In::kText, &R::dorinfoSysopFirst},
    {3, In::kText, &R::dorinfoSysopLast}, {4, In::kText, &R::comPortText},
    {5, In::kText, &R::baudLineText},
};
constexpr LineIn kReadLast[] = {
    {6, In::kText, &R::recordLockingText}, {7, In::kText, &R::userFirstName},
    {8, In::kText, &R::userLastName},      {9, In::kText, &R::userCity},
    {10, In::kText, &R::graphicsMode},     {11, In::kNumber, &R::securityLevel},
    {12, In::kNumber, &R::minutesLeft},    {13, In::kText, &R::trailingLineText},
};

// Lines 11 and 12 carry a sign position: a blank before a number of 0 or more.
std::string SignedNumber(long long value) {
  // For example 30 becomes " 30" and 0 becomes " 0", while -5 stays "-5" because the minus sign
  // fills the position.
  return value < 0 ? Decimal(value) : Decimal(value).insert(0, 1, ' ');
}

// The order of entries is the order of lines. The port line depends on localMode, so
// DeriveFirstNameAndLocalMode must have run for a local call to be written as COM0; otherwise the
// text that was read goes back.
constexpr LineOut kWrite[] = {
    {Out::kCustom, {}, [](const R& r) { return Trim(r.boardName); }},
    {Out::kText, &R::dorinfoSysopFirst},
    {Out::kText, &R::dorinfoSysopLast},
    {Out::kCustom, {}, [](const R& r) { return r.localMode == 1 ? Text("COM0") : r.comPortText; }},
    {Out::kText, &R::baudLineText},
    {Out::kText, &R::recordLockingText},
    {Out::kText, &R::userFirstName},
    {Out::kText, &R::userLastName},
    {Out::kText, &R::userCity},
    {Out::kText, &R::graphicsMode},
    {Out::kCustom, {}, [](const R& r) { return SignedNumber(r.securityLevel); }},
    {Out::kCustom, {}, [](const R& r) { return SignedNumber(r.minutesLeftNow); }},
};

// Names without a colon, matched exactly; the index plus one is the port number.
constexpr std::array<const char*, 4> kPorts{"COM1", "COM2", "COM3", "COM4"};

constexpr TextReader kReader{DropFileType::kDorinfo, loc::kReadDorinfo};

}  // namespace

void ParseDorinfo(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  const LineTable t = LineTableOf(bytes, kLines, true);
  ApplyLines(r, t, kReadFirst);
  // "2400 BAUD,N,8,1" gives a connectRate of "2400". Without a blank connectRate is not touched
  // here; the whole line stays in baudLineText for writing back.
  if (const auto blank = r.baudLineText.find(' '); blank != std::string::npos) {
    r.connectRate = r.baudLineText.substr(0, blank);
  }
  if (r.comPortText == "COM0") {
    r.comPort = 1;
    r.userIsSysop = 1;
    r.connectRate = "LOCAL";
  } else {
    // An unlisted port name falls back to port 1 and the call stays remote, whereas DOOR.SYS
    // treats such a name as local.
    r.comPort = 1;
    for (std::size_t i = 0; i < kPorts.size(); ++i) {
      if (r.comPortText == kPorts[i]) r.comPort = static_cast<Int>(i + 1);
    }
  }

  ApplyLines(r, t, kReadLast);
  // Needs both names from kReadLast. The blank is added even when the last name is empty.
  r.userName = r.userFirstName + " " + r.userLastName;
  r.ansiOn = TrimLeft(r.graphicsMode) == "0" ? 0 : -1;

  // The x of DORINFOx.DEF: the 8th of the path's last 12 characters.
  r.nodeNumber = IntValue(MidOf(Right(at.path, 12), 8, 1));
  // "DORINFO3.DEF" gives node 3, and "DORINFO0.DEF" gives 0, which is raised to 1 so that a node
  // number is never below 1.
  if (r.nodeNumber < 1) r.nodeNumber = 1;
  r.localDisplay = -1;
  // Copied only once connectRate is final, so a COM0 call has "LOCAL" in both fields.
  r.lockedRate = r.connectRate;
  SetCallStartFrom(r, at.time);
  r.timesOn = 1;
  r.lastCallDate = "01-01-80";
}

std::string DorinfoBytes(const CallRecord& r) {
  std::vector<std::string> lines = LinesFor(r, kWrite);
  // The last line is added only when it had text, so a file read with 12 lines is not given an
  // empty 13th.
  if (!r.trailingLineText.empty()) lines.push_back(r.trailingLineText);
  return platform::JoinCrLf(lines);
}

void ReadDorinfo(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseDorinfo);
}

void WriteDorinfo(Door& door) {
  WriteTextDropFile(door, door.record.dropFilePath, {loc::kWriteDorinfo, DorinfoBytes});
}

}  // namespace tamarack
