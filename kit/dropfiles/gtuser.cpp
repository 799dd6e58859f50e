// GTUSER.BBS reader.
#include "kit/dropfiles/gtuser.h"

#include <algorithm>
#include <array>

#include "kit/dropfiles/common.h"
#include "kit/dropfiles/config.h"
#include "platform/files.h"
#include "tamarack/base/failure.h"
#include "tamarack/base/locations.h"
#include "tamarack/base/timekeeping.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

// Security class of the line's first character.
Long SecurityClass(unsigned char c) {
  if (c >= '0' && c <= '9') return 110 - c;
  if (c >= 'A' && c <= 'Z') return 117 - c;
  if (c >= 'a' && c <= 'z') return 123 - c;
  return 63;
}

// Positions (1-based) of the nine separating blanks: each searched from one character after
// the previous one, except the seventh, searched from two after the sixth.
std::array<std::size_t, 10> BlankPositions(std::string_view line) {
  std::array<std::size_t, 10> p{};
  for (std::size_t k = 1; k <= 9; ++k) {
    const std::size_t from = k == 1 ? 1 : p[k - 1] + (k == 7 ? 2 : 1);
    const std::size_t at = from <= line.size() ? line.find(' ', from - 1) : std::string::npos;
    if (at == std::string::npos) {
      throw RunTimeFailure(err::kIllegalFunctionCall, "GTUSER.BBS: too few fields",
                           loc::kReadGtuser);
    }
    p[k] = at + 1;
  }
  return p;
}

constexpr TextReader kReader{DropFileType::kGtuser, loc::kReadGtuser};

}  // namespace

void ParseGtuser(CallRecord& r, std::string_view bytes, const ReadContext& at) {
  const std::vector<std::string> lines = platform::SplitTextLines(bytes);
  if (lines.empty()) {
    throw RunTimeFailure(err::kInputPastEnd, "GTUSER.BBS: empty file", loc::kReadGtuser);
  }
  const std::string line = Trim(lines.front());
  if (line.empty()) {
    throw RunTimeFailure(err::kIllegalFunctionCall, "GTUSER.BBS: empty line", loc::kReadGtuser);
  }
  const auto p = BlankPositions(line);
  auto field = [&](std::size_t k) { return Trim(MidOf(line, p[k - 1], p[k] - p[k - 1])); };

  r.securityLevel = SecurityClass(static_cast<unsigned char>(line.front()));
  r.userFirstName = field(2);
  r.userLastName = field(3);
  if (r.userLastName == ";") r.userLastName = " ";
  r.userName = r.userFirstName + " " + r.userLastName;
  if (line.find(" SY ") != std::string::npos) r.userIsSysop = 1;
  const std::string rates = field(5);
  if (const auto comma = rates.find(','); comma != std::string::npos) {
    r.lockedRate = TrimLeft(rates.substr(0, comma));
    r.connectRate = TrimRight(rates.substr(comma + 1));
  } else {
    r.connectRate = rates;
  }
  if (rates.find("LOCAL") != std::string::npos) r.connectRate = "LOCAL";
  if (field(6) == "ANSI") r.ansiOn = -1;
  r.lastCallDate = field(7);

  r.callStartTime = std::string(Right(line, 5));
  r.callStartMinute = MinuteOfTime(r.callStartTime);
  // Minutes since the call began; a call that began before midnight counts across it.
  int elapsed = at.minuteOfDay - r.callStartMinute;
  if (elapsed < 0) elapsed += 1440;
  // Rounded once, into the field: the limits may be fractional or beyond its range.
  const double allowed = std::min(NumericValue(field(8)), NumericValue(field(9)));
  r.minutesLeft = RoundToInt(allowed - elapsed);
  r.localDisplay = -1;
}

void ReadGtuser(Door& door) {
  ReadTextDropFile(door, door.record.dropFilePath, kReader, ParseGtuser);
}

void ReadGtuserConfigured(Door& door, const std::vector<std::string>& config) {
  ApplyGtuserConfiguration(door, config);
  ReadGtuser(door);
}

}  // namespace tamarack
