// GTUSER.BBS: the one line taken apart at its blanks, the security class of its first
// character, the rates, the time left from the call time, and the failures of short lines.
#include <gtest/gtest.h>

#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/gtuser.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// Fields 1 to 9 joined by single blanks, then the call time.
std::string Line(const char* sec, const char* first, const char* last, const char* rates,
                 const char* terminal, const char* min1, const char* min2, const char* time,
                 const char* extra = "") {
  // Field 4 is a constant X and field 7 a constant date. The extra text goes in just before the
  // time and must bring its own trailing blank, or it would run into the time. Starting with a
  // std::string makes each + a concatenation instead of pointer arithmetic.
  return std::string(sec) + " " + first + " " + last + " X " + rates + " " + terminal +
         " 01/14/94 " + min1 + " " + min2 + " " + extra + time + "\r\n";
}

TEST(Gtuser, ReadsTheLine) {
  FakeDoor f;
  // Ten minutes after the call time in the fixture, which is what the time left depends on.
  f.clock.Set(1994, 3, 15, 11, 45, 0);
  ReadText(f, ReadGtuser, "GTUSER.BBS", TextFixture("GTUSER.BBS"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 9);
  EXPECT_EQ(r.securityLevel, 51);
  EXPECT_EQ(r.userFirstName, "JOE");
  EXPECT_EQ(r.userLastName, "CALLER");
  EXPECT_EQ(r.userName, "JOE CALLER");
  EXPECT_EQ(r.userIsSysop, 0);
  // The rate before the comma is the locked one and the rate after it the connect rate. A field
  // without a comma sets the connect rate and leaves the locked rate empty.
  EXPECT_EQ(r.lockedRate, "19200");
  EXPECT_EQ(r.connectRate, "2400");
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.lastCallDate, "01/14/94");
  EXPECT_EQ(r.callStartTime, "11:35");
  // 11 * 60 + 35, taken from the call time in the line and not from the clock, which stands at
  // 11:45.
  EXPECT_EQ(r.callStartMinute, 695);
  EXPECT_EQ(r.minutesLeft, 35);  // the smaller of 60 and 45, less 10 minutes on line
  EXPECT_EQ(r.localDisplay, -1);
}

// The level is 63 less the character's place, counted from 1, in the run of digits, capitals and
// small letters. B is the 12th, so 63 - 12 = 51; z is the 62nd and gets 1. A character outside the
// run counts as place 0 and gets 63.
TEST(Gtuser, SecurityClassOfTheFirstCharacter) {
  const struct {
    const char* first;
    int level;
  } cases[] = {{"0", 62}, {"5", 57}, {"9", 53}, {"A", 52}, {"B", 51},
               {"Z", 27}, {"a", 26}, {"z", 1},  {"#", 63}, {"\xff", 63}};
  for (const auto& c : cases) {
    FakeDoor f;
    ReadText(f, ReadGtuser, "GTUSER.BBS",
             Line(c.first, "JOE", "CALLER", "2400", "ANSI", "60", "60", "12:00"));
    EXPECT_EQ(f.door.record.securityLevel, c.level) << c.first;
  }
}

// A last name of ";" becomes one blank, which after the joining blank makes "JOE" with two blanks.
// ANSI and SY must match exactly. For the time left, a number that cannot be read counts as 0,
// 60.5 - 11 = 49.5 rounds to 50, and 99999 - 10 stops at 32767. A call time of 12:05 seen at 12:00
// means 1435 minutes on line, and 45 - 1435 = -1390 is kept, not raised to 0.
TEST(Gtuser, Fields) {
  const struct {
    std::string line;
    std::map<std::string, std::string> expect;
  } cases[] = {
      {Line("B", "JOE", ";", "2400", "ANSI", "60", "60", "12:00"),
       {{"userLastName", " "}, {"userName", "JOE  "}}},
      {Line("B", "JOE", "CALLER", "LOCAL", "ANSI", "60", "60", "12:00"),
       {{"connectRate", "LOCAL"}, {"lockedRate", ""}}},
      {Line("B", "JOE", "CALLER", "19200,LOCAL", "ANSI", "60", "60", "12:00"),
       {{"connectRate", "LOCAL"}, {"lockedRate", "19200"}}},
      {Line("B", "JOE", "CALLER", "2400", "TTY", "60", "60", "12:00"), {{"ansiOn", "0"}}},
      {Line("B", "JOE", "CALLER", "2400", "ansi", "60", "60", "12:00"), {{"ansiOn", "0"}}},
      {Line("B", "JOE", "SY", "2400", "ANSI", "60", "60", "12:00"), {{"userIsSysop", "1"}}},
      {Line("B", "JOE", "SYS", "2400", "ANSI", "60", "60", "12:00"), {{"userIsSysop", "0"}}},
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "60", "45", "11:50"), {{"minutesLeft", "35"}}},
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "30", "45", "12:00"), {{"minutesLeft", "30"}}},
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "x", "45", "12:00"), {{"minutesLeft", "0"}}},
      // The smaller number less the minutes on line, rounded once into the field.
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "60.5", "70", "11:49"), {{"minutesLeft", "50"}}},
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "99999", "99999", "11:50"),
       {{"minutesLeft", "32767"}}},
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "60", "45", "12:05"),
       {{"minutesLeft", "-1390"}}},  // a call time later than now began yesterday
      {"  " + Line("B", "JOE", "CALLER", "2400", "ANSI", "60", "45", "12:00  "),
       {{"securityLevel", "51"}, {"callStartTime", "12:00"}}},
      {Line("B", "JOE", "CALLER", "2400", "ANSI", "60", "45", "12:00", "more words "),
       {{"callStartTime", "12:00"}, {"minutesLeft", "45"}}},
  };
  for (const auto& c : cases) {
    FakeDoor f;  // 12:00
    ReadText(f, ReadGtuser, "GTUSER.BBS", c.line);
    for (const auto& [field, value] : c.expect) {
      // Numbers are compared as text through FieldText, which also fails the test when a field
      // name in the table is misspelt.
      EXPECT_EQ(FieldText(f.door.record, field), value) << field << " in " << c.line;
    }
  }
}

// From 23:55 to 0:05 the plain difference is 5 - 1435 = -1430; adding the 1440 minutes of a day
// gives 10 on line, and 60 - 10 leaves 50.
TEST(Gtuser, ACallFromBeforeMidnightCountsAcrossIt) {
  FakeDoor f;
  f.clock.Set(1994, 3, 16, 0, 5, 0);
  ReadText(f, ReadGtuser, "GTUSER.BBS",
           Line("B", "JOE", "CALLER", "2400", "ANSI", "60", "60", "23:55"));
  EXPECT_EQ(f.door.record.minutesLeft, 50);
}

// An empty file has no line to read and fails with 62. An empty, blank or short line is read but
// cannot be taken apart, and fails with 5. The location is 45 in both situations.
TEST(Gtuser, Failures) {
  const struct {
    const char* bytes;
    int errNum;
  } cases[] = {
      {"", 62},        {"\r\n", 5},
      {"    \r\n", 5}, {"B JOE CALLER X 2400 ANSI 01/14/94 60 12:00\r\n", 5},  // one field short
      {"BJOE\r\n", 5}, {"B J C X R T D 60\r\n", 5},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    const auto failure = FailureOf([&] { ReadText(f, ReadGtuser, "GTUSER.BBS", c.bytes); });
    ASSERT_TRUE(failure) << c.bytes;
    EXPECT_EQ(failure->errNum, c.errNum) << c.bytes;
    EXPECT_EQ(failure->location, 45) << c.bytes;
  }
  // Kept out of the table because ReadText writes the file before reading, even for empty bytes.
  FakeDoor f;
  f.door.record.dropFilePath = "GTUSER.BBS";
  const auto missing = FailureOf([&] { ReadGtuser(f.door); });
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->errNum, 53);
  EXPECT_EQ(missing->location, 45);
}

TEST(Gtuser, IsNotWrittenBack) {
  FakeDoor f;
  ReadText(f, ReadGtuser, "GTUSER.BBS", TextFixture("GTUSER.BBS"));
  EXPECT_EQ(WriteDropFile(f.door), DropFileWrite::kNone);
  // Compares the whole file, so a rewrite would show even if the dispatch reported none.
  EXPECT_EQ(f.dir.Read("GTUSER.BBS"), TextFixture("GTUSER.BBS"));
}

}  // namespace
