// DOOR.SYS: the line table, the port and date rules, the optional lines 33 to 52 and the round
// trip of a file as a BBS writes it.
#include <gtest/gtest.h>

#include "kit/dropfiles/door_sys.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// Splits the fixture into lines without their CR LF, so element i holds line i + 1. With and the
// case tables count from 1 instead.
std::vector<std::string> Fixture() {
  return CrLfLines(TextFixture("DOOR.SYS"));
}

// Reads the fixture's bytes unchanged and checks the record field by field. Several fields are
// derived from others, so a change to one rule can fail more than one expectation here.
TEST(DoorSys, ReadsEveryLine) {
  FakeDoor f;
  ReadText(f, ReadDoorSys, "DOOR.SYS", TextFixture("DOOR.SYS"));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 3);
  EXPECT_EQ(r.comPortText, "COM2:");
  EXPECT_EQ(r.comPort, 2);
  EXPECT_EQ(r.baudText, "19200");
  // Equals baudText only because the port is not 0; for port 0 the rate becomes LOCAL while
  // baudText keeps what the file said.
  EXPECT_EQ(r.connectRate, "19200");
  EXPECT_EQ(r.parityText, "8");
  EXPECT_EQ(r.dataBits, 8);
  EXPECT_EQ(r.nodeNumber, 1);
  EXPECT_EQ(r.lockedRate, "38400");
  // These switches hold -1 for yes and 0 for no, and only an upper-case Y counts as yes. The
  // writer relies on the same -1.
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.printerOn, 0);
  EXPECT_EQ(r.pageBell, -1);
  EXPECT_EQ(r.callerAlarm, -1);
  EXPECT_EQ(r.userName, "Joe Caller");
  EXPECT_EQ(r.userCity, "Springfield, OR");
  EXPECT_EQ(r.homePhone, "503-555-0142");
  EXPECT_EQ(r.dataPhone, "503-555-0199");
  EXPECT_EQ(r.userPassword, "SECRET");
  EXPECT_EQ(r.securityLevel, 100);
  EXPECT_EQ(r.timesOn, 27);
  EXPECT_EQ(r.lastCallDate, "01-15-94");
  EXPECT_EQ(r.secondsLeftText, "2700");
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.graphicsMode, "GR");
  // Derived from graphicsMode: -1 only when the trimmed text is exactly GR, so "gr" and "NG" both
  // give 0.
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.pageLength, 24);
  EXPECT_EQ(r.expertMode, "N");
  EXPECT_EQ(r.conferences, "1,2,3,5");
  EXPECT_EQ(r.currentConference, "1");
  EXPECT_EQ(r.expirationDate, "12/31/99");
  EXPECT_EQ(r.userRecord, 14);
  // Follows from the record number just above: 14 gives 0, while a number that rounds to 1 gives
  // 1.
  EXPECT_EQ(r.userIsSysop, 0);
  EXPECT_EQ(r.defaultProtocol, "Z");
  EXPECT_EQ(r.uploads, 12);
  EXPECT_EQ(r.downloads, 230);
  EXPECT_EQ(r.todayDownloadK, 150);
  EXPECT_EQ(r.dailyDownloadLimitK, 2048);
  EXPECT_EQ(r.birthDate, "07/04/65");
  EXPECT_EQ(r.mainPath, "C:\\BBS\\");
  EXPECT_EQ(r.genPath, "C:\\BBS\\GEN\\");
  EXPECT_EQ(r.sysopName, "Pat Sysop");
  EXPECT_EQ(r.userAlias, "JOEY");
  EXPECT_EQ(r.eventTime, "02:30");
  // Yes is 1 here and in recordLocking, not the -1 of the display and printer switches.
  EXPECT_EQ(r.errorCorrecting, 1);
  EXPECT_EQ(r.ansiSupportedText, "Y");
  EXPECT_EQ(r.recordLockingText, "Y");
  EXPECT_EQ(r.recordLocking, 1);
  EXPECT_EQ(r.defaultColor, 7);
  EXPECT_EQ(r.timeCredits, 0);
  EXPECT_EQ(r.lastScanDate, "01/14/94");
  EXPECT_EQ(r.callStartTime, "11:35");
  EXPECT_EQ(r.callStartMinute, 11 * 60 + 35);
  EXPECT_EQ(r.lastCallTime, "20:10");
  EXPECT_EQ(r.dailyFileLimit, 100);
  EXPECT_EQ(r.todayFiles, 3);
  EXPECT_EQ(r.uploadK, 512);
  EXPECT_EQ(r.downloadK, 4321);
  EXPECT_EQ(r.userComment, "Good caller");
  EXPECT_EQ(r.doorsOpened, 4);
  EXPECT_EQ(r.messagesLeft, 17);
  EXPECT_EQ(r.userFirstName, "");  // start-up derives it
}

// Each row changes a few fixture lines, reads the result into a new FakeDoor and checks only the
// fields it lists. Numbers are compared as text because FieldText converts them.
TEST(DoorSys, LineRules) {
  ExpectFields(
      Fixture(), ReadDoorSys, "DOOR.SYS",
      {
          {{{1, "COM2:"}}, {{"comPort", "2"}, {"connectRate", "19200"}}},
          {{{1, "COM4:"}}, {{"comPort", "4"}, {"connectRate", "19200"}}},
          // COMn names port n with its colon or without (as WWIV writes it); only 0 is local.
          {{{1, "COM2"}}, {{"comPort", "2"}, {"connectRate", "19200"}, {"comPortText", "COM2"}}},
          {{{1, "COM1"}}, {{"comPort", "1"}, {"connectRate", "19200"}}},
          {{{1, "COM5:"}}, {{"comPort", "5"}, {"connectRate", "19200"}}},
          {{{1, "COM0:"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "COM0"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}, {"baudText", "19200"}}},
          {{{1, "COM"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "COM:"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "COM1::"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "COM 1"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "COM-1"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "com1:"}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, ""}}, {{"comPort", "0"}, {"connectRate", "LOCAL"}}},
          {{{1, "  COM3:  "}}, {{"comPort", "3"}, {"comPortText", "COM3:"}}},
          {{{3, "N,8,1"}}, {{"dataBits", "0"}, {"parityText", "N,8,1"}}},
          {{{6, "y"}, {7, "Y"}}, {{"localDisplay", "0"}, {"printerOn", "-1"}}},
          {{{15, "45 points"}}, {{"securityLevel", "45"}}},
          {{{16, "99999"}}, {{"timesOn", "32767"}}},      // saturates at the int's limit
          {{{28, "9e12"}}, {{"uploads", "2147483647"}}},  // and at the long's
          {{{19, "2.5"}}, {{"minutesLeft", "2"}}},        // half to even
          {{{19, "letters"}}, {{"minutesLeft", "0"}}},
          {{{17, ""}}, {{"lastCallDate", "--"}}},
          {{{17, "01/15/1994"}}, {{"lastCallDate", "01-15-94"}}},
          {{{17, "1/5/94"}}, {{"lastCallDate", "1/-/9-94"}}},  // the positions, whatever they hold
          {{{20, "  GR  "}}, {{"ansiOn", "-1"}, {"graphicsMode", "GR"}}},
          {{{20, "gr"}}, {{"ansiOn", "0"}}},
          {{{20, "NG"}}, {{"ansiOn", "0"}}},
          {{{26, "1"}}, {{"userIsSysop", "1"}, {"userRecord", "1"}}},
          {{{26, "1.4"}}, {{"userIsSysop", "1"}}},
          {{{26, "2"}}, {{"userIsSysop", "0"}}},
          {{{38, "N"}, {40, "y"}}, {{"errorCorrecting", "0"}, {"recordLocking", "0"}}},
          {{{44, "14:05"}}, {{"callStartMinute", "845"}}},
          {{{44, "9:05"}}, {{"callStartTime", "9:05"}, {"callStartMinute", "545"}}},
          {{{44, ""}}, {{"callStartTime", "12:00"}, {"callStartMinute", "720"}}},
      });
}

TEST(DoorSys, AShortFileReadsItsMissingLinesAsEmpty) {
  FakeDoor f;
  f.clock.Set(1994, 3, 15, 9, 41, 7);
  ReadText(f, ReadDoorSys, "DOOR.SYS", CrLf(FirstLines(Fixture(), 31)));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dailyDownloadLimitK, 2048);  // line 31
  EXPECT_EQ(r.birthDate, "");
  EXPECT_EQ(r.userAlias, "");
  EXPECT_EQ(r.errorCorrecting, 0);
  EXPECT_EQ(r.recordLocking, 0);
  EXPECT_EQ(r.messagesLeft, 0);
  EXPECT_EQ(r.callStartTime, "09:41");
  EXPECT_EQ(r.callStartMinute, 9 * 60 + 41);
}

TEST(DoorSys, LinesPast52AreNotRead) {
  FakeDoor f;
  ReadText(f, ReadDoorSys, "DOOR.SYS", CrLf(With(Fixture(), {{53, "extra"}, {60, "more"}})));
  EXPECT_EQ(f.door.record.messagesLeft, 17);
}

TEST(DoorSys, RoundTripChangesOnlyTheDateFormAndTheMinutesLeft) {
  FakeDoor f;
  ReadText(f, ReadDoorSys, "DOOR.SYS", TextFixture("DOOR.SYS"));
  f.door.record.minutesLeftNow = 40;
  WriteDoorSys(f.door);
  EXPECT_EQ(WrittenLines(f, "DOOR.SYS"), With(Fixture(), {{17, "01-15-94"}, {19, "40"}}));
}

TEST(DoorSys, WrittenLines) {
  const struct {
    const char* what;
    std::map<int, std::string> fileChanges;
    // Changes the record between the read and the write, as a running door would; nullptr leaves
    // it as read.
    void (*during)(CallRecord&);
    std::map<int, std::string> written;  // lines expected to differ from the file
  } cases[] = {
      {"empty date", {{17, ""}}, nullptr, {{17, "--"}}},
      {"non-numeric data bits", {{3, "N,8,1"}}, nullptr, {{3, "0"}}},
      {"seconds left kept as read",
       {},
       [](CallRecord& r) { r.minutesLeftNow = 3; },
       {{18, "2700"}, {19, "3"}}},
      {"empty error-correction line", {{38, ""}}, nullptr, {{38, "N"}}},
      {"empty call time", {{44, ""}}, nullptr, {{44, "12:00"}}},
      {"negative number", {}, [](CallRecord& r) { r.securityLevel = -5; }, {{15, "-5"}}},
      {"zero", {}, [](CallRecord& r) { r.securityLevel = 0; }, {{15, "0"}}},
      {"sysop toggles",
       {},
       [](CallRecord& r) {
         r.localDisplay = 0;
         r.printerOn = -1;
         r.pageBell = 1;  // only -1 is yes
       },
       {{6, "N"}, {7, "Y"}, {8, "N"}}},
      {"conference without leading blanks",
       {},
       [](CallRecord& r) { r.currentConference = "  7 "; },
       {{24, "7 "}}},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    const auto file = With(Fixture(), c.fileChanges);
    ReadText(f, ReadDoorSys, "DOOR.SYS", CrLf(file));
    f.door.record.minutesLeftNow = 45;
    if (c.during != nullptr) c.during(f.door.record);
    WriteDoorSys(f.door);
    // The inner With applies the date form common to the cases, the outer one the case's own
    // lines. The order matters: for the empty date, "--" has to replace "01-15-94".
    EXPECT_EQ(WrittenLines(f, "DOOR.SYS"), With(With(file, {{17, "01-15-94"}}), c.written))
        << c.what;
  }
}

TEST(DoorSys, WrittenFileEndsBeforeTheFirstEmptyLineOf33To37) {
  const struct {
    int emptyLine;  // 0: none
    std::size_t lines;
  } cases[] = {{0, 52}, {33, 32}, {34, 33}, {35, 34}, {36, 35}, {37, 36}};
  for (const auto& c : cases) {
    FakeDoor f;
    std::map<int, std::string> changes;
    // With counts lines from 1, so the 0 that stands for no change must not reach it.
    if (c.emptyLine != 0) changes[c.emptyLine] = "";
    ReadText(f, ReadDoorSys, "DOOR.SYS", CrLf(With(Fixture(), changes)));
    WriteDoorSys(f.door);
    EXPECT_EQ(WrittenLines(f, "DOOR.SYS").size(), c.lines) << c.emptyLine;
  }
}

TEST(DoorSys, AShortFileIsWrittenBackWith32Lines) {
  FakeDoor f;
  ReadText(f, ReadDoorSys, "DOOR.SYS", CrLf(FirstLines(Fixture(), 20)));
  WriteDoorSys(f.door);
  const auto lines = WrittenLines(f, "DOOR.SYS");
  // Stops the test here on a wrong count, since the next check indexes into the list.
  ASSERT_EQ(lines.size(), 32u);
  EXPECT_EQ(lines[20], "0");  // line 21, page length, from an empty line
}

TEST(DoorSys, Failures) {
  FakeDoor f;
  // No file has been written to the door's directory, so the read fails.
  f.door.record.dropFilePath = "DOOR.SYS";
  auto failure = FailureOf([&] { ReadDoorSys(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 30);
  // The type is set even though the read failed, so the reader assigns it before it needs the
  // file.
  EXPECT_EQ(f.door.record.dropFileType, 3);

  f.door.record.dropFilePath = "NODIR\\DOOR.SYS";
  failure = FailureOf([&] { WriteDoorSys(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 76);
  // Checks the kit's own location, not the one carried by the failure: it must not be put back
  // while the exception leaves the writer.
  EXPECT_EQ(f.door.kit.location, 9919);  // the writer's code is in force for the report
}

}  // namespace
