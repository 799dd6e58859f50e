// The status bar and help line: golden rows 24 and 25 (text and attributes) and the time
// accounting the drop-file writers store.
#include "tamarack/display/status_bar.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/fake_door.h"

namespace tamarack {
namespace {

// Attributes of a row as letters: "." black on grey, "n" the node field, "b" the blinking
// sysop flag.
std::string Attrs(const testing::FakeDoor& f, int row) {
  // One letter per column turns 80 attributes into a string that can be compared at once, and a
  // failure shows the column at fault. An attribute outside the three known ones becomes "?",
  // which no expected string contains.
  std::string out;
  for (int col = 1; col <= 80; ++col) {
    switch (f.screen.At(row, col).attr) {
      case 0x70:
        out += '.';
        break;
      case 0x4E:
        out += 'n';
        break;
      case 0xF0:
        out += 'b';
        break;
      default:
        out += '?';
    }
  }
  return out;
}

const std::string kPlain(80, '.');
const std::string kNode = "nn" + std::string(78, '.');
// The parts add up to the full row, 2 + 71 + 1 + 6 = 80, which puts the flag in column 74,
// directly behind the minutes.
const std::string kNodeAndFlag = "nn" + std::string(71, '.') + "b" + std::string(6, '.');

// Sets what the cases have in common; each setup then overrides the fields it is about. The local
// display must be on here, because with it off nothing is drawn.
void Caller(testing::FakeDoor& f, int type, const char* rate, int localMode) {
  CallRecord& r = f.door.record;
  r.dropFileType = static_cast<Int>(type);
  r.connectRate = rate;
  r.localMode = static_cast<Int>(localMode);
  r.localDisplay = -1;
  r.doorName = "Marigold!";
  r.doorVersion = " v1.10";
  r.lastCallDate = "03-14-94";
  r.ansiCapable = -1;
}

// The setup runs on a fresh door, and the rows are compared as full 80-column strings, so trailing
// blanks in the expected text matter.
struct BarCase {
  const char* name;
  std::function<void(testing::FakeDoor&)> setup;
  std::string row24, attrs24, row25;
};
void PrintTo(const BarCase& c, std::ostream* os) {
  *os << c.name;
}

const std::vector<BarCase> kBarCases = {
    {"DoorSysRemoteAcrossMidnight",
     [](testing::FakeDoor& f) {
       Caller(f, 3, "14400", 0);
       CallRecord& r = f.door.record;
       r.nodeNumber = 3;
       r.errorCorrecting = -1;
       r.userName = "JOHN Q PUBLIC";
       r.callStartTime = "23:40";
       // The text "23:40" is shown as it stands, while this number is what the minutes used are
       // counted from. The two are set separately and have to agree.
       r.callStartMinute = 23 * 60 + 40;
       r.doorStartMinute = 23 * 60 + 50;
       r.minutesLeft = 60;
       // A negative adjustment adds time. The minutes left are 60 + 10 - 20 in the door = 50, the
       // figure shown in row 25.
       r.timeAdjust = -10;
       r.securityLevel = 101;
       f.door.kit.securityLevelAtStart = 100;
       r.timesOn = 12345;
       r.uploads = 4;
       r.downloads = 27;
       // Ten past midnight is minute 10, before the door's start at 1430, so a day is added: 1450
       // - 1430 = 20 minutes in the door and 1450 - 1420 = 30 used.
       f.clock.Set(1994, 3, 16, 0, 10, 0);
     },
     "3 (14400E) JOHN Q PUBLIC       Marigold! v1.10                         30 23:40 ", kNode,
     "G (03-14-94)  Sec(100)=101Times On=12,345  Up:Dn=4:27      HOME=Help   50 00:10 "},
    {"DoorSysLocalFourDigitMinutesUsed",
     [](testing::FakeDoor& f) {
       Caller(f, 3, "LOCAL", 1);
       CallRecord& r = f.door.record;
       r.nodeNumber = 1;
       // The flag is set, yet the expected row has no "E" behind LOCAL: the mark appears just for
       // the remote callers in this table.
       r.errorCorrecting = -1;
       r.userName = "SysOp";
       // Without ANSI, row 25 opens with "A" instead of "G".
       r.ansiCapable = 0;
       r.lastCallDate = "031494";
       r.callStartTime = "07:00";
       r.callStartMinute = 7 * 60;
       // From 23:20 to 23:45 is 25 minutes in the door, so 999 - 25 = 974 are left. Since 07:00,
       // 1005 minutes have been used, which needs the four-digit form of the field.
       r.doorStartMinute = 23 * 60 + 20;
       r.minutesLeft = 999;
       r.securityLevel = 255;
       f.door.kit.securityLevelAtStart = 255;
       r.timesOn = 5;
       f.clock.Set(1994, 3, 15, 23, 45, 30);
     },
     "1 (LOCAL) SysOp                Marigold! v1.10                       1005 07:00 ", kNode,
     "A (031494)    Sec(255)=255Times On= 5   Up:Dn=0:0          HOME=Help  974 23:45 "},
    {"PcboardRemote",
     [](testing::FakeDoor& f) {
       Caller(f, 1, "2400", 0);
       CallRecord& r = f.door.record;
       // A two-digit node fills both columns of its field, so the rate follows with no space
       // between.
       r.nodeNumber = 12;
       r.errorCorrecting = 1;
       r.userName = "MARY JONES";
       r.sysopFlag = "X";
       r.callStartTime = "09:55";
       r.callStartMinute = 9 * 60 + 55;
       r.doorStartMinute = 9 * 60 + 57;
       r.minutesLeft = 1500;
       // A positive adjustment takes time away: 1500 - 2 - 3 minutes in the door = 1495.
       r.timeAdjust = 2;
       r.securityLevel = 22;
       f.door.kit.securityLevelAtStart = 20;
       r.timesOn = 1234;
       r.downloads = 12;
       f.clock.Set(1994, 3, 15, 10, 0, 0);
     },
     "12(2400E) MARY JONES           Marigold! v1.10                          5X09:55 ",
     kNodeAndFlag,
     "G (03-14-94)  Sec(20)=22  Times On=1,234  Up:Dn=0:12       HOME=Help 1495 10:00 "},
    {"PcboardLocal",
     [](testing::FakeDoor& f) {
       Caller(f, 1, "LOCAL", 1);
       CallRecord& r = f.door.record;
       r.nodeNumber = 1;
       r.errorCorrecting = 1;
       r.userName = "SYSOP";
       // A blank flag shows no letter, but its cell keeps the blinking attribute, so the expected
       // attributes match those of the remote case.
       r.sysopFlag = " ";
       r.callStartTime = "10:00";
       r.callStartMinute = 600;
       r.doorStartMinute = 600;
       r.minutesLeft = 30;
       r.securityLevel = 110;
       f.door.kit.securityLevelAtStart = 110;
       r.timesOn = 100;
       r.uploads = 7;
       // Seconds are ignored: at 59 seconds past the start, the minutes used are still 0 and all
       // 30 are left.
       f.clock.Set(1994, 3, 15, 10, 0, 59);
     },
     "1 (LOCAL) SYSOP                Marigold! v1.10                          0 10:00 ",
     kNodeAndFlag,
     "G (03-14-94)  Sec(110)=110Times On=100  Up:Dn=7:0          HOME=Help   30 10:00 "},
};

class StatusBarGolden : public ::testing::TestWithParam<BarCase> {};

TEST_P(StatusBarGolden, RowsAndAttributes) {
  testing::FakeDoor f;
  GetParam().setup(f);
  StatusBar(f.door);
  EXPECT_EQ(f.Row(24), GetParam().row24);
  EXPECT_EQ(Attrs(f, 24), GetParam().attrs24);
  EXPECT_EQ(f.Row(25), GetParam().row25);
  EXPECT_EQ(Attrs(f, 25), kPlain);
}

INSTANTIATE_TEST_SUITE_P(Callers, StatusBarGolden, ::testing::ValuesIn(kBarCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(StatusBar, TimeAccounting) {
  // The first row holds the inputs and the second the four results stored in the record. A door
  // start later than the clock means midnight has passed, and 1440 is added to the clock.
  struct TimeCase {
    int doorStart, callStart, now, minutesLeft, timeAdjust;
    int clockMinute, minutesInDoor, minutesUsed, minutesLeftNow;
  };
  // The minutes left are the allowance less the adjustment less the time in the door: 60 + 10 - 15
  // = 55. The result is held between 0 and 32767: 10 - 30 gives 0, and 32767 + 10 stays at 32767.
  // With a door start of 0 and a call start of 1380, the day is added to the call's time alone: 30
  // + 1440 - 1380 = 90.
  const TimeCase cases[] = {
      // started 23:50, caller on since 23:40, shown at 00:10
      {1430, 1420, 10, 60, 0, 1450, 20, 30, 40},
      // two Time+ presses and 15 minutes in the door; then 70 minutes: never below 0
      {720, 660, 735, 60, -10, 735, 15, 75, 55},
      {720, 660, 790, 60, -10, 790, 70, 130, 0},
      // logged on before midnight, door started after it
      {0, 1380, 30, 10, 0, 30, 30, 90, 0},
      {600, 600, 600, 0, 0, 600, 0, 0, 0},
      // beyond a 16-bit field the value is held at its limit
      {600, 600, 600, 32767, -10, 600, 0, 0, 32767},
  };
  for (const TimeCase& c : cases) {
    SCOPED_TRACE(c.now);
    testing::FakeDoor f;
    CallRecord& r = f.door.record;
    // With the display off the four times must still be worked out, since they are used for more
    // than the bar.
    r.localDisplay = 0;
    r.doorStartMinute = static_cast<Int>(c.doorStart);
    r.callStartMinute = static_cast<Int>(c.callStart);
    r.minutesLeft = static_cast<Int>(c.minutesLeft);
    r.timeAdjust = static_cast<Int>(c.timeAdjust);
    f.clock.Set(1994, 3, 15, c.now / 60, c.now % 60, 17);
    StatusBar(f.door);
    EXPECT_EQ(r.clockMinute, c.clockMinute);
    EXPECT_EQ(r.minutesInDoor, c.minutesInDoor);
    EXPECT_EQ(r.minutesUsed, c.minutesUsed);
    EXPECT_EQ(r.minutesLeftNow, c.minutesLeftNow);
    EXPECT_EQ(f.Row(24), std::string(80, ' ')) << "nothing is drawn with the display off";
  }
}

TEST(StatusBar, MinuteFieldsWidenAbove999) {
  struct WidthCase {
    int minutes;
    const char* cells;  // columns 70-74
  };
  const WidthCase cases[] = {{999, " 999 "}, {1000, "1000 "}, {5, "   5 "}};
  for (const WidthCase& c : cases) {
    testing::FakeDoor f;
    Caller(f, 3, "2400", 0);
    CallRecord& r = f.door.record;
    f.clock.Set(1994, 3, 15, 23, 59, 0);
    // 23:59 is minute 1439, so no time has passed in the door and the minutes left equal the
    // allowance. Moving the call start back by the same number makes the minutes used equal too:
    // 1439 - 1000 = 439 gives 1000.
    r.doorStartMinute = 1439;
    r.callStartMinute = static_cast<Int>(1439 - c.minutes);
    r.minutesLeft = static_cast<Int>(c.minutes);
    StatusBar(f.door);
    // Column 70 is index 69. A value up to 999 leaves that column blank, and 1000 takes it; the
    // last cell stays free in all three cases.
    EXPECT_EQ(f.Row(24).substr(69, 5), c.cells) << "minutes used " << c.minutes;
    EXPECT_EQ(f.Row(25).substr(69, 5), c.cells) << "minutes left " << c.minutes;
  }
}

TEST(StatusBar, TimesOnPictures) {
  struct TimesOnCase {
    int timesOn;
    const char* shown;
  };
  // Below 10 the number has a space or minus sign in front and a space behind. From 10 on it is
  // printed bare, and from 1000 with a comma.
  const TimesOnCase cases[] = {
      {5, " 5 "},      {0, " 0 "},        {-3, "-3 "},       {10, "10"},
      {99, "99"},      {100, "100"},      {999, "999"},      {1000, "1,000"},
      {9999, "9,999"}, {10000, "10,000"}, {32767, "32,767"},
  };
  for (const TimesOnCase& c : cases) {
    testing::FakeDoor f;
    Caller(f, 3, "2400", 0);
    f.door.record.timesOn = static_cast<Int>(c.timesOn);
    StatusBar(f.door);
    // The upload figures follow directly behind the number, so they move right as it grows;
    // including them in the comparison catches a wrong width.
    const std::string expected = std::string("Times On=") + c.shown + "  Up:Dn=0:0";
    EXPECT_EQ(f.Row(25).substr(26, expected.size()), expected);
  }
}

TEST(StatusBar, LongNamesMoveTheProductNameAndNeverLeaveTheRow) {
  testing::FakeDoor f;
  Caller(f, 3, "2400", 0);
  CallRecord& r = f.door.record;
  // Marks in the first and last output rows would move or vanish if text running past column 80
  // made the screen scroll.
  f.screen.Put(1, 1, platform::Cell{'T', 7});
  f.screen.Put(23, 1, platform::Cell{'B', 7});
  r.userName = std::string(30, 'N');  // columns 10-39, past the centre column 32
  StatusBar(f.door);
  // The name ends in column 39, so the product name can't keep its place at 32 and follows after
  // two spaces instead.
  EXPECT_EQ(f.Row(24).substr(37, 19), "NN  Marigold! v1.10");
  r.userName = std::string(200, 'N');
  StatusBar(f.door);
  // Node and rate take 9 columns, which leaves 61 for the name up to column 70; the rest of the
  // 200 characters is cut off.
  EXPECT_EQ(f.Row(24).substr(0, 70), "0 (2400) " + std::string(61, 'N'));
  EXPECT_EQ(f.screen.At(1, 1).ch, 'T') << "the screen did not scroll";
  EXPECT_EQ(f.screen.At(23, 1).ch, 'B');
  EXPECT_EQ(f.Row(25).substr(0, 3), "G (");
}

TEST(StatusBar, LeavesTheOutputAreaAndCursorAsTheDoorHadThem) {
  testing::FakeDoor f;
  Caller(f, 3, "2400", 0);
  CallRecord& r = f.door.record;
  // The tracked position differs from where the screen's cursor stands, so the checks below show
  // that it is placed from the record after the bar is drawn.
  r.cursorRow = 7;
  r.cursorCol = 33;
  r.helpLineShown = 1;
  // The odd colour proves that the call sets 15 on 0 at the end rather than leaving or restoring
  // what it found.
  f.screen.SetColour(4, 1);
  StatusBar(f.door);
  EXPECT_EQ(r.helpLineShown, 0);
  EXPECT_EQ(f.screen.ScrollTop(), 1);
  EXPECT_EQ(f.screen.ScrollBottom(), 23);
  EXPECT_EQ(f.screen.CursorRow(), 7);
  EXPECT_EQ(f.screen.CursorCol(), 33);
  EXPECT_TRUE(f.screen.CursorVisible());
  EXPECT_EQ(f.screen.Attribute(), 0x0F);
}

const std::string kToggles =
    "  F3=Print[Y]  F4=Page[N]  F5=Shell  F7=Alarm[Y]  F8=Dump  F9=Display  F10=Chat ";

TEST(HelpBar, KeyLegendForPcboardAndOtherDropFiles) {
  struct HelpCase {
    int type, node;
    std::string row24;
  };
  // Types 1 and 2 share the legend with the ALT keys, and type 3 has the shorter one without them.
  // Node 12 again uses up the space in front of the text.
  const HelpCase cases[] = {
      {1, 12,
       "12ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1A = Level+   \x1B = "
       "Level- "},
      {2, 4,
       "4 ALT-N = NEXT   ALT-X = DOS    \x18 = Time+   \x19 = Time-   \x1A = Level+   \x1B = "
       "Level- "},
      {3, 5,
       "5  \x18 = Add Time     \x19 = Subtract Time     \x1A = Add Level     \x1B = Subtract "
       "Level  "},
  };
  for (const HelpCase& c : cases) {
    testing::FakeDoor f;
    Caller(f, c.type, "2400", 0);
    CallRecord& r = f.door.record;
    r.nodeNumber = static_cast<Int>(c.node);
    r.printerOn = -1;
    r.pageBell = 1;  // only -1 counts as on
    r.callerAlarm = -1;
    r.cursorRow = 3;
    r.cursorCol = 4;
    HelpBar(f.door);
    EXPECT_EQ(r.helpLineShown, 1);
    EXPECT_EQ(f.Row(24), c.row24) << "type " << c.type;
    EXPECT_EQ(Attrs(f, 24), kNode);
    EXPECT_EQ(f.Row(25), kToggles);
    EXPECT_EQ(Attrs(f, 25), kPlain);
    EXPECT_EQ(f.screen.ScrollBottom(), 23);
    EXPECT_EQ(f.screen.CursorRow(), 3);
    EXPECT_EQ(f.screen.CursorCol(), 4);
    EXPECT_TRUE(f.screen.CursorVisible());
  }
}

TEST(HelpBar, SecondPressBringsTheStatusBarBack) {
  // The first call finds the flag at 0 and draws the legend; the second finds it at 1, clears it
  // and draws the status bar.
  testing::FakeDoor f;
  Caller(f, 3, "2400", 0);
  f.door.record.userName = "ANN";
  HelpBar(f.door);
  EXPECT_EQ(f.Row(25).substr(0, 11), "  F3=Print[");
  HelpBar(f.door);
  EXPECT_EQ(f.door.record.helpLineShown, 0);
  EXPECT_EQ(f.Row(24).substr(0, 13), "0 (2400) ANN ");
  EXPECT_EQ(f.Row(25).substr(0, 3), "G (");
}

TEST(HelpBar, WithTheDisplayOffOnlyTheFlagChanges) {
  testing::FakeDoor f;
  Caller(f, 3, "2400", 0);
  // The flag must keep step with the key presses even when neither line can be seen, so both calls
  // are checked.
  f.door.record.localDisplay = 0;
  HelpBar(f.door);
  EXPECT_EQ(f.door.record.helpLineShown, 1);
  EXPECT_EQ(f.Row(24), std::string(80, ' '));
  HelpBar(f.door);
  EXPECT_EQ(f.door.record.helpLineShown, 0);
  EXPECT_EQ(f.Row(24), std::string(80, ' '));
}

}  // namespace
}  // namespace tamarack
