// TRIBBS.SYS: lines kept untrimmed except those the format trims, the rates of 0, the flags and
// the sysop's name that replaces the configuration's.
#include <gtest/gtest.h>

#include "kit/dropfiles/tribbs.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// Feeds TRIBBS.SYS text, whole, altered by line or cut short, to ReadTribbs and checks the call
// record, then has WriteTribbs put the record back and compares lines. Fixture gives the stock
// file as lines, and With swaps single lines in it by number, counted from 1. The writer works
// from the record the reader filled, so a write test reads first, on a FakeDoor of its own for
// each case.
std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("TRIBBS.SYS"));
}

TEST(Tribbs, ReadsTheLinesAndSetsWhatTheFormatLacks) {
  FakeDoor f;
  f.door.record.configSysopName = "Config Name";
  ReadText(f, ReadTribbs, "TRIBBS.SYS", TextFixture("TRIBBS.SYS"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 10);
  EXPECT_EQ(r.userRecord, 14);
  EXPECT_EQ(r.userIsSysop, 0);
  EXPECT_EQ(r.userName, "Joe Caller");
  EXPECT_EQ(r.userFirstName, "Joe");
  EXPECT_EQ(r.userPassword, "SECRET");
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.expertMode, "N");
  EXPECT_EQ(r.ansiCapable, -1);
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.homePhone, "503-555-0142");
  EXPECT_EQ(r.userCity, "Springfield, OR");
  EXPECT_EQ(r.birthDate, "07/04/65");
  EXPECT_EQ(r.nodeNumber, 1);
  EXPECT_EQ(r.comPort, 2);
  EXPECT_EQ(r.connectRate, "9600");
  EXPECT_EQ(r.lockedRate, "19200");
  EXPECT_EQ(r.tribbsText15, "N");
  EXPECT_EQ(r.errorCorrecting, -1);
  EXPECT_EQ(r.boardName, "Harbor Lights BBS");
  EXPECT_EQ(r.configSysopName, "Pat Sysop");
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.callStartTime, "12:00");
  EXPECT_EQ(r.timesOn, 1);
  EXPECT_EQ(r.lastCallDate, "01-01-80");
}

// Only an exact "0" counts as a zero rate. With 2400 and 0 the locked rate takes over 2400; " 0"
// is kept as text and is itself copied to the locked rate. The first name is what stands before
// the first blank, so a name without one gives an empty first name.
TEST(Tribbs, LineRules) {
  ExpectFields(
      Fixture(), ReadTribbs, "TRIBBS.SYS",
      {
          {{{13, "0"}, {14, "0"}}, {{"connectRate", "LOCAL"}, {"lockedRate", "LOCAL"}}},
          {{{13, "2400"}, {14, "0"}}, {{"connectRate", "2400"}, {"lockedRate", "2400"}}},
          {{{13, "0 "}}, {{"connectRate", "0 "}}},
          {{{13, " 0"}, {14, "0"}}, {{"connectRate", " 0"}, {"lockedRate", " 0"}}},
          {{{2, "Joe Caller  "}}, {{"userName", "Joe Caller  "}, {"userFirstName", "Joe"}}},
          {{{2, "Joe"}}, {{"userFirstName", ""}}},
          {{{2, " Joe"}}, {{"userFirstName", ""}}},
          {{{5, "  Y  "}}, {{"expertMode", "Y"}}},
          {{{6, "  Y "}}, {{"ansiCapable", "-1"}}},
          {{{6, "y"}}, {{"ansiCapable", "0"}}},
          {{{16, " N"}}, {{"errorCorrecting", "0"}}},
          {{{17, " Harbor "}}, {{"boardName", " Harbor "}}},
          {{{18, "  Pat Sysop  "}}, {{"configSysopName", "Pat Sysop"}}},
          {{{1, "1"}}, {{"userIsSysop", "1"}}},
          {{{1, " 1"}}, {{"userIsSysop", "1"}}},
          {{{7, " 45 "}}, {{"minutesLeft", "45"}}},
      });
}

TEST(Tribbs, RoundTripChangesOnlyTheMinutesLeft) {
  FakeDoor f;
  ReadText(f, ReadTribbs, "TRIBBS.SYS", TextFixture("TRIBBS.SYS"));
  f.door.record.minutesLeftNow = 40;
  WriteTribbs(f.door);
  EXPECT_EQ(WrittenLines(f, "TRIBBS.SYS"), With(Fixture(), {{7, "40"}}));
}

TEST(Tribbs, WrittenLines) {
  // An empty second map means the file comes back unchanged: LOCAL is stored as 0 again, while a
  // locked rate filled in from 2400 stays 2400. An empty flag comes back as N.
  const struct {
    std::map<int, std::string> file;
    std::map<int, std::string> written;  // lines differing from the file
  } cases[] = {
      {{{13, "0"}, {14, "0"}}, {}}, {{{13, "2400"}, {14, "0"}}, {{14, "2400"}}},
      {{{2, "Joe Caller  "}}, {}},  {{{6, " Y "}, {16, " Y "}}, {{6, "Y"}, {16, "Y"}}},
      {{{16, ""}}, {{16, "N"}}},    {{{18, "  Pat Sysop  "}}, {{18, "Pat Sysop"}}},
      {{{5, " N "}}, {{5, "N"}}},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    const auto file = With(Fixture(), c.file);
    ReadText(f, ReadTribbs, "TRIBBS.SYS", CrLf(file));
    f.door.record.minutesLeftNow = 45;
    WriteTribbs(f.door);
    EXPECT_EQ(WrittenLines(f, "TRIBBS.SYS"), With(file, c.written)) << Describe(c.file);
  }
}

TEST(Tribbs, AShortFileEmptiesTheSysopName) {
  FakeDoor f;
  f.door.record.configSysopName = "Pat Sysop";
  ReadText(f, ReadTribbs, "TRIBBS.SYS", CrLf(FirstLines(Fixture(), 17)));
  EXPECT_EQ(f.door.record.configSysopName, "");
  WriteTribbs(f.door);
  EXPECT_EQ(WrittenLines(f, "TRIBBS.SYS").size(), 18u);
}

TEST(Tribbs, MissingFileFails53At73) {
  FakeDoor f;
  f.door.record.dropFilePath = "TRIBBS.SYS";
  const auto failure = FailureOf([&] { ReadTribbs(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 73);
}

}  // namespace
