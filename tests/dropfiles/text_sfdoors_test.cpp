// SFDOORS.DAT: the local rate 0, TRUE/FALSE flags, the logon time in seconds, the carried
// minutes of line 16 and the optional 33rd line.
#include <gtest/gtest.h>

#include "kit/dropfiles/sfdoors.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("SFDOORS.DAT"));
}

TEST(Sfdoors, ReadsTheLinesAndSetsWhatTheFormatLacks) {
  FakeDoor f;
  // One minute later than the logon time in the file, so the checks can tell which of the two a
  // field comes from.
  f.clock.Set(1994, 3, 15, 11, 36, 0);
  ReadText(f, ReadSfdoors, "SFDOORS.DAT", TextFixture("SFDOORS.DAT"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 7);
  EXPECT_EQ(r.userRecord, 14);
  EXPECT_EQ(r.userName, "JOE CALLER");
  EXPECT_EQ(r.userPassword, "SECRET");
  EXPECT_EQ(r.userFirstName, "JOE");
  EXPECT_EQ(r.connectRate, "9600");
  EXPECT_EQ(r.comPort, 2);
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.sfdoorsValue8, 1994);
  EXPECT_EQ(r.sfdoorsText9, "C:\\SF\\");
  EXPECT_EQ(r.sfdoorsText10, "TRUE");
  EXPECT_EQ(r.ansiCapable, -1);
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.uploads, 12);
  EXPECT_EQ(r.downloads, 230);
  EXPECT_EQ(r.minutesAllowed, 60);
  // 41700 seconds are 695 minutes, which gives the 11:35 of callStartTime; callStartMinute is 11 *
  // 60 + 36 from the clock.
  EXPECT_EQ(r.logonSeconds, 41700);
  EXPECT_EQ(r.callStartTime, "11:35");
  EXPECT_EQ(r.callStartMinute, 696);  // from the time of day, not from line 15
  EXPECT_EQ(r.sfdoorsValue16, 900);
  EXPECT_EQ(r.sfdoorsText17, "FALSE");
  EXPECT_EQ(r.sfdoorsText18, "FALSE");
  EXPECT_EQ(r.sfdoorsText19, "C:\\SF\\USERS\\");
  EXPECT_EQ(r.sfdoorsText20, "0");
  // A TRUE here is stored as 1, whereas the ANSI flags above store it as -1.
  EXPECT_EQ(r.errorCorrecting, 1);
  EXPECT_EQ(r.sfdoorsText22, "19200");
  EXPECT_EQ(r.sfdoorsText23, "N");
  EXPECT_EQ(r.nodeNumber, 1);
  EXPECT_EQ(r.sfdoorsValue25, 0);
  EXPECT_EQ(r.todayFiles, 3);
  EXPECT_EQ(r.dailyDownloadLimitK, 2048);
  EXPECT_EQ(r.todayDownloadK, 150);
  EXPECT_EQ(r.uploadK, 512);
  EXPECT_EQ(r.downloadK, 4321);
  EXPECT_EQ(r.homePhone, "503-555-0142");
  EXPECT_EQ(r.userCity, "SPRINGFIELD, OR");
  EXPECT_EQ(r.trailingLineText, "");
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.lastCallDate, "03-15-94");
  EXPECT_EQ(r.timesOn, 1);
  EXPECT_EQ(r.userIsSysop, 0);
}

// A rate of 0, an empty line and "local" in small letters all mean LOCAL, but "0.5" is not rounded
// to 0 and stays as text. Flags accept TRUE in either case and nothing shorter: "T" and "YES"
// count as false. The start time is built without leading zeros, so 60 seconds give "0:1" and
// 37800 give "10:30".
TEST(Sfdoors, LineRules) {
  ExpectFields(Fixture(), ReadSfdoors, "SFDOORS.DAT",
               {
                   {{{5, "0"}}, {{"connectRate", "LOCAL"}}},
                   {{{5, ""}}, {{"connectRate", "LOCAL"}}},
                   {{{5, "local"}}, {{"connectRate", "LOCAL"}}},
                   {{{5, "0.5"}}, {{"connectRate", "0.5"}}},
                   {{{5, "2400"}}, {{"connectRate", "2400"}}},
                   {{{10, "true"}}, {{"ansiCapable", "-1"}, {"ansiOn", "-1"}}},
                   {{{10, "FALSE"}}, {{"ansiCapable", "0"}, {"ansiOn", "0"}}},
                   {{{10, "T"}}, {{"ansiCapable", "0"}}},
                   {{{15, "600"}}, {{"callStartTime", "0:10"}}},
                   {{{15, "60"}}, {{"callStartTime", "0:1"}}},
                   {{{15, "37800"}}, {{"callStartTime", "10:30"}}},
                   {{{15, ""}}, {{"callStartTime", "0:0"}, {"logonSeconds", "0"}}},
                   {{{16, "45"}}, {{"sfdoorsValue16", "2700"}}},
                   {{{16, "0.25"}}, {{"sfdoorsValue16", "15"}}},
                   {{{21, "true"}}, {{"errorCorrecting", "1"}}},
                   {{{21, "YES"}}, {{"errorCorrecting", "0"}}},
                   {{{33, "EXTRA"}}, {{"trailingLineText", "EXTRA"}}},
               });
}

TEST(Sfdoors, TodayIsTheLastCallWhateverTheFileSays) {
  FakeDoor f;
  // Month, day and year all differ from one another, so a swapped order in the MM-DD-YY text would
  // show.
  f.clock.Set(2026, 12, 31, 23, 59, 0);
  ReadText(f, ReadSfdoors, "SFDOORS.DAT", TextFixture("SFDOORS.DAT"));
  EXPECT_EQ(f.door.record.lastCallDate, "12-31-26");
}

TEST(Sfdoors, RoundTripChangesOnlyTheMinutesLeft) {
  FakeDoor f;
  ReadText(f, ReadSfdoors, "SFDOORS.DAT", TextFixture("SFDOORS.DAT"));
  f.door.record.minutesLeftNow = 40;
  WriteSfdoors(f.door);
  EXPECT_EQ(WrittenLines(f, "SFDOORS.DAT"), With(Fixture(), {{7, "40"}}));
}

TEST(Sfdoors, WrittenLines) {
  const struct {
    std::map<int, std::string> file;
    std::map<int, std::string> written;  // lines differing from the file
  } cases[] = {
      {{{5, "0"}}, {}},
      {{{5, ""}}, {{5, "0"}}},
      {{{5, "local"}}, {{5, "0"}}},
      {{{15, ""}}, {{15, "0"}}},
      {{{16, "45.9"}}, {{16, "45"}}},
      {{{21, "true"}}, {{21, "TRUE"}}},
      {{{21, "maybe"}}, {{21, "FALSE"}}},
      {{{33, "EXTRA"}}, {}},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    // Kept for the comparison below, since the expected output is this changed file, not the plain
    // fixture.
    const auto file = With(Fixture(), c.file);
    ReadText(f, ReadSfdoors, "SFDOORS.DAT", CrLf(file));
    f.door.record.minutesLeftNow = 45;
    WriteSfdoors(f.door);
    EXPECT_EQ(WrittenLines(f, "SFDOORS.DAT"), With(file, c.written)) << Describe(c.file);
  }
}

TEST(Sfdoors, MissingFileFails53At120) {
  FakeDoor f;
  // The name is set without writing a file, which ReadText would do.
  f.door.record.dropFilePath = "SFDOORS.DAT";
  const auto failure = FailureOf([&] { ReadSfdoors(f.door); });
  // Ends the test when nothing was raised, since the lines below read through the optional.
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 120);
}

}  // namespace
