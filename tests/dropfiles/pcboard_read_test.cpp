// Reading PCBoard's files: the fixture set as a BBS writes it, patched fields, derived paths,
// and the failures of missing, short and corrupted files.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/pcboard.h"
#include "tamarack/base/values.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::CallRecord;
using tamarack::Door;
using tamarack::testing::FakeDoor;
namespace fx = tamarack::testing::pcboard;

// What a reader's exception boils down to: the error number and the location code in force when it
// was raised, so a test can check which step failed as well as how.
struct Failure {
  int errNum;
  int location;
};

// Runs a reader as start-up does (under the dispatch's scope) and returns the failure it
// raised, if any.
std::optional<Failure> Read(FakeDoor& f, void (*reader)(Door&, tamarack::LocationScope&)) {
  // Declared outside the try block, so the scope still exists when the handler below reads the
  // location; inside it, the scope would be destroyed before the handler ran.
  tamarack::LocationScope scope(f.door.kit.location, 11);
  try {
    reader(f.door, scope);
  } catch (const tamarack::RunTimeFailure& e) {
    // A failure may carry its own location, and that one wins. Otherwise the code the reader last
    // left in the kit tells where it was.
    return Failure{e.errNum, e.location != tamarack::RunTimeFailure::kNoLocation
                                 ? e.location
                                 : f.door.kit.location};
  }
  return std::nullopt;
}

// Overwrites bytes from the zero-based offset `at` and leaves the rest where it was, so the other
// fields keep their offsets. The patch has to fit before the end: a longer one would lengthen the
// copy, and an offset past the end throws std::out_of_range.
std::string Patched(std::string bytes, std::size_t at, std::string_view with) {
  bytes.replace(at, with.size(), with);
  return bytes;
}

// A fake door whose temporary directory already holds the complete fixture set. A test replaces or
// removes single files and then picks the drop file, whose path is what the readers start from.
struct PcboardDoor : FakeDoor {
  PcboardDoor() { fx::WriteSet(dir.Path()); }
  void UsePcboardSys() { door.record.dropFilePath = (dir / "PCBOARD.SYS").string(); }
  void UseUsersSys() { door.record.dropFilePath = (dir / "USERS.SYS").string(); }
};

// The type 1 read from end to end: PCBOARD.SYS gives the call and the user's record number,
// PCBOARD.DAT gives the path of the users file, and that record of the users file gives the rest.
TEST(ReadPcboardSys, FixtureSet) {
  PcboardDoor f;
  f.UsePcboardSys();
  ASSERT_FALSE(Read(f, tamarack::ReadPcboardSys));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 1);
  EXPECT_EQ(r.localDisplay, -1);
  EXPECT_EQ(r.printerOn, 0);
  EXPECT_EQ(r.pageBell, 0);
  EXPECT_EQ(r.callerAlarm, -1);
  EXPECT_EQ(r.sysopFlag, "");
  EXPECT_EQ(r.errorCorrecting, 1);
  EXPECT_EQ(r.graphicsMode, "Y");
  EXPECT_EQ(r.ansiOn, -1);
  EXPECT_EQ(r.nodeChatStatus, "A");
  EXPECT_EQ(r.lockedRate, "38400");
  EXPECT_EQ(r.connectRate, "14400");
  EXPECT_EQ(r.userRecord, 3);
  EXPECT_EQ(r.userIsSysop, 0);
  EXPECT_EQ(r.userFirstName, "JOHN");
  EXPECT_EQ(r.userPassword, "SECRET");
  // Minutes since midnight: 600 is 10 * 60, which agrees with the start time of 10:00.
  EXPECT_EQ(r.callStartMinute, 600);
  EXPECT_EQ(r.minutesUsed, 15);
  EXPECT_EQ(r.callStartTime, "10:00");
  EXPECT_EQ(r.minutesAllowed, 60);
  EXPECT_EQ(r.downloadBytesAllowed, 50 * 1024);
  // The conference is kept as the raw byte in a one-character string, not as a number or as
  // digits.
  EXPECT_EQ(r.currentConference, "\x02");
  EXPECT_EQ(r.languageExt, ".FRE");
  EXPECT_EQ(r.userName, "JOHN Q PUBLIC");
  // The fixture agrees with itself, 60 allowed less 15 used, but the value comes from a field of
  // its own at offset 109, which is patched alone further down.
  EXPECT_EQ(r.minutesLeft, 45);
  EXPECT_EQ(r.nodeNumber, 3);
  EXPECT_EQ(r.comPort, 2);
  // PCBOARD.DAT beside PCBOARD.SYS.
  EXPECT_EQ(r.pcbDatPath, (f.dir / "PCBOARD.DAT").string());
  EXPECT_EQ(r.usersFilePath, (f.dir / "USERS").string());
  EXPECT_EQ(r.callerLogPath, (f.dir / "CALLER").string());
  EXPECT_EQ(r.recordLocking, 1);
  // Record 3 of the users file.
  EXPECT_EQ(r.userCity, "SPRINGFIELD, IL");
  EXPECT_EQ(r.dataPhone, "217-555-0100");
  EXPECT_EQ(r.homePhone, "217-555-0199");
  EXPECT_EQ(r.lastCallDate, "03-10-94");
  EXPECT_EQ(r.expertMode, "Y");
  EXPECT_EQ(r.defaultProtocol, "Z");
  EXPECT_EQ(r.lastScanDate, "940301");
  EXPECT_EQ(r.securityLevel, 20);
  EXPECT_EQ(r.timesOn, 42);
  EXPECT_EQ(r.pageLength, 23);
  EXPECT_EQ(r.uploads, 7);
  EXPECT_EQ(r.downloads, 99);
  // Type 1 keeps the comment's padding to 30 characters, while type 2 gives the same text trimmed.
  EXPECT_EQ(r.userComment, fx::Pad("Likes doors", 30));
  EXPECT_EQ(r.elapsedMinutes, 12);
  EXPECT_EQ(r.expirationDate, "951231");
  // The record is kept for the writer; the file's 16 extra bytes are not.
  EXPECT_EQ(f.door.kit.pcboard.pcboardSys, fx::PcboardSys().substr(0, 128));
}

TEST(ReadUsersSys, FixtureSet) {
  PcboardDoor f;
  f.UseUsersSys();
  ASSERT_FALSE(Read(f, tamarack::ReadUsersSys));
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 2);
  // From PCBOARD.SYS, without the fields only type 1 reads there.
  EXPECT_EQ(r.connectRate, "14400");
  EXPECT_EQ(r.userFirstName, "JOHN");
  EXPECT_EQ(r.minutesLeft, 45);
  // The fixture holds 15 minutes and .FRE in these two fields, as the type 1 test shows, so a zero
  // and an empty string prove that type 2 left them alone.
  EXPECT_EQ(r.minutesUsed, 0);
  EXPECT_EQ(r.languageExt, "");
  // From the users file only the dates.
  EXPECT_EQ(r.lastCallDate, "03-10-94");
  EXPECT_EQ(r.lastScanDate, "940301");
  EXPECT_EQ(r.expirationDate, "951231");
  EXPECT_EQ(r.pcbDatPath, (f.dir / "PCBOARD.DAT").string());
  // From USERS.SYS.
  EXPECT_EQ(r.userName, "JOHN Q PUBLIC");
  EXPECT_EQ(r.userCity, "SPRINGFIELD, IL");
  EXPECT_EQ(r.userPassword, "SECRET");
  EXPECT_EQ(r.dataPhone, "217-555-0100");
  EXPECT_EQ(r.homePhone, "217-555-0199");
  EXPECT_EQ(r.expertMode, "Y");
  EXPECT_EQ(r.defaultProtocol, "Z");
  EXPECT_EQ(r.securityLevel, 20);
  EXPECT_EQ(r.timesOn, 42);
  EXPECT_EQ(r.pageLength, 23);
  EXPECT_EQ(r.uploads, 7);
  EXPECT_EQ(r.downloads, 99);
  EXPECT_EQ(r.userComment, "Likes doors");
  EXPECT_EQ(r.elapsedMinutes, 12);
  EXPECT_EQ(r.messagesLeft, 5);
  // Exactly the first 258 bytes are kept, which is also the length of the record that
  // UsersSysToWrite produces.
  EXPECT_EQ(f.door.kit.pcboard.usersSys, fx::UsersSys().substr(0, 258));
}

// Linux BBS programs write lower-case names and LF-only text; the upper-cased path still finds
// every file and the values are the same.
TEST(ReadPcboardFiles, LowerCaseNamesAndLfOnlyReadTheSame) {
  PcboardDoor reference;
  reference.UseUsersSys();
  ASSERT_FALSE(Read(reference, tamarack::ReadUsersSys));

  // A plain FakeDoor, because PcboardDoor would also put the fixture set's own files in the
  // directory and the lookup could find those instead.
  FakeDoor f;
  const tamarack::testing::TempDir& d = f.dir;
  d.Write("pcboard.sys", fx::PcboardSys());
  d.Write("users.sys", fx::UsersSys());
  d.Write("users", fx::UsersFile());
  d.Write("pcboard.dat", fx::PcboardDat((d / "users").string(), "caller", "\n"));
  // The whole path is upper-cased, the temporary directory's part included, so the lookup has to
  // ignore case in the directories as well as in the file name.
  f.door.record.dropFilePath = tamarack::UpperAscii((d / "users.sys").string());
  ASSERT_FALSE(Read(f, tamarack::ReadUsersSys));
  const CallRecord& a = reference.door.record;
  const CallRecord& b = f.door.record;
  EXPECT_EQ(b.userName, a.userName);
  EXPECT_EQ(b.connectRate, a.connectRate);
  EXPECT_EQ(b.lastCallDate, a.lastCallDate);
  EXPECT_EQ(b.usersFilePath, (d / "users").string());
  // The locking line must match exactly, so this also shows that a line ended by LF alone arrives
  // with nothing stuck to it.
  EXPECT_EQ(b.recordLocking, 1);
  EXPECT_EQ(b.securityLevel, a.securityLevel);
}

// Single PCBOARD.SYS fields patched in the fixture, read as type 1.
TEST(ReadPcboardSys, PatchedFields) {
  // One field changed: `bytes` overwrites the fixture from offset `at`, and `check` looks at the
  // record after a complete read.
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
    std::function<void(const CallRecord&)> check;
  };
  // The rows pin down how each field is decoded. Two-byte numbers are signed, so an allowance of
  // -2 gives -2 * 1024 = -2048, and 32767 gives 33553408, which needs more than 16 bits. The node
  // byte is unsigned, so 255 stays 255. Names and the connect speed are trimmed, but the language
  // extension and the logon time keep their blanks.
  const Case cases[] = {
      {"graphics 7 is no colour", 11, "7",
       [](const CallRecord& r) {
         EXPECT_EQ(r.graphicsMode, "N");
         EXPECT_EQ(r.ansiOn, 0);
       }},
      {"graphics y is no colour", 11, "y", [](const CallRecord& r) { EXPECT_EQ(r.ansiOn, 0); }},
      {"sysop flag set", 8, "X", [](const CallRecord& r) { EXPECT_EQ(r.sysopFlag, "X"); }},
      {"flags other than -1 are no", 0, "1-",
       [](const CallRecord& r) { EXPECT_EQ(r.localDisplay, 0); }},
      {"no error correction", 9, " 0",
       [](const CallRecord& r) { EXPECT_EQ(r.errorCorrecting, 0); }},
      {"connect speed trimmed and upper-cased", 18, " loca",
       [](const CallRecord& r) { EXPECT_EQ(r.connectRate, "LOCA"); }},
      {"connect speed LOCAL", 18, "local",
       [](const CallRecord& r) { EXPECT_EQ(r.connectRate, "LOCAL"); }},
      {"record 1 is the sysop", 23, fx::Le16(1),
       [](const CallRecord& r) {
         // Changing the record number also moves the lookup in the users file, so the city, level
         // and call count now come from record 1 instead of record 3.
         EXPECT_EQ(r.userIsSysop, 1);
         EXPECT_EQ(r.userCity, "HOME");
         EXPECT_EQ(r.securityLevel, 110);
         EXPECT_EQ(r.timesOn, 900);
       }},
      {"negative allowance", 63, fx::Le16(-2),
       [](const CallRecord& r) { EXPECT_EQ(r.downloadBytesAllowed, -2048); }},
      {"largest allowance", 63, fx::Le16(32767),
       [](const CallRecord& r) { EXPECT_EQ(r.downloadBytesAllowed, 32767L * 1024); }},
      {"minutes left negative", 109, fx::Le16(-5),
       [](const CallRecord& r) { EXPECT_EQ(r.minutesLeft, -5); }},
      {"node byte 255", 111, fx::Byte(255),
       [](const CallRecord& r) { EXPECT_EQ(r.nodeNumber, 255); }},
      {"conference byte 0", 65, fx::Byte(0),
       [](const CallRecord& r) { EXPECT_EQ(r.currentConference, std::string(1, '\0')); }},
      {"COM port not a digit", 125, "x", [](const CallRecord& r) { EXPECT_EQ(r.comPort, 0); }},
      {"names trimmed", 25, fx::Pad("  ANN", 15),
       [](const CallRecord& r) { EXPECT_EQ(r.userFirstName, "ANN"); }},
      {"language extension as is", 80, " FR ",
       [](const CallRecord& r) { EXPECT_EQ(r.languageExt, " FR "); }},
      {"logon time as is", 56, "9:5 x",
       [](const CallRecord& r) { EXPECT_EQ(r.callStartTime, "9:5 x"); }},
  };
  for (const Case& c : cases) {
    // A new door for each case, so that one patch cannot leak into the next.
    PcboardDoor f;
    f.dir.Write("PCBOARD.SYS", Patched(fx::PcboardSys(), c.at, c.bytes));
    f.UsePcboardSys();
    ASSERT_FALSE(Read(f, tamarack::ReadPcboardSys)) << c.what;
    // The check functions do not know their case's name; the trace adds it to whatever they
    // report.
    SCOPED_TRACE(c.what);
    c.check(f.door.record);
  }
}

// The date is cut up by position, yymmdd to mm-dd-yy, with no test for digits. " 9403 " is trimmed
// to "9403", which leaves year 94, month 03 and an empty day, hence "03--94". The last row gives
// its lengths explicitly because a zero byte would otherwise end the string early.
TEST(ReadPcboardSys, LastDateOnRearranged) {
  const struct {
    std::string yymmdd;
    std::string expected;
  } cases[] = {
      {"940315", "03-15-94"},
      {" 9403 ", "03--94"},  // trimmed first: too short for the day
      {"      ", "--"},
      {std::string("\xff\x00\x01\x02\x03\x04", 6), std::string("\x01\x02-\x03\x04-\xff\x00", 8)},
  };
  for (const auto& c : cases) {
    CallRecord r;
    // The codec is called directly on a built record, with no files involved. Type 2 is enough
    // here, since the dates are what it takes from the users file.
    tamarack::SetFromUsersFile(r, fx::UsersRecord(0, "X", c.yymmdd, 1, 1), 2);
    EXPECT_EQ(r.lastCallDate, c.expected) << c.yymmdd;
  }
}

TEST(ReadUsersSys, PatchedFields) {
  struct Case {
    const char* what;
    std::size_t at;
    std::string bytes;
    std::function<void(const CallRecord&)> check;
  };
  // Zero bytes turn into blanks in the name but stay as they are in the phone numbers. Expert mode
  // needs the byte value 1, so the letter Y counts as no. The messages left are four bytes on
  // disk, of which the low 16 bits are taken as a signed number: 70000 becomes 4464, and -3 stays
  // -3. The security level is signed too, while the page length byte is not.
  const Case cases[] = {
      {"zero bytes inside the name become blanks", 40, std::string("JOHN\0Q\0PUBLIC\0\0", 15),
       [](const CallRecord& r) { EXPECT_EQ(r.userName, "JOHN Q PUBLIC"); }},
      {"name without a zero byte", 40, fx::Pad("A", 26, 'A'),
       [](const CallRecord& r) { EXPECT_EQ(r.userName, std::string(26, 'A')); }},
      {"phones only trimmed", 104, fx::Pad(std::string("1\0 2", 4), 14),
       [](const CallRecord& r) { EXPECT_EQ(r.dataPhone, std::string("1\0 2", 4)); }},
      {"expert byte 0", 140, fx::Byte(0),
       [](const CallRecord& r) { EXPECT_EQ(r.expertMode, "N"); }},
      {"expert byte 'Y' is not 1", 140, "Y",
       [](const CallRecord& r) { EXPECT_EQ(r.expertMode, "N"); }},
      {"security level FFFFh", 145, fx::Le16(-1),
       [](const CallRecord& r) { EXPECT_EQ(r.securityLevel, -1); }},
      {"messages left: low 16 bits", 254, fx::Le32(70000),
       [](const CallRecord& r) { EXPECT_EQ(r.messagesLeft, 70000 - 65536); }},
      {"messages left negative", 254, fx::Le32(-3),
       [](const CallRecord& r) { EXPECT_EQ(r.messagesLeft, -3); }},
      {"page length byte 200", 149, fx::Byte(200),
       [](const CallRecord& r) { EXPECT_EQ(r.pageLength, 200); }},
  };
  for (const Case& c : cases) {
    PcboardDoor f;
    // Just this file is replaced. The rest of the set must stay readable, because the type 2
    // reader also goes through PCBOARD.SYS, PCBOARD.DAT and the users file.
    f.dir.Write("USERS.SYS", Patched(fx::UsersSys(), c.at, c.bytes));
    f.UseUsersSys();
    ASSERT_FALSE(Read(f, tamarack::ReadUsersSys)) << c.what;
    SCOPED_TRACE(c.what);
    c.check(f.door.record);
  }
}

// The PCBDAT environment variable comes before the drop file's own directory. The cases tell three
// states apart: not set, set but empty, and set to a path.
TEST(ReadPcboardDat, WhereItIsFound) {
  struct Case {
    const char* what;
    const char* dropFile;
    const char* pcbdat;  // nullptr: unset
    const char* expected;
  } cases[] = {
      {"beside PCBOARD.SYS", "PCBOARD.SYS", nullptr, "PCBOARD.DAT"},
      {"beside USERS.SYS", "USERS.SYS", nullptr, "PCBOARD.DAT"},
      {"PCBDAT wins", "PCBOARD.SYS", "ELSEWHERE.DAT", "ELSEWHERE.DAT"},
      {"PCBDAT wins for USERS.SYS", "USERS.SYS", "ELSEWHERE.DAT", "ELSEWHERE.DAT"},
      {"an empty PCBDAT is unset", "PCBOARD.SYS", "", "PCBOARD.DAT"},
  };
  for (const Case& c : cases) {
    PcboardDoor f;
    // Written in every case, even where it must be ignored. Its different caller log path shows
    // which file's contents were really read, beyond the path that was recorded, and it names the
    // real users file so that the read can finish.
    f.dir.Write("ELSEWHERE.DAT", fx::PcboardDat((f.dir / "USERS").string(), "OTHER LOG"));
    f.door.record.dropFilePath = (f.dir / c.dropFile).string();
    if (c.pcbdat != nullptr) {
      f.system.env["PCBDAT"] = *c.pcbdat ? (f.dir / c.pcbdat).string() : std::string();
    }
    const bool type2 = std::string_view(c.dropFile) == "USERS.SYS";
    ASSERT_FALSE(Read(f, type2 ? tamarack::ReadUsersSys : tamarack::ReadPcboardSys)) << c.what;
    EXPECT_EQ(f.door.record.pcbDatPath, (f.dir / c.expected).string()) << c.what;
    EXPECT_EQ(f.door.record.callerLogPath, std::string_view(c.expected) == "ELSEWHERE.DAT"
                                               ? "OTHER LOG"
                                               : (f.dir / "CALLER").string())
        << c.what;
  }
}

TEST(ReadPcboardDat, RecordLockingLineIsExact) {
  for (const char* line90 : {"-1", " -1", "-1 ", "1", ""}) {
    PcboardDoor f;
    std::string dat = fx::PcboardDat((f.dir / "USERS").string(), "LOG");
    const std::string marker = "\r\n-1\r\n";
    // Skips the marker's first CR LF and replaces the two characters of the line itself. The line
    // may grow or shrink, but the number of lines stays the same, so the settings after it keep
    // their places.
    dat.replace(dat.find(marker) + 2, 2, line90);
    f.dir.Write("PCBOARD.DAT", dat);
    f.UsePcboardSys();
    ASSERT_FALSE(Read(f, tamarack::ReadPcboardSys)) << line90;
    // The line is compared untrimmed: a blank on either side of -1 already means no locking.
    EXPECT_EQ(f.door.record.recordLocking, std::string_view(line90) == "-1" ? 1 : 0) << line90;
  }
}

// Corrupted copies of the set: each gives its failure at the place where it was found.
TEST(ReadPcboardFiles, Failures) {
  using Setup = std::function<void(PcboardDoor&)>;
  struct Case {
    const char* what;
    bool usersSys;
    // Damages a set that is otherwise complete, so the reader gets as far as the damaged file
    // before it fails.
    Setup setup;
    int errNum;
    int location;
  };
  const std::string users3 = fx::UsersFile();
  // The location tells which step failed. For type 1 it is 50 for PCBOARD.SYS and 70 for the users
  // file; for type 2 it is 80 and 100, and 110 for USERS.SYS; PCBOARD.DAT gives 60 in both. The
  // number tells how: 53 for a missing file, 76 for a missing directory, 62 for a file that ends
  // too soon and 63 for a record the users file does not hold in full.
  const Case cases[] = {
      {"missing PCBOARD.SYS", false,
       [](PcboardDoor& f) { std::filesystem::remove(f.dir / "PCBOARD.SYS"); }, 53, 50},
      {"PCBOARD.SYS shorter than a record", false,
       [](PcboardDoor& f) { f.dir.Write("PCBOARD.SYS", fx::PcboardSys().substr(0, 127)); }, 62, 50},
      {"empty PCBOARD.SYS", false, [](PcboardDoor& f) { f.dir.Write("PCBOARD.SYS", ""); }, 62, 50},
      {"missing PCBOARD.DAT", false,
       [](PcboardDoor& f) { std::filesystem::remove(f.dir / "PCBOARD.DAT"); }, 53, 60},
      {"PCBOARD.DAT of 118 lines", false,
       [](PcboardDoor& f) {
         f.dir.Write("PCBOARD.DAT", fx::PcboardDat((f.dir / "USERS").string(), "L", "\r\n", 118));
       },
       62, 60},
      {"PCBOARD.DAT cut by Ctrl-Z", false,
       [](PcboardDoor& f) {
         std::string dat = fx::PcboardDat((f.dir / "USERS").string(), "L");
         // The remaining lines are still on disk, but the text ends at the Ctrl-Z, so the result
         // is the same 62 as for a file with too few lines.
         f.dir.Write("PCBOARD.DAT", Patched(dat, dat.find("setting 100"), "\x1a"));
       },
       62, 60},
      {"PCBOARD.DAT in a missing directory", false,
       [](PcboardDoor& f) { f.system.env["PCBDAT"] = (f.dir / "NO" / "PCBOARD.DAT").string(); }, 76,
       60},
      {"missing users file", false,
       [](PcboardDoor& f) { std::filesystem::remove(f.dir / "USERS"); }, 53, 70},
      {"record number past the users file", false,
       [](PcboardDoor& f) {
         f.dir.Write("PCBOARD.SYS", Patched(fx::PcboardSys(), 23, fx::Le16(4)));
       },
       63, 70},
      {"record number 0", false,
       [](PcboardDoor& f) {
         // Records count from 1, so 0 fails just as a number past the end does, and so does the
         // negative number in the next case.
         f.dir.Write("PCBOARD.SYS", Patched(fx::PcboardSys(), 23, fx::Le16(0)));
       },
       63, 70},
      {"record number negative", false,
       [](PcboardDoor& f) {
         f.dir.Write("PCBOARD.SYS", Patched(fx::PcboardSys(), 23, fx::Le16(-1)));
       },
       63, 70},
      {"caller's record cut short", false,
       [&](PcboardDoor& f) { f.dir.Write("USERS", users3.substr(0, 1199)); }, 63, 70},
      {"missing PCBOARD.SYS beside USERS.SYS", true,
       [](PcboardDoor& f) { std::filesystem::remove(f.dir / "PCBOARD.SYS"); }, 53, 80},
      {"missing PCBOARD.DAT beside USERS.SYS", true,
       [](PcboardDoor& f) { std::filesystem::remove(f.dir / "PCBOARD.DAT"); }, 53, 60},
      {"record number past the users file (type 2)", true,
       [](PcboardDoor& f) {
         // The largest value the signed field can hold. It fails at 100, the type 2 counterpart of
         // 70.
         f.dir.Write("PCBOARD.SYS", Patched(fx::PcboardSys(), 23, fx::Le16(32767)));
       },
       63, 100},
      {"missing USERS.SYS", true,
       [](PcboardDoor& f) { std::filesystem::remove(f.dir / "USERS.SYS"); }, 53, 110},
      {"USERS.SYS shorter than a record", true,
       [](PcboardDoor& f) { f.dir.Write("USERS.SYS", fx::UsersSys().substr(0, 257)); }, 62, 110},
  };
  for (const Case& c : cases) {
    PcboardDoor f;
    c.setup(f);
    if (c.usersSys) {
      f.UseUsersSys();
    } else {
      f.UsePcboardSys();
    }
    const std::optional<Failure> failure =
        Read(f, c.usersSys ? tamarack::ReadUsersSys : tamarack::ReadPcboardSys);
    // Has to stop the test, since the lines below dereference the optional.
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->errNum, c.errNum) << c.what;
    EXPECT_EQ(failure->location, c.location) << c.what;
  }
}

// Reported as a missing drop file, which start-up shows; the reader itself draws nothing.
TEST(ReadPcboardSys, MissingFileIsReportedAsAMissingDropFile) {
  PcboardDoor f;
  // The directory is missing too, yet the drop file is reported with 53, unlike PCBOARD.DAT in a
  // missing directory, which gives 76.
  f.door.record.dropFilePath = (f.dir / "NOPE" / "PCBOARD.SYS").string();
  EXPECT_THROW(
      {
        tamarack::LocationScope scope(f.door.kit.location, 11);
        tamarack::ReadPcboardSys(f.door, scope);
      },
      tamarack::MissingDropFile);
  // The second run goes through Read, which catches RunTimeFailure, so it also shows that
  // MissingDropFile can be handled as an ordinary failure with a number and a location.
  const std::optional<Failure> failure = Read(f, tamarack::ReadPcboardSys);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->errNum, 53);
  EXPECT_EQ(failure->location, 50);
  // The type is already set when the existence check fails, so whoever handles the failure can
  // tell which format was expected.
  EXPECT_EQ(f.door.record.dropFileType, 1);
  EXPECT_EQ(f.screen.Bells(), 0);
}

// An empty connect speed ends the door at once, silently, with nothing written.
TEST(ReadPcboardFiles, EmptyConnectSpeedEndsSilently) {
  for (bool usersSys : {false, true}) {
    PcboardDoor f;
    // Five blanks, which trimming turns into an empty connect speed.
    const std::string pcboardSys = Patched(fx::PcboardSys(), 18, "     ");
    f.dir.Write("PCBOARD.SYS", pcboardSys);
    if (usersSys) {
      f.UseUsersSys();
    } else {
      f.UsePcboardSys();
    }
    const int code = f.Run([&](Door& d) {
      tamarack::LocationScope scope(d.kit.location, 11);
      usersSys ? tamarack::ReadUsersSys(d, scope) : tamarack::ReadPcboardSys(d, scope);
      // Reached only if the reader comes back; ending the door leaves by an exception that skips
      // this line.
      ADD_FAILURE() << "the reader returned";
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(f.Row(1), std::string(80, ' '));
    EXPECT_EQ(f.screen.Bells(), 0);
    EXPECT_EQ(f.dir.Read("PCBOARD.SYS"), pcboardSys);
    EXPECT_EQ(f.door.record.usersFilePath, "");  // PCBOARD.DAT not read
  }
}

// Unlike type 1, where a short PCBOARD.SYS raises failure 62, type 2 shows a message with a bell,
// waits and ends the door with exit code 0.
TEST(ReadUsersSys, ShortPcboardSysShowsItsMessageAndEnds) {
  PcboardDoor f;
  f.dir.Write("PCBOARD.SYS", fx::PcboardSys().substr(0, 100));
  f.UseUsersSys();
  const std::int64_t start = f.clock.NowMs();
  const int code = f.Run([](Door& d) {
    tamarack::LocationScope scope(d.kit.location, 12);
    tamarack::ReadUsersSys(d, scope);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(f.screen.Bells(), 1);
  EXPECT_EQ(f.Row(1).substr(0, 25), "Error reading PCBOARD.SYS");
  // 72 timer ticks of 65536 / 1193180 seconds each, about 3954 ms in whole milliseconds. The LL
  // keeps the product in 64 bits, as 4718592000 does not fit in 32.
  EXPECT_EQ(f.clock.NowMs() - start, 72 * 65536 * 1000LL / 1193180);  // 4 seconds of ticks
  // USERS.SYS was intact, so an empty name shows that the door ended before its fields were taken.
  EXPECT_EQ(f.door.record.userName, "");
}

TEST(ReadUsersSys, KeyEndsTheWaitOfTheShortPcboardSysMessage) {
  PcboardDoor f;
  f.dir.Write("PCBOARD.SYS", "");
  f.UseUsersSys();
  // Queued before the run to arrive 500 ms in, well inside the wait of nearly four seconds.
  f.keyboard.Press("x", 500);
  const std::int64_t start = f.clock.NowMs();
  EXPECT_EQ(f.Run([](Door& d) {
    tamarack::LocationScope scope(d.kit.location, 12);
    tamarack::ReadUsersSys(d, scope);
  }),
            0);
  // Exactly the time of the key press: the wait stops at the key and does not run on to its full
  // length.
  EXPECT_EQ(f.clock.NowMs() - start, 500);
}

}  // namespace
