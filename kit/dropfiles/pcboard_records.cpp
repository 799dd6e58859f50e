// PCBoard's fixed records in bytes: which call-record field each offset fills and what is put
// back. Integers are little-endian; any byte value in any field is read without harm.
#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>

#include "kit/dropfiles/byte_order.h"
#include "kit/dropfiles/pcboard.h"
#include "tamarack/base/drop_file_type.h"
#include "tamarack/base/values.h"

namespace tamarack {
namespace {

using bytes::GetI16;
using bytes::GetI32;
using bytes::GetU8;
using bytes::PutI16;
using bytes::PutI32;
using bytes::PutU8;

// Which drop-file types a field is read for.
enum Types : int { kType1 = 1, kType2 = 2, kBoth = 3 };
// `type` is a drop-file type number, not a mask: kUsersSys selects the kType2 bit and every other
// type the kType1 bit. A kBoth field (3) therefore passes for either, as 3 & 2 and 3 & 1 are both
// non-zero.
bool ReadFor(int types, int type) {
  return (types & (type == ToInt(DropFileType::kUsersSys) ? kType2 : kType1)) != 0;
}

// How Shaped turns a field's raw bytes into the member's text; kAsIs keeps the padding, so such a
// text has the field's full width.
enum class Form { kAsIs, kTrim, kTrimUpper, kZeroTerminated };

// Offsets count from 0. A row must lie inside the record's fixed length, since substr throws for
// an offset past the end and silently shortens a width that runs over it.
struct TextField {
  std::size_t offset;
  std::size_t width;
  Text CallRecord::*member;
  Form form;
  int types;
};
struct IntField {  // 2-byte integer into an int field
  std::size_t offset;
  Int CallRecord::*member;
  int types;
};
// Kept apart from IntField because a pointer to a Long member is a different type from a pointer
// to an Int member; the bytes in the record are the same two.
struct LongFromIntField {  // 2-byte integer into a long field
  std::size_t offset;
  Long CallRecord::*member;
  int types;
};

// PCBOARD.SYS record 1.
constexpr std::array<Int CallRecord::*, 4> kPcbFlags{&CallRecord::localDisplay,
                                                     &CallRecord::printerOn, &CallRecord::pageBell,
                                                     &CallRecord::callerAlarm};
// Offsets shared by the reader and PcboardSysToWrite are named so that both sides move together.
// The member may still differ: kPcbMinutesLeft is read into minutesLeft and written from
// minutesLeftNow.
constexpr std::size_t kPcbSysopFlag = 8, kPcbErrorCorrecting = 9, kPcbGraphics = 11,
                      kPcbNodeChat = 12, kPcbUserRecord = 23, kPcbMinutesUsed = 54,
                      kPcbDownloadK = 63, kPcbConference = 65, kPcbLanguage = 80,
                      kPcbMinutesLeft = 109, kPcbNode = 111, kPcbComPort = 125;
// The password and user name are kType1 because for kUsersSys they come from the USERS.SYS record
// through kUsTexts. languageExt is kType1 too, and PcboardSysToWrite leaves its bytes alone for
// kUsersSys to match.
constexpr std::array<TextField, 9> kPcbTexts{{
    {kPcbSysopFlag, 1, &CallRecord::sysopFlag, Form::kTrim, kBoth},
    {kPcbNodeChat, 1, &CallRecord::nodeChatStatus, Form::kAsIs, kBoth},
    {13, 5, &CallRecord::lockedRate, Form::kTrim, kBoth},
    {18, 5, &CallRecord::connectRate, Form::kTrimUpper, kBoth},
    {25, 15, &CallRecord::userFirstName, Form::kTrim, kBoth},
    {40, 12, &CallRecord::userPassword, Form::kTrim, kType1},
    {56, 5, &CallRecord::callStartTime, Form::kAsIs, kBoth},
    {kPcbLanguage, 4, &CallRecord::languageExt, Form::kAsIs, kType1},
    {84, 25, &CallRecord::userName, Form::kTrim, kType1},
}};
// For kUsersSys minutesUsed keeps the value the call record already had, while the other four are
// read for either kind.
constexpr std::array<IntField, 5> kPcbInts{{
    {kPcbUserRecord, &CallRecord::userRecord, kBoth},
    {52, &CallRecord::callStartMinute, kBoth},
    {kPcbMinutesUsed, &CallRecord::minutesUsed, kType1},
    {61, &CallRecord::minutesAllowed, kBoth},
    {kPcbMinutesLeft, &CallRecord::minutesLeft, kBoth},
}};

// The users file's record of the caller.
constexpr std::size_t kUsrLastDateOn = 87, kUsrSecurity = 107, kUsrPageLength = 110;
// With a USERS.SYS drop file only the two kBoth dates are taken from here; kUsTexts and
// SetFromUsersSys supply the other members.
constexpr std::array<TextField, 8> kUsrTexts{{
    {25, 24, &CallRecord::userCity, Form::kTrim, kType1},
    {61, 13, &CallRecord::dataPhone, Form::kTrim, kType1},
    {74, 13, &CallRecord::homePhone, Form::kTrim, kType1},
    {98, 1, &CallRecord::expertMode, Form::kAsIs, kType1},
    {99, 1, &CallRecord::defaultProtocol, Form::kAsIs, kType1},
    {101, 6, &CallRecord::lastScanDate, Form::kAsIs, kBoth},
    {123, 30, &CallRecord::userComment, Form::kAsIs, kType1},
    {185, 6, &CallRecord::expirationDate, Form::kAsIs, kBoth},
}};
constexpr std::array<IntField, 2> kUsrInts{{
    {108, &CallRecord::timesOn, kType1},
    {183, &CallRecord::elapsedMinutes, kType1},
}};
// Two-byte counters in the file, held in Long members.
constexpr std::array<LongFromIntField, 2> kUsrLongs{{
    {111, &CallRecord::uploads, kType1},
    {113, &CallRecord::downloads, kType1},
}};

// USERS.SYS record 1.
constexpr std::size_t kUsUpdated = 39, kUsDayNumber = 132, kUsLastTimeOn = 134, kUsExpert = 140,
                      kUsProtocol = 141, kUsSecurity = 145, kUsPageLength = 149, kUsUploads = 150,
                      kUsDownloads = 152, kUsElapsed = 220, kUsMessagesRead = 250,
                      kUsMessagesLeft = 254;
// The rows are all kType2 because SetFromUsersSys is the only user of this table and passes
// kUsersSys; a row marked kType1 would never be read.
constexpr std::array<TextField, 7> kUsTexts{{
    {40, 26, &CallRecord::userName, Form::kZeroTerminated, kType2},
    {66, 25, &CallRecord::userCity, Form::kZeroTerminated, kType2},
    {91, 13, &CallRecord::userPassword, Form::kZeroTerminated, kType2},
    {104, 14, &CallRecord::dataPhone, Form::kTrim, kType2},
    {118, 14, &CallRecord::homePhone, Form::kTrim, kType2},
    {kUsProtocol, 1, &CallRecord::defaultProtocol, Form::kAsIs, kType2},
    {158, 31, &CallRecord::userComment, Form::kZeroTerminated, kType2},
}};
constexpr std::array<IntField, 2> kUsInts{{
    {147, &CallRecord::timesOn, kType2},
    {kUsElapsed, &CallRecord::elapsedMinutes, kType2},
}};
// securityLevel takes two bytes here but one byte in the users file, so the two records cannot
// share a row.
constexpr std::array<LongFromIntField, 3> kUsLongs{{
    {kUsSecurity, &CallRecord::securityLevel, kType2},
    {kUsUploads, &CallRecord::uploads, kType2},
    {kUsDownloads, &CallRecord::downloads, kType2},
}};

// For kZeroTerminated the zeros become blanks before the trim, so zero padding goes the way of
// blank padding: "ANN" followed by zeros comes out as "ANN".
std::string Shaped(std::string_view raw, Form form) {
  switch (form) {
    case Form::kAsIs:
      return std::string(raw);
    case Form::kTrim:
      return Trim(raw);
    case Form::kTrimUpper:
      return UpperAscii(Trim(raw));
    case Form::kZeroTerminated: {
      std::string s(raw);
      std::replace(s.begin(), s.end(), '\0', ' ');
      return Trim(s);
    }
  }
  // Reached only by a Form value outside the enumerators; without it control would run off the end
  // of a function that must return a value.
  return std::string(raw);
}

template <std::size_t N>
void SetTexts(CallRecord& r, std::string_view rec, const std::array<TextField, N>& table,
              int type) {
  // A row that ReadFor refuses leaves its member untouched, so a value set earlier from another
  // record survives. `r.*f.member` groups as r.*(f.member).
  for (const TextField& f : table) {
    if (ReadFor(f.types, type)) r.*f.member = Shaped(rec.substr(f.offset, f.width), f.form);
  }
}
template <std::size_t N>
void SetInts(CallRecord& r, std::string_view rec, const std::array<IntField, N>& table, int type) {
  for (const IntField& f : table) {
    if (ReadFor(f.types, type)) r.*f.member = GetI16(rec, f.offset);
  }
}
template <std::size_t N>
void SetLongs(CallRecord& r, std::string_view rec, const std::array<LongFromIntField, N>& table,
              int type) {
  for (const LongFromIntField& f : table) {
    if (ReadFor(f.types, type)) r.*f.member = GetI16(rec, f.offset);
  }
}

// "-1" means yes.
Int Flag(std::string_view rec, std::size_t at) {
  // Both bytes must match, so " 0", "1 " and the blanks that Sized adds all give 0.
  return rec.substr(at, 2) == "-1" ? -1 : 0;
}

// A text cut or blank-padded to `width` at `at`.
void PutText(std::string& rec, std::size_t at, std::size_t width, std::string_view text) {
  // Nothing checks the range: `at` + `width` must not pass the end of `rec`. The callers meet this
  // by building `rec` at its full fixed length first.
  for (std::size_t i = 0; i < width; ++i) rec[at + i] = i < text.size() ? text[i] : ' ';
}

// A flag as written back: a sign position (blank when not negative), then the digits.
void PutFlag(std::string& rec, std::size_t at, Int value) {
  // Keeps the two-byte form that Flag reads: -1 gives "-1" and 0 gives " 0". A longer number is
  // cut by PutText, so 12 would be stored as " 1".
  std::string digits = Decimal(value);
  if (value >= 0) digits.insert(0, 1, ' ');
  PutText(rec, at, 2, digits);
}

// Flag i sits at byte 2 * i, so the four fill bytes 0 to 7, right up to the sysop flag at 8. The
// order of kPcbFlags is thus part of the file layout.
void PutFlags(std::string& rec, const CallRecord& r) {
  for (std::size_t i = 0; i < kPcbFlags.size(); ++i) PutFlag(rec, 2 * i, r.*kPcbFlags[i]);
}

// The clamp comes before the narrowing cast, so a value too large or too small stops at the
// nearest limit instead of wrapping round to another number.
Int SaturatedInt(long long v) {
  return static_cast<Int>(
      std::clamp<long long>(v, std::numeric_limits<Int>::min(), std::numeric_limits<Int>::max()));
}

// The result is one character whatever the input: "Yes" gives "Y" and an empty text gives a blank.
std::string FirstOrBlank(std::string_view text) {
  return text.empty() ? std::string(" ") : std::string(text.substr(0, 1));
}

// `asRead` made the record's length: missing bytes (a record never read) are blanks.
std::string Sized(std::string_view asRead, std::size_t length) {
  // The result has exactly `length` bytes, which lets the callers use fixed offsets without
  // checking each. Blanks are not zeros to the integer fields: two of them read as 0x2020, which
  // is 8224.
  std::string rec(asRead.substr(0, std::min(asRead.size(), length)));
  rec.resize(length, ' ');
  return rec;
}

// Characters `from` (1-based) for `count`, as much of them as the text has.
std::string_view Mid(std::string_view text, std::size_t from, std::size_t count) {
  // The test comes first because substr throws when its start is past the end; a short date gives
  // empty pieces instead.
  return from - 1 < text.size() ? text.substr(from - 1, count) : std::string_view{};
}

}  // namespace

void SetFromPcboardSys(CallRecord& r, std::string_view record, int type) {
  const std::string rec = Sized(record, kPcboardSysLength);
  for (std::size_t i = 0; i < kPcbFlags.size(); ++i) r.*kPcbFlags[i] = Flag(rec, 2 * i);
  // Stored as 1 or 0, unlike the four flags above, which keep -1 or 0.
  r.errorCorrecting = Flag(rec, kPcbErrorCorrecting) == -1 ? 1 : 0;
  // Only a capital 'Y' counts. graphicsMode is reduced to "Y" or "N", so any other letter in the
  // record is not kept and the write puts back the reduced one.
  const bool ansi = rec[kPcbGraphics] == 'Y';
  r.graphicsMode.assign(1, ansi ? 'Y' : 'N');
  r.ansiOn = ansi ? -1 : 0;
  SetTexts(r, rec, kPcbTexts, type);
  SetInts(r, rec, kPcbInts, type);
  // Must follow SetInts, which fills userRecord from this record.
  r.userIsSysop = r.userRecord == 1 ? 1 : 0;
  // The field counts units of 1024 bytes, so 100 becomes 102400. The cast comes first so that the
  // product is worked out as a Long. PcboardSysToWrite divides by 1024 again.
  r.downloadBytesAllowed = static_cast<Long>(GetI16(rec, kPcbDownloadK)) * 1024;
  r.currentConference = std::string(1, rec[kPcbConference]);
  r.nodeNumber = GetU8(rec, kPcbNode);
  r.comPort = IntValue(rec.substr(kPcbComPort, 1));
}

// Serves both kinds of drop file. For kUsersSys it adds just the scan, expiration and last call
// dates, leaving the rest to SetFromUsersSys.
void SetFromUsersFile(CallRecord& r, std::string_view record, int type) {
  const std::string rec = Sized(record, kUsersFileLength);
  SetTexts(r, rec, kUsrTexts, type);
  SetInts(r, rec, kUsrInts, type);
  SetLongs(r, rec, kUsrLongs, type);
  // YYMMDD becomes MM-DD-YY.
  const std::string date = Trim(rec.substr(kUsrLastDateOn, 6));
  // "950317" becomes "03-17-95". A blank date trims to nothing, each Mid is then empty, and the
  // result is "--".
  r.lastCallDate = std::string(Mid(date, 3, 2)) + "-" + std::string(Mid(date, 5, 2)) + "-" +
                   std::string(Mid(date, 1, 2));
  // Skipped for kUsersSys, where SetFromUsersSys takes both values from its own record.
  if (ReadFor(kType1, type)) {
    r.securityLevel = GetU8(rec, kUsrSecurity);
    r.pageLength = GetU8(rec, kUsrPageLength);
  }
}

void SetFromUsersSys(CallRecord& r, std::string_view record) {
  const std::string rec = Sized(record, kUsersSysLength);
  constexpr int kType = ToInt(DropFileType::kUsersSys);
  SetTexts(r, rec, kUsTexts, kType);
  SetInts(r, rec, kUsInts, kType);
  SetLongs(r, rec, kUsLongs, kType);
  // Only byte value 1 means expert; any other value gives "N".
  r.expertMode.assign(1, GetU8(rec, kUsExpert) == 1 ? 'Y' : 'N');
  r.pageLength = GetU8(rec, kUsPageLength);
  // The file holds four bytes, of which the low 16 bits are kept: 65541 becomes 5.
  r.messagesLeft = bytes::Low16(GetI32(rec, kUsMessagesLeft));
}

// Works on the record as it was read, so bytes not filled below, such as the caller's name and
// rates, go back unchanged. With an empty `asRead` they are blanks.
std::string PcboardSysToWrite(const CallRecord& r, std::string_view asRead, int type) {
  std::string rec = Sized(asRead, kPcboardSysLength);
  PutFlags(rec, r);
  PutText(rec, kPcbSysopFlag, 1, r.sysopFlag);
  PutText(rec, kPcbGraphics, 1, FirstOrBlank(r.graphicsMode));
  PutText(rec, kPcbNodeChat, 1, r.nodeChatStatus);
  PutI16(rec, kPcbMinutesUsed, r.minutesUsed);
  // The division drops any part of 1024 bytes, so 1535 is written as 1; the quotient is then held
  // within the limits of Int.
  PutI16(rec, kPcbDownloadK, SaturatedInt(r.downloadBytesAllowed / 1024));
  // For kUsersSys languageExt was not read from this record, so writing it would replace the
  // file's bytes with an unrelated value.
  if (type != ToInt(DropFileType::kUsersSys)) PutText(rec, kPcbLanguage, 4, Trim(r.languageExt));
  PutI16(rec, kPcbMinutesLeft, r.minutesLeftNow);
  return rec;
}

// Starts from blanks rather than from the record read, so nothing of the caller is carried over:
// only the four flags and the sysop flag are filled.
std::string HangUpPcboardSys(const CallRecord& r) {
  std::string rec(kPcboardSysLength, ' ');
  PutFlags(rec, r);
  PutText(rec, kPcbSysopFlag, 1, r.sysopFlag);
  return rec;
}

std::string UsersSysToWrite(const CallRecord& r, std::string_view asRead, std::string_view timeHhMm,
                            int dayNumber) {
  std::string rec = Sized(asRead, kUsersSysLength);
  const bool hangUp = r.hangUpRequested == 1;
  PutU8(rec, kUsUpdated, 1);
  // The day number changes only at hang-up; otherwise the bytes read stay in place.
  if (hangUp) PutI16(rec, kUsDayNumber, dayNumber);
  PutText(rec, kUsLastTimeOn, 6, std::string(timeHhMm.substr(0, 5)) + " ");
  PutText(rec, kUsProtocol, 1, FirstOrBlank(r.defaultProtocol));
  // Low16 keeps the low bits, so 65537 is stored as 1, whereas SaturatedInt below stops at the
  // limit.
  PutI16(rec, kUsSecurity, bytes::Low16(r.securityLevel));
  // Only one byte is available, so 300 is stored as 44.
  PutU8(rec, kUsPageLength, static_cast<std::uint8_t>(r.pageLength & 0xFF));
  PutI16(rec, kUsUploads, bytes::Low16(r.uploads));
  PutI16(rec, kUsDownloads, bytes::Low16(r.downloads));
  // Added up as long long so that the sum cannot overflow before it is clamped. With 30 elapsed,
  // an adjustment of 5 and 12 used, 47 is written at hang-up and 35 otherwise.
  PutI16(rec, kUsElapsed,
         SaturatedInt(static_cast<long long>(r.elapsedMinutes) + r.timeAdjust +
                      (hangUp ? r.minutesUsed : 0)));
  // This count has no member in the call record: it is taken from the record itself and written
  // back with only its low 16 bits.
  PutI32(rec, kUsMessagesRead, bytes::Low16(GetI32(rec, kUsMessagesRead)));
  PutI32(rec, kUsMessagesLeft, r.messagesLeft);
  return rec;
}

std::string CallerLogEntry(const CallRecord& r, std::string_view dateMmDdYy,
                           std::string_view timeHhMm) {
  // The blank before non-negative minutes stands where a minus sign would be: "Minutes Used: 12"
  // but "Minutes Used:-3".
  const std::array<std::string, 4> lines{
      "      Logged off from (" + r.doorName + ")",
      "      Minutes Used:" + std::string(r.minutesUsed < 0 ? "" : " ") + Decimal(r.minutesUsed),
      std::string(dateMmDdYy) + " (" + std::string(timeHhMm) + ") (" + Decimal(r.nodeNumber) +
          ") " + Trim(r.userName) + " Off Normally",
      std::string(62, '*'),
  };
  std::string out;
  for (const std::string& line : lines) {
    // Each line is cut or padded to 62 characters and ended by CR LF, making 64 bytes, so an entry
    // is always 256 bytes. A long door or user name loses the end of its line and never shifts the
    // next one.
    std::string l = line.substr(0, 62);
    l.resize(62, ' ');
    out += l + "\r\n";
  }
  return out;
}

int PcboardDayNumber(int year, int month, int day) {
  static constexpr std::array<int, 12> kDaysBefore{0,   31,  59,  90,  120, 151,
                                                   181, 212, 243, 273, 304, 334};
  // The constant is 1900 * 36525, so years count from 1900 at 365.25 days each, scaled by 100 to
  // stay in integers. For 17 March 1995 this gives 34698 + 17 + 59 = 34774. Clamping the month
  // keeps the table index within 0 to 11.
  const long long days = (static_cast<long long>(year) * 36525 - 69397500) / 100 + day +
                         kDaysBefore[static_cast<std::size_t>(std::clamp(month, 1, 12) - 1)];
  // Keeps 16 bits, so the number starts again after 65535: 1 January 2080 is day 65746 and comes
  // out as 210.
  return static_cast<int>(static_cast<unsigned long long>(days) & 0xFFFF);
}

// "USERS.SYS" has nine characters; cutting them leaves the directory with its separator. The
// ending itself is not compared, and a path of nine characters or fewer gives `name` alone.
std::string BesideUsersSys(std::string_view usersSysPath, std::string_view name) {
  const std::size_t keep = usersSysPath.size() > 9 ? usersSysPath.size() - 9 : 0;
  return std::string(usersSysPath.substr(0, keep)) + std::string(name);
}

// Node 3 with the path "CALLER" gives "CALLER3"; a node of 0 or less uses the path as it stands.
std::string CallerLogName(const CallRecord& r) {
  return r.nodeNumber > 0 ? r.callerLogPath + Decimal(r.nodeNumber) : r.callerLogPath;
}

}  // namespace tamarack
