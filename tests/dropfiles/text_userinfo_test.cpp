// USERINFO.DAT: what it reads over the DOOR.SYS beside it, and its own writer (used only when
// writeUserinfoBack is 1).
#include <gtest/gtest.h>

#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/userinfo.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("USERINFO.DAT"));
}

// Only the part after the last backslash is exchanged; a bare name gives a bare name, with no
// directory put before it.
TEST(Userinfo, DoorSysBesideIt) {
  EXPECT_EQ(DoorSysBesideUserinfo("C:\\BBS\\NODE2\\USERINFO.DAT"), "C:\\BBS\\NODE2\\DOOR.SYS");
  EXPECT_EQ(DoorSysBesideUserinfo("USERINFO.DAT"), "DOOR.SYS");
}

TEST(Userinfo, ReadsOverTheDoorSysValues) {
  FakeDoor f;
  ReadText(f, ReadDoorSys, "DOOR.SYS", TextFixture("DOOR.SYS"));
  ReadText(f, ReadUserinfo, "USERINFO.DAT", TextFixture("USERINFO.DAT"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 8);
  EXPECT_EQ(r.userName, "Joe Caller");
  EXPECT_EQ(r.connectRate, "2400");
  EXPECT_EQ(r.callinfoText27, "8N1");
  EXPECT_EQ(r.ansiSupportedText, "Y");
  EXPECT_EQ(r.errorCorrecting, 1);
  EXPECT_EQ(r.callStartText, "11:40 01/15/94");
  EXPECT_EQ(r.callStartTime, "11:40");
  // 11:40 as minutes since midnight: 11 * 60 + 40.
  EXPECT_EQ(r.callStartMinute, 700);
  EXPECT_EQ(r.callinfoText10, "1");
  EXPECT_EQ(r.minutesLeft, 38);
  EXPECT_EQ(r.userinfoText9, "0");
  EXPECT_EQ(r.userinfoValue10, 0);
  EXPECT_EQ(r.userinfoText12, "N");
  EXPECT_EQ(r.callinfoText36, "0");
  EXPECT_EQ(r.userAlias, "JOEY");
  EXPECT_EQ(r.userinfoText16, "N");
  EXPECT_EQ(r.lastScanDate, "01/14/94");
  EXPECT_EQ(r.userCity, "Springfield, OR");  // DOOR.SYS values it does not replace stay
  EXPECT_EQ(r.securityLevel, 100);
}

TEST(Userinfo, LineRules) {
  // Numbers beyond a field's range stop at its limit: 40000 becomes 32767 and -1e10 becomes
  // -2147483648. An empty start time gives minute 0, and a lower-case y does not count as yes.
  ExpectFields(Fixture(), ReadUserinfo, "USERINFO.DAT",
               {
                   {{{2, "LOCAL"}}, {{"connectRate", "LOCAL"}}},
                   {{{2, ""}}, {{"connectRate", ""}}},
                   {{{5, "y"}}, {{"errorCorrecting", "0"}}},
                   {{{6, ""}}, {{"callStartTime", ""}, {"callStartMinute", "0"}}},
                   {{{10, "40000"}, {17, "-1e10"}},
                    {{"userinfoValue10", "32767"}, {"userinfoValue17", "-2147483648"}}},
               });
}

TEST(Userinfo, WriterGivesLines1To18AndTheScanDateWhenThereIsOne) {
  const struct {
    const char* scanLine;
    std::vector<std::string> expected;
  } cases[] = {
      {"01/14/94", With(Fixture(), {{8, "30"}})},
      {"", FirstLines(With(Fixture(), {{8, "30"}}), 18)},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    ReadText(f, ReadUserinfo, "USERINFO.DAT", CrLf(With(Fixture(), {{19, c.scanLine}})));
    f.door.record.minutesLeftNow = 30;
    WriteUserinfo(f.door);
    EXPECT_EQ(WrittenLines(f, "USERINFO.DAT"), c.expected) << c.scanLine;
  }
}

TEST(Userinfo, WriterForms) {
  FakeDoor f;
  ReadText(f, ReadUserinfo, "USERINFO.DAT", TextFixture("USERINFO.DAT"));
  CallRecord& r = f.door.record;
  r.errorCorrecting = -1;  // only 1 is written "Y"
  // Blanks on both sides are trimmed on writing.
  r.lastScanDate = "  02/01/94 ";
  WriteUserinfo(f.door);
  const auto lines = WrittenLines(f, "USERINFO.DAT");
  EXPECT_EQ(lines[4], "N");
  EXPECT_EQ(lines[18], "02/01/94");
}

TEST(Userinfo, MissingFileFails53At75) {
  FakeDoor f;
  f.door.record.dropFilePath = "USERINFO.DAT";
  const auto failure = FailureOf([&] { ReadUserinfo(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 75);
}

}  // namespace
