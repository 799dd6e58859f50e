// DORINFOx.DEF: the node number in the name, the COM0 local call, the rate line, the defaults
// the format lacks and the sign position of the written numbers.
#include <gtest/gtest.h>

#include "kit/dropfiles/dorinfo.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// Returns the fixture split into lines without their CR LF, so that With can replace a line by its
// number, counted from 1.
std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("DORINFO1.DEF"));
}

TEST(Dorinfo, ReadsTheLinesAndSetsWhatTheFormatLacks) {
  FakeDoor f;
  // The clock must be set before the read: the file holds no call time, so the start time comes
  // from here, and 8 * 60 + 5 gives the 485 expected below.
  f.clock.Set(1994, 3, 15, 8, 5, 0);
  ReadText(f, ReadDorinfo, "DORINFO1.DEF", TextFixture("DORINFO1.DEF"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 6);
  EXPECT_EQ(r.boardName, "HARBOR LIGHTS BBS");
  EXPECT_EQ(r.dorinfoSysopFirst, "PAT");
  EXPECT_EQ(r.dorinfoSysopLast, "SYSOP");
  EXPECT_EQ(r.comPortText, "COM2");
  EXPECT_EQ(r.comPort, 2);
  EXPECT_EQ(r.baudLineText, "9600 BAUD,N,8,1");
  // Both rates are the part of the baud line before " BAUD"; the rate is kept as text, not as a
  // number.
  EXPECT_EQ(r.connectRate, "9600");
  EXPECT_EQ(r.lockedRate, "9600");
  EXPECT_EQ(r.recordLockingText, "0");
  EXPECT_EQ(r.userFirstName, "JOE");
  EXPECT_EQ(r.userLastName, "CALLER");
  EXPECT_EQ(r.userName, "JOE CALLER");
  EXPECT_EQ(r.userCity, "SPRINGFIELD, OR");
  EXPECT_EQ(r.graphicsMode, "1");
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.trailingLineText, "-1");
  EXPECT_EQ(r.nodeNumber, 1);
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.callStartTime, "08:05");
  EXPECT_EQ(r.callStartMinute, 485);
  EXPECT_EQ(r.timesOn, 1);
  EXPECT_EQ(r.lastCallDate, "01-01-80");
  EXPECT_EQ(r.userIsSysop, 0);
}

TEST(Dorinfo, LineRules) {
  ExpectFields(
      Fixture(), ReadDorinfo, "DORINFO1.DEF",
      {
          {{{4, "COM0"}},
           {{"comPort", "1"},
            {"userIsSysop", "1"},
            {"connectRate", "LOCAL"},
            {"lockedRate", "LOCAL"}}},
          {{{4, "COM4"}}, {{"comPort", "4"}, {"connectRate", "9600"}}},
          {{{4, "COM5"}}, {{"comPort", "1"}, {"connectRate", "9600"}, {"userIsSysop", "0"}}},
          {{{4, "COM2:"}}, {{"comPort", "1"}}},
          {{{4, "COM5"}, {5, "LOCAL BAUD"}}, {{"connectRate", "LOCAL"}}},
          {{{5, "2400 BAUD,N,8,1"}}, {{"connectRate", "2400"}, {"lockedRate", "2400"}}},
          {{{5, "2400"}}, {{"connectRate", ""}, {"lockedRate", ""}, {"baudLineText", "2400"}}},
          {{{5, ""}}, {{"connectRate", ""}}},
          {{{10, "0"}}, {{"ansiOn", "0"}}},
          {{{10, "2"}}, {{"ansiOn", "-1"}}},
          {{{10, ""}}, {{"ansiOn", "-1"}}},
          {{{10, "00"}}, {{"ansiOn", "-1"}}},
          {{{8, ""}}, {{"userName", "JOE "}}},
          {{{11, " 100 "}, {12, "-3"}}, {{"securityLevel", "100"}, {"minutesLeft", "-3"}}},
      });
}

// The node is the digit after DORINFO. A letter, a 0 or no digit at all gives node 1, and a
// directory in front of the name does not disturb the search.
TEST(Dorinfo, NodeNumberFromTheName) {
  const struct {
    const char* dosName;
    int node;
  } cases[] = {{"DORINFO3.DEF", 3}, {"NODE9\\DORINFO9.DEF", 9}, {"DORINFOA.DEF", 1},
               {"DORINFO0.DEF", 1}, {"DORINFO.DEF", 1},         {"XDORINFO.DEF", 1}};
  for (const auto& c : cases) {
    FakeDoor f;
    std::filesystem::create_directories(f.dir.Path() / "NODE9");
    // The record gets the DOS name with its backslash, while the file is created under a path with
    // forward slashes; the reader has to bring the two together.
    std::string diskName = c.dosName;
    for (char& ch : diskName) {
      if (ch == '\\') ch = '/';
    }
    ReadText(f, ReadDorinfo, c.dosName, TextFixture("DORINFO1.DEF"), diskName);
    EXPECT_EQ(f.door.record.nodeNumber, c.node) << c.dosName;
  }
}

TEST(Dorinfo, RoundTripWritesTheNumbersWithTheirSignPosition) {
  FakeDoor f;
  ReadText(f, ReadDorinfo, "DORINFO1.DEF", TextFixture("DORINFO1.DEF"));
  f.door.record.minutesLeftNow = 25;
  WriteDorinfo(f.door);
  EXPECT_EQ(WrittenLines(f, "DORINFO1.DEF"), With(Fixture(), {{11, " 100"}, {12, " 25"}}));
}

TEST(Dorinfo, WrittenLines) {
  const struct {
    const char* what;
    std::size_t fileLines;
    void (*during)(CallRecord&);
    std::vector<std::string> tail;  // lines 11 onwards as written
  } cases[] = {
      {"12 lines stay 12", 12, nullptr, {" 100", " 45"}},
      {"13 lines stay 13", 13, nullptr, {" 100", " 45", "-1"}},
      {"negative and zero",
       12,
       [](CallRecord& r) {
         r.securityLevel = -7;
         r.minutesLeftNow = 0;
       },
       {"-7", " 0"}},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    ReadText(f, ReadDorinfo, "DORINFO1.DEF", CrLf(FirstLines(Fixture(), c.fileLines)));
    f.door.record.minutesLeftNow = 45;
    // Runs after the default of 45 is set, so that a case can replace it, as the last one does
    // with 0.
    if (c.during != nullptr) c.during(f.door.record);
    WriteDorinfo(f.door);
    const auto lines = WrittenLines(f, "DORINFO1.DEF");
    // Stops the test on a short file, because begin() + 10 below would otherwise pass the end.
    ASSERT_GE(lines.size(), 10u) << c.what;
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 10, lines.end()), c.tail) << c.what;
  }
}

// Local mode turns COM2 into COM0 on writing. Outside it the port text goes back as read: COM5
// stays COM5, although the reader takes it as port 1.
TEST(Dorinfo, PortLineFollowsTheLocalMode) {
  const struct {
    const char* portLine;
    int localMode;
    const char* written;
  } cases[] = {{"COM2", 0, "COM2"}, {"COM0", 1, "COM0"}, {"COM2", 1, "COM0"}, {"COM5", 0, "COM5"}};
  for (const auto& c : cases) {
    FakeDoor f;
    ReadText(f, ReadDorinfo, "DORINFO1.DEF", CrLf(With(Fixture(), {{4, c.portLine}})));
    f.door.record.localMode = static_cast<Int>(c.localMode);
    WriteDorinfo(f.door);
    EXPECT_EQ(WrittenLines(f, "DORINFO1.DEF")[3], c.written) << c.portLine;
  }
}

TEST(Dorinfo, BoardNameIsWrittenTrimmed) {
  FakeDoor f;
  ReadText(f, ReadDorinfo, "DORINFO1.DEF", TextFixture("DORINFO1.DEF"));
  // Set after the read, so the trimming seen in the output is the writer's work.
  f.door.record.boardName = "  Harbor  ";
  WriteDorinfo(f.door);
  EXPECT_EQ(WrittenLines(f, "DORINFO1.DEF")[0], "Harbor");
}

TEST(Dorinfo, MissingFileFails53At40) {
  FakeDoor f;
  // Set by hand because ReadText would create the file that has to be absent.
  f.door.record.dropFilePath = "DORINFO1.DEF";
  const auto failure = FailureOf([&] { ReadDorinfo(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 40);
}

}  // namespace
