// CHAIN.TXT: times in seconds, the local test of the rate line, the ANSI and sysop lines; the
// file is never written back.
#include <gtest/gtest.h>

#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/dispatch.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("CHAIN.TXT"));
}

TEST(ChainTxt, ReadsTheLines) {
  FakeDoor f;
  // The clock stands in the same minute as the logon line: 41700 seconds is 11 x 3600 + 35 x 60.
  // The call start expected below is therefore 11:35, or minute 695.
  f.clock.Set(1994, 3, 15, 11, 35, 20);
  ReadText(f, ReadChainTxt, "CHAIN.TXT", TextFixture("CHAIN.TXT"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 5);
  EXPECT_EQ(r.userRecord, 14);
  EXPECT_EQ(r.userAlias, "JOEY");
  EXPECT_EQ(r.userName, "Joe Caller");
  EXPECT_EQ(r.chainText4, "NONE");
  EXPECT_EQ(r.chainText5, "35");
  EXPECT_EQ(r.chainText6, "M");
  EXPECT_EQ(r.chainText7, "125.50");
  EXPECT_EQ(r.lastCallDate, "01/15/94");  // kept in its own form
  EXPECT_EQ(r.chainText9, "80");
  EXPECT_EQ(r.pageLength, 24);
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.userIsSysop, 0);
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.chainText17, "C:\\WWIV\\GFILES\\");
  EXPECT_EQ(r.chainText18, "C:\\WWIV\\DATA\\");
  EXPECT_EQ(r.chainText19, "NODE1.LOG");
  EXPECT_EQ(r.baudLineText, "9600");
  EXPECT_EQ(r.connectRate, "9600");
  EXPECT_EQ(r.comPort, 2);
  EXPECT_EQ(r.boardName, "Harbor Lights BBS");
  EXPECT_EQ(r.chainText23, "Pat Sysop");
  EXPECT_EQ(r.logonSeconds, 41700);
  EXPECT_EQ(r.minutesUsed, 6);
  EXPECT_EQ(r.uploadK, 512);
  EXPECT_EQ(r.uploads, 12);
  EXPECT_EQ(r.downloadK, 4321);
  EXPECT_EQ(r.downloads, 230);
  EXPECT_EQ(r.parityText, "8N1");
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.nodeNumber, 1);
  EXPECT_EQ(r.callStartTime, "11:35");
  EXPECT_EQ(r.callStartMinute, 695);
  EXPECT_EQ(r.timesOn, 0);
  EXPECT_EQ(r.userFirstName, "");
}

TEST(ChainTxt, LineRules) {
  ExpectFields(
      Fixture(), ReadChainTxt, "CHAIN.TXT",
      {
          {{{16, "3600"}}, {{"minutesLeft", "60"}}},
          {{{16, "90"}}, {{"minutesLeft", "1"}}},
          {{{16, "119.5"}}, {{"minutesLeft", "2"}}},  // 120 seconds once rounded
          {{{16, "-90"}}, {{"minutesLeft", "-1"}}},
          {{{16, "3000000"}}, {{"minutesLeft", "32767"}}},  // beyond the int only as minutes
          {{{16, "1800000"}}, {{"minutesLeft", "30000"}}},
          {{{25, "150"}}, {{"minutesUsed", "2"}}},
          {{{20, "14.4KB"}}, {{"connectRate", "LOCAL"}, {"baudLineText", "14.4KB"}}},
          {{{20, "KB"}, {15, "1"}}, {{"connectRate", "LOCAL"}}},
          {{{20, "2400"}, {15, "0"}}, {{"connectRate", "2400"}}},
          {{{20, "kb"}}, {{"connectRate", "kb"}}},
          {{{14, "0"}}, {{"ansiOn", "0"}}},
          {{{14, "10"}}, {{"ansiOn", "-1"}}},
          {{{13, "1"}, {1, "1"}}, {{"userIsSysop", "1"}}},
          {{{13, "0"}, {1, "1"}}, {{"userIsSysop", "0"}}},
          {{{8, "1994-01-15"}}, {{"lastCallDate", "1994-01-15"}}},
      });
}

TEST(ChainTxt, ShortFileLeavesTheRestEmpty) {
  FakeDoor f;
  ReadText(f, ReadChainTxt, "CHAIN.TXT", CrLf(FirstLines(Fixture(), 29)));
  EXPECT_EQ(f.door.record.downloads, 230);
  EXPECT_EQ(f.door.record.parityText, "");
}

TEST(ChainTxt, IsNotWrittenBack) {
  FakeDoor f;
  ReadText(f, ReadChainTxt, "CHAIN.TXT", TextFixture("CHAIN.TXT"));
  // Changes a time field that other drop files write back, so an unwanted write would have
  // something new to store. The return value and the untouched bytes are both checked.
  f.door.record.minutesLeftNow = 1;
  EXPECT_EQ(WriteDropFile(f.door), DropFileWrite::kNone);
  EXPECT_EQ(f.dir.Read("CHAIN.TXT"), TextFixture("CHAIN.TXT"));
}

TEST(ChainTxt, MissingFileFails53At130) {
  FakeDoor f;
  f.door.record.dropFilePath = "CHAIN.TXT";
  const auto failure = FailureOf([&] { ReadChainTxt(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  // The location tells which reader failed, since a missing file gives error 53 for the other text
  // formats too.
  EXPECT_EQ(failure->location, 130);
}

}  // namespace
