// CALLINFO.BBS: the rate codes both ways, the local and port tests, the optional lines 31 to 36
// and a round trip that always writes 36 lines.
#include <gtest/gtest.h>

#include "kit/dropfiles/callinfo.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("CALLINFO.BBS"));
}

TEST(Callinfo, ReadsTheLines) {
  FakeDoor f;
  ReadText(f, ReadCallinfo, "CALLINFO.BBS", TextFixture("CALLINFO.BBS"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 4);
  EXPECT_EQ(r.userName, "JOE CALLER");
  EXPECT_EQ(r.connectRate, "9600");
  EXPECT_EQ(r.userCity, "SPRINGFIELD, OR");
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.graphicsMode, "COLOR");
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.userPassword, "SECRET");
  EXPECT_EQ(r.userRecord, 14);
  EXPECT_EQ(r.userIsSysop, 0);
  EXPECT_EQ(r.minutesUsed, 12);
  EXPECT_EQ(r.callinfoText10, "1");
  EXPECT_EQ(r.callStartText, "11:35 01/15/94");
  EXPECT_EQ(r.callStartTime, "11:35");
  // Minutes since midnight: 11 x 60 + 35.
  EXPECT_EQ(r.callStartMinute, 695);
  EXPECT_EQ(r.conferences, "1,2,3");
  EXPECT_EQ(r.todayFiles, 3);
  EXPECT_EQ(r.dailyDownloadLimitK, 2048);
  EXPECT_EQ(r.todayDownloadK, 150);
  EXPECT_EQ(r.callinfoValue16, 0);
  EXPECT_EQ(r.homePhone, "503-555-0142");
  EXPECT_EQ(r.lastCallDateText, "01/14/94 20:10");
  // The date is the part before the blank, with its slashes turned into dashes; the text field
  // above keeps the line as it stood.
  EXPECT_EQ(r.lastCallDate, "01-14-94");
  EXPECT_EQ(r.expertMode, "N");
  EXPECT_EQ(r.defaultProtocol, "Z");
  EXPECT_EQ(r.lastScanDate, "01/14/94");
  EXPECT_EQ(r.timesOn, 27);
  EXPECT_EQ(r.pageLength, 24);
  EXPECT_EQ(r.uploads, 12);
  EXPECT_EQ(r.downloads, 230);
  EXPECT_EQ(r.callinfoText27, "8N1");
  EXPECT_EQ(r.callinfoText28, "REMOTE");
  EXPECT_EQ(r.comPortText, "COM2");
  EXPECT_EQ(r.comPort, 2);
  EXPECT_EQ(r.birthDate, "07/04/65");
  EXPECT_EQ(r.lockedRate, "19200");
  EXPECT_EQ(r.errorCorrectionText, "MNP/V42BIS");
  // Flags derived from a line's text use -1 for yes and 0 for no, as ansiOn does for "COLOR".
  EXPECT_EQ(r.errorCorrecting, -1);
  EXPECT_EQ(r.nodeNumber, 2);
  EXPECT_EQ(r.localDisplay, -1);
}

TEST(Callinfo, LineRules) {
  ExpectFields(Fixture(), ReadCallinfo, "CALLINFO.BBS",
               {
                   {{{2, "0"}}, {{"connectRate", "2400"}}},
                   {{{2, "1"}}, {{"connectRate", "300"}}},
                   {{{2, "2"}}, {{"connectRate", "1200"}}},
                   {{{2, "4"}}, {{"connectRate", "19200"}}},
                   {{{2, "5"}}, {{"connectRate", "LOCAL"}}},
                   {{{2, "7"}}, {{"connectRate", "7"}}},
                   {{{2, "38400"}}, {{"connectRate", "38400"}}},
                   {{{6, "color"}}, {{"ansiOn", "0"}}},
                   {{{8, "1"}}, {{"userIsSysop", "1"}}},
                   {{{11, "14:05"}}, {{"callStartTime", "14:05"}, {"callStartMinute", "845"}}},
                   {{{11, " 9:05 xx"}}, {{"callStartTime", "9:05"}, {"callStartMinute", "545"}}},
                   {{{11, ""}}, {{"callStartTime", ""}, {"callStartMinute", "0"}}},
                   {{{18, "01/15/94"}}, {{"lastCallDate", "01-15-94"}}},
                   {{{18, "1/5/1994 08:00"}}, {{"lastCallDate", "1-5-1994"}}},
                   {{{28, "local"}}, {{"connectRate", "LOCAL"}}},
                   {{{28, " Local "}}, {{"connectRate", "LOCAL"}}},
                   {{{28, "LOCALLY"}}, {{"connectRate", "9600"}}},
                   {{{29, "COM2:"}}, {{"comPort", "2"}, {"connectRate", "9600"}}},
                   {{{29, "COM4"}}, {{"comPort", "4"}}},
                   {{{29, "COM5"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
                   {{{29, "com1"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
                   {{{33, "NONE"}}, {{"errorCorrecting", "0"}}},
                   {{{33, "V42/MNP5"}}, {{"errorCorrecting", "-1"}}},
                   {{{35, ""}}, {{"nodeNumber", "1"}}},
                   {{{35, "0"}}, {{"nodeNumber", "1"}}},
                   {{{35, "-4"}}, {{"nodeNumber", "1"}}},
                   {{{35, "3"}}, {{"nodeNumber", "3"}}},
               });
}

TEST(Callinfo, RoundTripWritesTheTimeAccountingAndKeepsEveryOtherLine) {
  FakeDoor f;
  ReadText(f, ReadCallinfo, "CALLINFO.BBS", TextFixture("CALLINFO.BBS"));
  f.door.record.minutesLeftNow = 40;
  f.door.record.minutesUsed = 17;
  WriteCallinfo(f.door);
  EXPECT_EQ(WrittenLines(f, "CALLINFO.BBS"), With(Fixture(), {{5, "40"}, {9, "17"}}));
}

TEST(Callinfo, RateCodeWrittenBack) {
  const struct {
    const char* line2;
    const char* line28;
    const char* written;
  } cases[] = {{"3", "REMOTE", "3"}, {"5", "REMOTE", "5"},     {"7", "REMOTE", "7"},
               {"0", "LOCAL", "5"},  {"19200", "REMOTE", "4"}, {"1", "REMOTE", "1"}};
  for (const auto& c : cases) {
    FakeDoor f;
    ReadText(f, ReadCallinfo, "CALLINFO.BBS",
             CrLf(With(Fixture(), {{2, c.line2}, {28, c.line28}})));
    WriteCallinfo(f.door);
    const auto lines = WrittenLines(f, "CALLINFO.BBS");
    // Stops here on a short file, before the index below could run past the end.
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines[1], c.written) << c.line2;
  }
}

TEST(Callinfo, A30LineFileIsWrittenBackWith36) {
  FakeDoor f;
  ReadText(f, ReadCallinfo, "CALLINFO.BBS", CrLf(FirstLines(Fixture(), 30)));
  EXPECT_EQ(f.door.record.lockedRate, "");
  EXPECT_EQ(f.door.record.errorCorrecting, 0);
  WriteCallinfo(f.door);
  const auto lines = WrittenLines(f, "CALLINFO.BBS");
  ASSERT_EQ(lines.size(), 36u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 30, lines.end()),
            (std::vector<std::string>{"", "", "", "", "1", ""}));
}

TEST(Callinfo, MissingFileFails53At20) {
  FakeDoor f;
  // The name is set but no such file is created, so the read must fail with error 53, file not
  // found, and leave location 20 behind.
  f.door.record.dropFilePath = "CALLINFO.BBS";
  const auto failure = FailureOf([&] { ReadCallinfo(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 20);
}

}  // namespace
