// DOOR32.SYS reader.
#include "kit/dropfiles/door32_sys.h"

#include <algorithm>

#include "kit/dropfiles/common.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using R = CallRecord;

constexpr int kLines = 11;

constexpr TextReader kReader{DropFileType::kDoor32Sys, loc::kReadDoor32Sys};

// Lines 1, 2, 6, 7, 9, 10 and 11 are worked out in code.
constexpr LineIn kRead[] = {
    {3, In::kText, &R::baudText},        {4, In::kText, &R::boardName},
    {5, In::kNumber, &R::userRecord},    {7, In::kText, &R::userAlias},
    {8, In::kNumber, &R::securityLevel}, {10, In::kText, &R::graphicsMode},
};

bool IsDigits(std::string_view entry) {
  return !entry.empty() && entry.find_first_not_of("0123456789") == std::string_view::npos;
}

// Emulation: 0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 MaxGfx (2 to 4 fall back to ANSI), or the word
// ANSI or ASCII (Maximus-NG writes the words).
bool AnsiEmulation(std::string_view entry) {
  const std::string word = UpperAscii(entry);
  if (word == "ANSI") return true;
  if (!IsDigits(word)) return false;
  const double value = NumericValue(word);
  return value >= 1 && value <= 4;
}

// WWIV's BBSID is "WWIV" and its version; it writes the time left in seconds.
bool WrittenByWwiv(std::string_view bbsId) {
  const std::string id = UpperAscii(bbsId);
  return id == "WWIV" || id.starts_with("WWIV ");
}

}  // namespace

Door32Connection ParseDoor32Sys(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  const LineTable t = LineTableOf(bytes, kLines, true);
  ApplyLines(r, t, kRead);
  const Door32Connection connection{IntValue(t[1]), LongValue(t[2])};
  r.door32CommType = connection.commType;
  r.door32Handle = connection.handle;

  // Never "LOCAL": comm type 0 comes from Synchronet, WWIV and MBSE for callers on line too,
  // and no line marks a local call apart. A local test run is started with LOCAL instead.
  r.connectRate = t[3];
  // Serial: MBSE writes the port number as the handle.
  r.comPort = 0;
  if (connection.commType == 1 && connection.handle >= 1 && connection.handle <= 4) {
    r.comPort = static_cast<Int>(connection.handle);
  }
  r.userName = t[7].empty() ? t[6] : t[7];
  // The first and last names as the formats that hold them apart give them: the name's first
  // word (the whole of a one-word handle) and what follows it.
  const std::size_t blank = r.userName.find(' ');
  r.userFirstName = r.userName.substr(0, blank);
  r.userLastName = blank == std::string::npos ? Text() : TrimLeft(r.userName.substr(blank + 1));
  r.userIsSysop = r.userRecord == 1 ? 1 : 0;
  r.minutesLeft = WrittenByWwiv(r.boardName) ? RoundToInt(static_cast<double>(LongValue(t[9]) / 60))
                                             : IntValue(t[9]);
  r.ansiCapable = AnsiEmulation(t[10]) ? -1 : 0;
  r.ansiOn = r.ansiCapable;
  r.nodeNumber = std::max<Int>(IntValue(t[11]), 1);

  r.localDisplay = -1;
  SetCallStartFrom(r, at.time);
  r.timesOn = 1;
  r.lastCallDate = "01-01-80";
  return connection;
}

Door32Connection ReadDoor32Sys(Door& door) {
  return ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseDoor32Sys);
}

}  // namespace tamarack
