// Writing PCBoard's files back: records in place with every untouched byte as read, the
// hang-up write, the caller log's 64-byte lines and the day number.
#include <gtest/gtest.h>

#include "kit/dropfiles/pcboard.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::CallRecord;
using tamarack::Door;
using tamarack::testing::FakeDoor;
namespace fx = tamarack::testing::pcboard;

// Works on its own copy, so the fixture passed in is untouched. The bytes from `at` are
// overwritten one for one, which keeps the length and later offsets the same as long as `with`
// ends inside the record.
std::string Patched(std::string bytes, std::size_t at, std::string_view with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

// The fixture set read as start-up would, with the clock at 10:30 on 15 March 1994 and the
// time accounting as the status bar leaves it after 15 minutes in the door.
struct PcboardDoor : FakeDoor {
  // The order matters: the files must be on disk and the path set before the reader runs. The two
  // time fields are set last, so they hold 30 whatever the read stored, and every test below
  // starts from the same accounting.
  explicit PcboardDoor(bool usersSys) : type2(usersSys) {
    fx::WriteSet(dir.Path());
    clock.Set(1994, 3, 15, 10, 30, 0);
    door.record.dropFilePath = (dir / (usersSys ? "USERS.SYS" : "PCBOARD.SYS")).string();
    tamarack::LocationScope scope(door.kit.location, 11);
    usersSys ? tamarack::ReadUsersSys(door, scope) : tamarack::ReadPcboardSys(door, scope);
    door.record.minutesUsed = 30;
    door.record.minutesLeftNow = 30;
  }
  void Write() {
    // The starting location for a write. The failure tests expect other numbers than this one, so
    // the writers must move the location on before the step that fails.
    tamarack::LocationScope scope(door.kit.location, 9905);
    type2 ? tamarack::WriteUsersSys(door, scope) : tamarack::WritePcboardSys(door);
  }
  // Remembers which reader filled the record, so that Write() picks the writer of the same type.
  bool type2;
};

// The fixture holds other values at 54 and 109, so patching just those two bytes pairs into the
// expected image and comparing whole files shows both that the fields are written and that nothing
// else moves.
TEST(WritePcboardSys, RoundTripChangesOnlyTheTimeFields) {
  PcboardDoor f(false);
  f.Write();
  std::string expected = fx::PcboardSys();
  expected.replace(54, 2, fx::Le16(30));   // minutes used
  expected.replace(109, 2, fx::Le16(30));  // minutes left now
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS"), expected);
  EXPECT_EQ(f.dir.Read("CALLER3"), fx::CallerLog());
  EXPECT_EQ(f.dir.Read("USERS"), fx::UsersFile());
}

// Each value here is chosen to need cutting, padding or conversion on its way into a fixed-width
// field. Fields marked as not written back must still show what the file held.
TEST(WritePcboardSys, ChangedFieldsAsWritten) {
  PcboardDoor f(false);
  CallRecord& r = f.door.record;
  r.localDisplay = 0;
  r.printerOn = -1;
  r.pageBell = 1;
  r.callerAlarm = 12;  // cut to two characters
  r.sysopFlag = "";
  r.graphicsMode = "";
  r.nodeChatStatus = "BC";
  // One byte short of 51 K. The field counts whole kilobytes rounded down, so 52223 / 1024 is
  // stored as 50.
  r.downloadBytesAllowed = 51 * 1024 - 1;
  r.languageExt = " FR ";
  r.minutesLeftNow = 0;
  r.minutesUsed = -1;
  r.userName = "SOMEONE ELSE";  // not written back
  f.Write();
  const std::string out = f.dir.Read("PCBOARD.SYS");
  // Four two-character flags come first (" 0", "-1", " 1", " 1"), then the sysop flag at 8, two
  // bytes kept from the file at 9, graphics at 11 and node chat at 12. An empty text becomes a
  // blank, so that the fields after it stay at their offsets.
  EXPECT_EQ(out.substr(0, 13),
            " 0-1 1 1 -1 B");  // flags, blank sysop flag, as read, blank graphics
  EXPECT_EQ(out.substr(54, 2), fx::Le16(-1));
  EXPECT_EQ(out.substr(63, 2), fx::Le16(50));
  // Blanks around the extension are trimmed before it is padded to four characters.
  EXPECT_EQ(out.substr(80, 4), "FR  ");
  EXPECT_EQ(out.substr(84, 25), fx::Pad("JOHN Q PUBLIC", 25));
  EXPECT_EQ(out.substr(109, 2), fx::Le16(0));
  EXPECT_EQ(out.substr(128), fx::PcboardSys().substr(128));
}

TEST(WritePcboardSys, GraphicsOtherThanYComesBackAsN) {
  PcboardDoor f(false);
  // The constructor has already read the unpatched fixture, so the file has to be read a second
  // time for the "7" to reach the record.
  f.dir.Write("PCBOARD.SYS", Patched(fx::PcboardSys(), 11, "7"));
  tamarack::LocationScope scope(f.door.kit.location, 11);
  tamarack::ReadPcboardSys(f.door, scope);
  f.door.record.ansiOn = -1;  // the application forces colour on; the byte still says no
  f.Write();
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS").substr(11, 1), "N");
}

// Calls PcboardSysToWrite directly on a default record, with no door or file, to pin the
// formatting alone. A number takes a leading blank or a minus sign and is then cut to two
// characters: 12 becomes " 12" and then " 1", while -12 becomes "-1".
TEST(WritePcboardSys, FlagsAndTextsAsWritten) {
  const struct {
    tamarack::Int value;
    const char* written;
  } flags[] = {{-1, "-1"}, {0, " 0"}, {1, " 1"}, {12, " 1"}, {-12, "-1"}};
  for (const auto& c : flags) {
    CallRecord r;
    r.printerOn = c.value;
    EXPECT_EQ(tamarack::PcboardSysToWrite(r, fx::PcboardSys(), 1).substr(2, 2), c.written)
        << c.value;
  }
  CallRecord r;
  r.graphicsMode = "N";
  r.sysopFlag = "XY";
  const std::string rec = tamarack::PcboardSysToWrite(r, fx::PcboardSys(), 1);
  EXPECT_EQ(rec.substr(8, 1), "X");
  EXPECT_EQ(rec.substr(11, 1), "N");
  EXPECT_EQ(rec.substr(12, 1), " ");
  // The fixture is longer than this. Just the 128-byte record is built, and what follows it in the
  // file is left to the in-place write.
  EXPECT_EQ(rec.size(), 128u);
}

// A file that PCBoard wrote shorter than usual keeps its length; a missing one is created.
TEST(WritePcboardSys, WritesTheRecordInPlace) {
  PcboardDoor f(false);
  f.dir.Write("PCBOARD.SYS", fx::PcboardSys() + std::string(1000, 'Z'));
  f.Write();
  // The fixture is 144 bytes, so with 1000 added the size must stay 1144: the write may neither
  // truncate the file nor append to it.
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS").size(), 1144u);
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS").substr(128),
            fx::PcboardSys().substr(128) + std::string(1000, 'Z'));
  std::filesystem::remove(f.dir / "PCBOARD.SYS");
  f.Write();
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS").substr(0, 40), fx::PcboardSys().substr(0, 40));
  // With no old file there is no tail to keep, so the new file is exactly one record long.
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS").size(), 128u);
}

// Type 2 writes both files: PCBOARD.SYS changes in the same two time fields as for type 1, and
// USERS.SYS in the three places patched below.
TEST(WriteUsersSys, RoundTrip) {
  PcboardDoor f(true);
  f.door.record.languageExt = "XXXX";  // type 2 keeps the extension as read
  f.Write();
  std::string pcboardSys = fx::PcboardSys();
  pcboardSys.replace(54, 2, fx::Le16(30));
  pcboardSys.replace(109, 2, fx::Le16(30));
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS"), pcboardSys);
  std::string usersSys = fx::UsersSys();
  usersSys[39] = '\x01';                     // updated
  usersSys.replace(134, 6, "10:30 ");        // last time on
  usersSys.replace(250, 4, fx::Le32(4464));  // messages read: sign-extended low 16 bits of 70000
  EXPECT_EQ(f.dir.Read("USERS.SYS"), usersSys);
  EXPECT_EQ(f.dir.Read("CALLER3"), fx::CallerLog());
}

TEST(WriteUsersSys, ChangedFieldsAsWritten) {
  PcboardDoor f(true);
  CallRecord& r = f.door.record;
  r.defaultProtocol = "";
  // These values overflow their fields on purpose. The low bits are kept and no error is raised:
  // 70000 is stored as 4464 in two bytes, 300 as 44 in one byte, and 65544 downloads as 8.
  r.securityLevel = 70000;
  r.pageLength = 300;
  r.uploads = -1;
  r.downloads = 65536 + 8;
  r.timeAdjust = -10;
  r.messagesLeft = -2;
  r.userName = "CHANGED";  // not written back
  f.Write();
  const std::string out = f.dir.Read("USERS.SYS");
  EXPECT_EQ(out.substr(40, 26), fx::Pad("JOHN Q PUBLIC", 26, '\0'));
  // The day number of the last call moves on only when the write is a hang-up;
  // HangUpWrite.UsersSys covers the other side.
  EXPECT_EQ(out.substr(132, 2), fx::Le16(34400));  // no hang-up: as read
  EXPECT_EQ(out.substr(141, 1), " ");
  EXPECT_EQ(out.substr(145, 2), fx::Le16(70000 - 65536));
  EXPECT_EQ(out.substr(149, 1), fx::Byte(300 - 256));
  EXPECT_EQ(out.substr(150, 2), fx::Le16(-1));
  EXPECT_EQ(out.substr(152, 2), fx::Le16(8));
  // The adjustment is added to the 12 minutes already in the file, and the 30 minutes of this call
  // are left out until hang-up.
  EXPECT_EQ(out.substr(220, 2), fx::Le16(12 - 10));
  EXPECT_EQ(out.substr(254, 4), fx::Le32(-2));
  EXPECT_EQ(out.substr(258), fx::UsersSys().substr(258));
}

TEST(WriteUsersSys, MessagesReadKeepsTheLow16BitsSignExtended) {
  const struct {
    long read;
    // Bit 15 decides the sign of the result: 0x18000 keeps 0x8000 and becomes -32768, and
    // 0x7FFFFFFF keeps 0xFFFF and becomes -1. The upper half of the value read is dropped in each
    // case.
    long written;
  } cases[] = {{5, 5}, {70000, 4464}, {0x18000, -32768}, {-1, -1}, {0x7FFFFFFF, -1}};
  for (const auto& c : cases) {
    CallRecord r;
    const std::string rec = tamarack::UsersSysToWrite(
        r, Patched(fx::UsersSys(), 250, fx::Le32(c.read)).substr(0, 258), "12:00", 0);
    EXPECT_EQ(rec.substr(250, 4), fx::Le32(c.written)) << c.read;
  }
}

TEST(HangUpWrite, PcboardSys) {
  for (bool local : {false, true}) {  // type 1 writes the caller log in local mode too
    PcboardDoor f(false);
    CallRecord& r = f.door.record;
    r.hangUpRequested = 1;
    r.localMode = local ? 1 : 0;
    r.sysopFlag = "X";
    r.doorName = "Marigold!";
    f.Write();
    // Nine characters of flags plus 119 blanks make the 128 bytes. On hang-up the record is
    // rebuilt instead of patched, so the name and times are blanked too, yet the bytes after it
    // survive.
    const std::string fresh = "-1 0 0-1X" + std::string(119, ' ');
    EXPECT_EQ(f.dir.Read("PCBOARD.SYS"), fresh + fx::PcboardSys().substr(128));
    const std::string log = f.dir.Read("CALLER3");
    // Two lines from the fixture plus the four of the entry. The size is asserted first because
    // the substr calls below depend on it.
    ASSERT_EQ(log.size(), 6u * 64);
    EXPECT_EQ(log.substr(0, 128), fx::CallerLog());
    EXPECT_EQ(log.substr(128), fx::Pad("      Logged off from (Marigold!)", 62) + "\r\n" +
                                   fx::Pad("      Minutes Used: 30", 62) + "\r\n" +
                                   fx::Pad("03-15-94 (10:30) (3) JOHN Q PUBLIC Off Normally", 62) +
                                   "\r\n" + std::string(62, '*') + "\r\n");
  }
}

TEST(HangUpWrite, UsersSys) {
  for (bool local : {false, true}) {  // type 2 writes no caller log in local mode
    PcboardDoor f(true);
    CallRecord& r = f.door.record;
    r.hangUpRequested = 1;
    r.localMode = local ? 1 : 0;
    r.timeAdjust = 5;
    f.Write();
    EXPECT_EQ(f.dir.Read("PCBOARD.SYS"),
              "-1 0 0-1 " + std::string(119, ' ') + fx::PcboardSys().substr(128));
    // Local mode leaves the log at its two fixture lines, while the two system files are still
    // written in full.
    EXPECT_EQ(f.dir.Read("CALLER3").size(), (local ? 2u : 6u) * 64) << local;
    const std::string out = f.dir.Read("USERS.SYS");
    EXPECT_EQ(out.substr(132, 2), fx::Le16(34407));        // 15 March 1994
    EXPECT_EQ(out.substr(220, 2), fx::Le16(12 + 5 + 30));  // earlier + adjustment + this call
  }
}

TEST(CallerLog, NodeNumberAndLineShape) {
  const struct {
    int node;
    const char* file;
  } cases[] = {{0, "CALLER"}, {3, "CALLER3"}, {12, "CALLER12"}};
  for (const auto& c : cases) {
    PcboardDoor f(false);
    CallRecord& r = f.door.record;
    r.hangUpRequested = 1;
    // Changed after the read, so the log's name must follow the record's node number at the time
    // of writing. Node 0 adds no digits.
    r.nodeNumber = static_cast<tamarack::Int>(c.node);
    r.minutesUsed = -4;
    r.userName = "  A NAME THAT GOES ON AND ON AND ON AND ON AND ON AND ON  ";
    r.doorName = "D";
    f.Write();
    const std::string log = f.dir.Read(c.file);
    ASSERT_EQ(log.size() % 64, 0u) << c.file;
    // An entry is four lines of 64 bytes. Taking it from the end works whether the log was new or,
    // as for node 3, already held lines.
    const std::string entry = log.substr(log.size() - 256);
    EXPECT_EQ(entry.substr(64, 62), fx::Pad("      Minutes Used:-4", 62));
    // Shows the trimmed name and the cut at 62 characters. The text before the name takes 21
    // characters for a one-digit node, so the 54-character name overruns and "Off Normally" is
    // lost, but the line end stays in place.
    EXPECT_EQ(entry.substr(128, 64),
              ("03-15-94 (10:30) (" + std::to_string(c.node) +
               ") A NAME THAT GOES ON AND ON AND ON AND ON AND ON AND ON Off Normally")
                      .substr(0, 62) +
                  "\r\n");
  }
}

// The log's lines are records: a broken last line is overwritten, not followed.
TEST(CallerLog, GoesAfterTheLastWholeLine) {
  PcboardDoor f(false);
  // The file is 128 + 7 bytes, which holds two whole lines. The entry starts at 128 and covers the
  // fragment, giving 384 bytes and not 391.
  f.dir.Write("CALLER3", fx::CallerLog() + "partial");
  f.door.record.hangUpRequested = 1;
  f.Write();
  const std::string log = f.dir.Read("CALLER3");
  EXPECT_EQ(log.size(), 6u * 64);
  EXPECT_EQ(log.substr(128, 8), "      Lo");
}

TEST(CallerLog, CreatedWhenMissing) {
  PcboardDoor f(false);
  std::filesystem::remove(f.dir / "CALLER3");
  f.door.record.hangUpRequested = 1;
  f.Write();
  EXPECT_EQ(f.dir.Read("CALLER3").size(), 256u);
}

// The number is the years since 1900 times 365.25, rounded down, plus the day and the days before
// the month in a common year. For 1994 that is 34333 + 15 + 59 = 34407. Both 1996 rows come to
// 35124, and 2080 wraps round to 210.
TEST(PcboardDayNumber, FromTheDate) {
  const struct {
    int year, month, day, number;
  } cases[] = {
      {1994, 3, 15, 34407},  // 94 x 365.25 rounded down, plus 15, plus 59
      {1900, 1, 1, 1},
      {1996, 2, 29, 35064 + 29 + 31},  // no leap day counted
      {1996, 3, 1, 35064 + 1 + 59},
      {2030, 12, 31, 47482 + 31 + 334},
      {2080, 1, 1, 65745 + 1 - 65536},  // low 16 bits
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamarack::PcboardDayNumber(c.year, c.month, c.day), c.number) << c.year;
  }
}

TEST(WritePcboardFiles, Failures) {
  struct Case {
    const char* what;
    bool usersSys;
    bool hangUp;
    const char* dropFile;  // replaces the drop-file path (below the fixture directory)
    const char* callerLog;
    int location;
  };
  const Case cases[] = {
      {"PCBOARD.SYS in a missing directory", false, false, "NO/PCBOARD.SYS", nullptr, 9921},
      {"caller log in a missing directory", false, true, nullptr, "NO/CALLER", 9921},
      {"USERS.SYS in a missing directory", true, false, "NO/USERS.SYS", nullptr, 9924},
      {"caller log in a missing directory (type 2)", true, true, nullptr, "NO/CALLER", 180},
  };
  for (const Case& c : cases) {
    PcboardDoor f(c.usersSys);
    CallRecord& r = f.door.record;
    // The paths are changed after the constructor has read the set, so the failure can come only
    // from the write. The log cases also ask for a hang-up, since without one the log is not
    // touched.
    if (c.dropFile != nullptr) r.dropFilePath = (f.dir / c.dropFile).string();
    if (c.callerLog != nullptr) r.callerLogPath = (f.dir / c.callerLog).string();
    r.hangUpRequested = c.hangUp ? 1 : 0;
    try {
      f.Write();
      ADD_FAILURE() << c.what << ": no failure";
    } catch (const tamarack::RunTimeFailure& e) {
      EXPECT_EQ(e.errNum, 76) << c.what;
      // Read after Write()'s scope has been unwound, so the failing location must outlive the
      // exception. It tells apart two failures that share error 76.
      EXPECT_EQ(f.door.kit.location, c.location) << c.what;
    }
  }
}

TEST(WriteUsersSys, FailureWritingUsersSysAtItsOwnLocation) {
  PcboardDoor f(true);
  std::filesystem::remove(f.dir / "USERS.SYS");
  // A directory under the file's name makes opening it for writing fail even though the path
  // exists, which gives 9930 where a missing parent directory gives 9924.
  std::filesystem::create_directory(f.dir / "USERS.SYS");
  try {
    f.Write();
    ADD_FAILURE() << "no failure";
  } catch (const tamarack::RunTimeFailure&) {
    EXPECT_EQ(f.door.kit.location, 9930);
  }
  EXPECT_EQ(f.dir.Read("PCBOARD.SYS").substr(109, 2), fx::Le16(30));  // written before it
}

}  // namespace
