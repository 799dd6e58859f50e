// DOOR32.SYS: what each board writes read through the dispatch, the name, local and emulation
// rules, WWIV's seconds, short and long files, and that nothing is written back.
#include <gtest/gtest.h>

#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/door32_sys.h"
#include "kit/dropfiles/formats.h"
#include "tests/dropfiles/door32_cases.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// The example file of the format's own description, one line changed at a time.
std::vector<std::string> Example() {
  return {"0", "0", "38400", "Mystic 1.07", "1", "James Coyle", "g00r00", "255", "58", "1", "1"};
}

// Writes `bytes` as `diskName` and reads the configuration file naming `path`, and the drop
// file, as start-up does; fails the test when the read fails. Returns the location code in
// force afterwards.
int ReadThroughDispatch(FakeDoor& f, std::string_view path, std::string_view diskName,
                        std::string_view bytes) {
  f.dir.Write(diskName, bytes);
  f.dir.Write("DOOR.CFG", CrLf({std::string(path), "BBS", "Pat", "Sysop"}));
  f.door.kit.configPath = "DOOR.CFG";
  LocationScope scope(f.door.kit.location, 9907);
  const auto failure = FailureOf([&] {
    EXPECT_EQ(ReadConfigurationAndDropFile(f.door, scope), DropFileDispatch::kRead) << diskName;
  });
  EXPECT_FALSE(failure) << diskName << " failed " << failure->errNum;
  DeriveFirstNameAndLocalMode(f.door);
  return f.door.kit.location;
}

TEST(Door32Sys, WhatEachBoardWritesIsRead) {
  for (const Door32Case& c : Door32BoardCases()) {
    SCOPED_TRACE(c.board);
    FakeDoor f;
    EXPECT_EQ(ReadThroughDispatch(f, c.diskName, c.diskName, c.bytes), 21);
    const CallRecord& r = f.door.record;
    EXPECT_EQ(r.dropFileType, 11);
    for (const auto& [field, value] : c.fields) EXPECT_EQ(FieldText(r, field), value) << field;
    CallRecord parsed;
    const Door32Connection connection = ParseDoor32Sys(parsed, c.bytes, ReadContext{});
    EXPECT_EQ(connection.commType, c.commType);
    EXPECT_EQ(connection.handle, c.handle);
  }
}

TEST(Door32Sys, SetsWhatTheFormatLacks) {
  FakeDoor f;
  f.clock.Set(1994, 3, 15, 11, 36, 0);
  ReadThroughDispatch(f, "door32.sys", "door32.sys", CrLf(Example()));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.callStartTime, "11:36");
  EXPECT_EQ(r.callStartMinute, 696);
  EXPECT_EQ(r.timesOn, 1);
  EXPECT_EQ(r.lastCallDate, "01-01-80");
  EXPECT_EQ(r.userIsSysop, 1);  // user record 1
  EXPECT_EQ(r.localMode, 0);    // comm type 0 all the same
}

TEST(Door32Sys, NameRecognisedInEitherCaseAndNeverTakenForDoorSys) {
  const struct {
    const char* path;
    const char* diskName;
    int type;
  } cases[] = {
      {"DOOR32.SYS", "DOOR32.SYS", 11},
      {"door32.sys", "door32.sys", 11},
      {"node3\\door32.sys", "node3/door32.sys", 11},
      {"Door32.Sys", "door32.sys", 11},
      {"DOOR.SYS", "DOOR.SYS", 3},
      {"node3\\DOOR.SYS", "node3/door.sys", 3},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    std::filesystem::create_directories(f.dir / "node3");
    // Both files beside each other, each with its own content.
    f.dir.Write("node3/door.sys", TextFixture("DOOR.SYS"));
    f.dir.Write("DOOR.SYS", TextFixture("DOOR.SYS"));
    ReadThroughDispatch(f, c.path, c.diskName,
                        c.type == 11 ? CrLf(Example()) : TextFixture("DOOR.SYS"));
    EXPECT_EQ(f.door.record.dropFileType, c.type) << c.path;
  }
}

TEST(Door32Sys, NeverALocalCall) {
  const struct {
    const char* commType;
    const char* baud;
  } cases[] = {{"0", "0"}, {"0", "38400"}, {"1", "0"}, {"2", "115200"}, {"0", ""}, {"", ""}};
  for (const auto& c : cases) {
    FakeDoor f;
    ReadThroughDispatch(f, "door32.sys", "door32.sys",
                        CrLf(With(Example(), {{1, c.commType}, {3, c.baud}})));
    EXPECT_EQ(f.door.record.connectRate, c.baud) << c.commType << "/" << c.baud;
    EXPECT_EQ(f.door.record.baudText, c.baud);
    EXPECT_EQ(f.door.record.localMode, 0) << c.commType << "/" << c.baud;
  }
}

TEST(Door32Sys, LineValueRules) {
  const std::vector<FieldCase> cases = {
      // The handle (line 7) names the caller; the real name only when it is empty.
      {{{7, ""}}, {{"userName", "James Coyle"}, {"userAlias", ""}}},
      {{{6, ""}}, {{"userName", "g00r00"}}},
      {{{6, "  James Coyle  "}, {7, "  "}}, {{"userName", "James Coyle"}}},
      // The first and last names from the name: its first word (a handle's only one), the rest.
      {{}, {{"userFirstName", "g00r00"}, {"userLastName", ""}}},
      {{{7, ""}}, {{"userFirstName", "James"}, {"userLastName", "Coyle"}}},
      {{{7, "Joe  van Caller"}}, {{"userFirstName", "Joe"}, {"userLastName", "van Caller"}}},
      // Emulation: 0 ASCII, 1 ANSI, 2-4 fall back to ANSI; words in any case.
      {{{10, "0"}}, {{"ansiOn", "0"}, {"ansiCapable", "0"}}},
      {{{10, "2"}}, {{"ansiOn", "-1"}, {"ansiCapable", "-1"}}},
      {{{10, "3"}}, {{"ansiOn", "-1"}}},
      {{{10, "4"}}, {{"ansiOn", "-1"}}},
      {{{10, "5"}}, {{"ansiOn", "0"}}},
      {{{10, "-1"}}, {{"ansiOn", "0"}}},
      {{{10, "ansi"}}, {{"ansiOn", "-1"}, {"graphicsMode", "ansi"}}},
      {{{10, "Ascii"}}, {{"ansiOn", "0"}}},
      {{{10, "RIP"}}, {{"ansiOn", "0"}}},
      {{{10, ""}}, {{"ansiOn", "0"}}},
      // WWIV writes seconds (whole minutes kept); other boards minutes.
      {{{4, "WWIV 5.9.0"}, {9, "3600"}}, {{"minutesLeft", "60"}}},
      {{{4, "wwiv"}, {9, "119"}}, {{"minutesLeft", "1"}}},
      {{{4, "WWIVIAN BBS"}, {9, "60"}}, {{"minutesLeft", "60"}}},
      {{{4, "WWIV 5.9.0"}, {9, "9999999"}}, {{"minutesLeft", "32767"}}},
      {{{9, "99999"}}, {{"minutesLeft", "32767"}}},
      // Node below 1 is node 1; a serial port number as the handle (MBSE's DOS doors).
      {{{11, "0"}}, {{"nodeNumber", "1"}}},
      {{{11, "12"}}, {{"nodeNumber", "12"}}},
      {{{1, "1"}, {2, "2"}}, {{"comPort", "2"}}},
      {{{1, "1"}, {2, "1234"}}, {{"comPort", "0"}}},
      {{{1, "2"}, {2, "3"}}, {{"comPort", "0"}}},
      {{{8, "32768"}}, {{"securityLevel", "32768"}}},
  };
  ExpectFields(
      Example(), [](Door& d) { ReadDoor32Sys(d); }, "DOOR32.SYS", cases);
}

TEST(Door32Sys, ShortAndLongFiles) {
  const struct {
    const char* what;
    std::string bytes;
    const char* nodeNumber;
    const char* userName;
  } cases[] = {
      {"ten lines, no node", CrLf(FirstLines(Example(), 10)), "1", "g00r00"},
      {"extra lines after the eleventh", CrLf(With(Example(), {{12, "7"}, {13, "Somebody Else"}})),
       "1", "g00r00"},
      {"CR line ends", "0\r0\r38400\rMystic\r1\rJames Coyle\rg00r00\r255\r58\r1\r5\r", "5",
       "g00r00"},
      {"Ctrl-Z before the node line",
       Door32Lines(FirstLines(Example(), 10), "\n",
                   "\x1a"
                   "9\n"),
       "1", "g00r00"},
      {"empty file", "", "1", ""},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    ReadText(
        f, [](Door& d) { ReadDoor32Sys(d); }, "DOOR32.SYS", c.bytes);
    EXPECT_EQ(FieldText(f.door.record, "nodeNumber"), c.nodeNumber) << c.what;
    EXPECT_EQ(f.door.record.userName, c.userName) << c.what;
  }
}

TEST(Door32Sys, NeverWrittenBackAndTheHangUpExitIs62) {
  const std::string bytes = CrLf(Example());
  FakeDoor f;
  ReadThroughDispatch(f, "door32.sys", "door32.sys", bytes);
  f.door.record.minutesLeftNow = 5;
  for (const Int hangUp : {Int{0}, Int{1}}) {
    f.door.record.hangUpRequested = hangUp;
    EXPECT_EQ(WriteDropFile(f.door), DropFileWrite::kNone);
  }
  EXPECT_EQ(f.dir.Read("door32.sys"), bytes);
  EXPECT_EQ(HangUpExitCode(ToInt(DropFileType::kDoor32Sys)), 62);
  EXPECT_FALSE(IsPcboardFormat(ToInt(DropFileType::kDoor32Sys)));
}

TEST(Door32Sys, MissingFileFails53At140) {
  FakeDoor f;
  f.door.record.dropFilePath = "DOOR32.SYS";
  const auto failure = FailureOf([&] { ReadDoor32Sys(f.door); });
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 140);
  EXPECT_EQ(f.door.record.dropFileType, 11);
}

}  // namespace
