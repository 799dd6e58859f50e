// The door configuration file and the drop-file dispatch: which reader a path selects, the
// location codes on the way, and the writer chosen by the type code.
#include <gtest/gtest.h>

#include "kit/dropfiles/config.h"
#include "kit/dropfiles/dispatch.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// Runs the dispatch as start-up does, under start-up's location code.
struct Dispatched {
  // Keeps this value when the read fails, because the assignment in Dispatch is then never
  // reached. Tests that expect kRead therefore check for a failure first.
  DropFileDispatch result = DropFileDispatch::kUnrecognised;
  std::optional<Failure> failure;
  int location = 0;  // the code in force afterwards
};

// The kit is always pointed at DOOR.CFG, whatever name the file is written under. A different
// configName, such as door.cfg, therefore tests the lookup without regard to case.
Dispatched Dispatch(FakeDoor& f, std::string_view config,
                    std::string_view configName = "DOOR.CFG") {
  f.dir.Write(configName, config);
  f.door.kit.configPath = "DOOR.CFG";
  Dispatched d;
  LocationScope scope(f.door.kit.location, 9907);
  d.failure = FailureOf([&] { d.result = ReadConfigurationAndDropFile(f.door, scope); });
  // Must be read while the scope is still alive, so that it shows the code the dispatch left
  // behind and not what holds after the scope has ended.
  d.location = f.door.kit.location;
  return d;
}

std::string Config(std::string_view dropFile, std::vector<std::string> more = {}) {
  std::vector<std::string> lines{std::string(dropFile), "  Harbor Lights  ", " Pat ", "Sysop  "};
  lines.insert(lines.end(), more.begin(), more.end());
  return CrLf(lines);
}

// The record holds the path in upper case while the file on disk is door.sys, so the reader has to
// find it without regard to case. The sysop's two names are trimmed before they are joined: " Pat
// " and "Sysop  " give "Pat Sysop".
TEST(DoorConfiguration, LinesTrimmedAndThePathUpperCased) {
  FakeDoor f;
  f.dir.Write("door.sys", TextFixture("DOOR.SYS"));
  const Dispatched d = Dispatch(f, Config("  door.sys  "));
  ASSERT_FALSE(d.failure);
  EXPECT_EQ(d.result, DropFileDispatch::kRead);
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFilePath, "DOOR.SYS");
  EXPECT_EQ(r.bbsName, "Harbor Lights");
  EXPECT_EQ(r.sysopFirstName, "Pat");
  EXPECT_EQ(r.sysopLastName, "Sysop");
  EXPECT_EQ(r.configSysopName, "Pat Sysop");
  EXPECT_EQ(r.userName, "Joe Caller");  // the reader ran on the file as it is named on disk
}

TEST(DoorConfiguration, FoundWhateverItsCaseAndWithLfLines) {
  FakeDoor f;
  f.dir.Write("DOOR.SYS", TextFixture("DOOR.SYS"));
  const Dispatched d = Dispatch(f, "DOOR.SYS\nBBS\nA\nB", "door.cfg");
  ASSERT_FALSE(d.failure);
  EXPECT_EQ(f.door.record.configSysopName, "A B");
}

// The configured text is put in upper case but the inserted values are not: "%PCBDIR%PCBOARD.SYS"
// with "/srv/bbs/Node1\" keeps the mixed case of Node1. The variable names match in either case,
// an unset variable expands to nothing, and a misspelt one stays in the path as text. Each
// variable is replaced once, so with "d" the line "%PCBDIR%x%PCBDIR%" becomes "dX%PCBDIR%".
TEST(DoorConfiguration, ExpandsTheFirstPcbDriveAndPcbDir) {
  const struct {
    const char* line;
    const char* drive;  // nullptr: unset
    const char* dir;
    const char* path;
  } cases[] = {
      {" c:\\pcb\\pcboard.sys ", nullptr, nullptr, "C:\\PCB\\PCBOARD.SYS"},
      {"%pcbdrive%\\pcb\\pcboard.sys", "d:", nullptr, "d:\\PCB\\PCBOARD.SYS"},
      {"%PCBDIR%PCBOARD.SYS", nullptr, "/srv/bbs/Node1\\", "/srv/bbs/Node1\\PCBOARD.SYS"},
      {"%PCBDRIVE%%PCBDIR%door.sys", "e:", "\\pcb\\", "e:\\pcb\\DOOR.SYS"},
      {"%PCBDRIVE%%PCBDIR%door.sys", nullptr, nullptr, "DOOR.SYS"},
      {"%PCBDIR%x%PCBDIR%", nullptr, "d", "dX%PCBDIR%"},  // the first occurrence only
      {"%PCBDRIV%DOOR.SYS", "d:", nullptr, "%PCBDRIV%DOOR.SYS"},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    // A null entry leaves the variable out of the fake environment altogether, which is not the
    // same as setting it to an empty string.
    if (c.drive != nullptr) f.system.env["PCBDRIVE"] = c.drive;
    if (c.dir != nullptr) f.system.env["PCBDIR"] = c.dir;
    EXPECT_EQ(ExpandDropFilePath(f.door, c.line), c.path) << c.line;
  }
}

// Three different errors share location 10: 53 for a missing file, 76 for a missing directory and
// 62 for fewer than four lines. In the Ctrl-Z case a fourth line is present, but it lies behind
// the end-of-file mark and so does not count.
TEST(DoorConfiguration, FailuresAtLocation10) {
  const struct {
    const char* what;
    std::optional<std::string> config;  // nullopt: no file
    const char* configPath;
    int errNum;
  } cases[] = {
      {"missing", std::nullopt, "DOOR.CFG", 53},
      {"missing directory", std::nullopt, "NODIR\\DOOR.CFG", 76},
      {"three lines", "DOOR.SYS\r\nBBS\r\nPat\r\n", "DOOR.CFG", 62},
      {"empty", "", "DOOR.CFG", 62},
      {"Ctrl-Z after three lines", "DOOR.SYS\r\nBBS\r\nPat\r\n\x1aSysop\r\n", "DOOR.CFG", 62},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    // An absent file and an empty one are separate cases: nullopt writes nothing and gives 53,
    // while "" creates a file without lines and gives 62.
    if (c.config) f.dir.Write("DOOR.CFG", *c.config);
    f.door.kit.configPath = c.configPath;
    // Calls the reader directly because the Dispatch helper always writes a configuration file and
    // resets configPath, which would undo the missing-file and missing-directory cases.
    LocationScope scope(f.door.kit.location, 9907);
    const auto failure = FailureOf([&] { ReadConfigurationAndDropFile(f.door, scope); });
    ASSERT_TRUE(failure) << c.what;
    EXPECT_EQ(failure->errNum, c.errNum) << c.what;
    EXPECT_EQ(failure->location, 10) << c.what;
  }
}

// The last line ends at the end of the file and still counts as the fourth, so this input passes
// where three complete lines fail with 62.
TEST(DoorConfiguration, FourLinesWithoutAFinalLineEndAreEnough) {
  FakeDoor f;
  f.dir.Write("TRIBBS.SYS", TextFixture("TRIBBS.SYS"));
  EXPECT_FALSE(Dispatch(f, "TRIBBS.SYS\r\nBBS\r\nPat\r\nSysop").failure);
}

// Path in the configuration file, the file written on disk (fixture, name), and the reader
// expected: its type code and the dispatch's location code in force after it.
const struct {
  // Written with DOS backslashes, while diskName uses forward slashes for the host. Several pairs
  // also differ in case, in the directory as well as in the file name.
  const char* path;
  // Names the content, not the file: DORINFOA.DEF and DORINFO.DEF are both filled from the
  // DORINFO1.DEF fixture, since only the name on disk matters for the choice of reader.
  const char* fixture;
  const char* diskName;
  int type;
} kDispatchTable[] = {
    {"door.sys", "DOOR.SYS", "door.sys", 3},
    {"node1\\door.sys", "DOOR.SYS", "Node1/DOOR.SYS", 3},
    {"callinfo.bbs", "CALLINFO.BBS", "CALLINFO.BBS", 4},
    {"CHAIN.TXT", "CHAIN.TXT", "chain.txt", 5},
    {"DORINFO1.DEF", "DORINFO1.DEF", "dorinfo1.def", 6},
    {"dorinfoa.def", "DORINFO1.DEF", "DORINFOA.DEF", 6},
    {"DORINFO.DEF", "DORINFO1.DEF", "DORINFO.DEF", 6},
    {"SFDOORS.DAT", "SFDOORS.DAT", "sfdoors.dat", 7},
    {"USERINFO.DAT", "USERINFO.DAT", "USERINFO.DAT", 8},
    {"GTUSER.BBS", "GTUSER.BBS", "gtuser.bbs", 9},
    {"TRIBBS.SYS", "TRIBBS.SYS", "TriBBS.sys", 10},
};

TEST(DropFileDispatch, PathSelectsTheReader) {
  for (const auto& c : kDispatchTable) {
    FakeDoor f;
    // The directory is created as Node1 while the configuration says node1, so directories too
    // must be matched without regard to case.
    if (std::filesystem::path(c.diskName).has_parent_path()) {
      std::filesystem::create_directories(f.dir.Path() /
                                          std::filesystem::path(c.diskName).parent_path());
    }
    f.dir.Write(c.diskName, TextFixture(c.fixture));
    // The USERINFO.DAT reader needs this file and would fail at location 30 without it. For the
    // rows that name DOOR.SYS it has the same content as the file under test, so either match
    // gives type 3.
    f.dir.Write("DOOR.SYS", TextFixture("DOOR.SYS"));  // beside USERINFO.DAT
    const Dispatched d = Dispatch(f, Config(c.path));
    // The streamed text is evaluated only when the assertion fails, so errNum is read only when a
    // failure is present.
    ASSERT_FALSE(d.failure) << c.path << " failed " << d.failure->errNum;
    EXPECT_EQ(d.result, DropFileDispatch::kRead) << c.path;
    EXPECT_EQ(f.door.record.dropFileType, c.type) << c.path;
    EXPECT_EQ(d.location, 21) << c.path;  // the last test's code stays in force
  }
}

TEST(DropFileDispatch, PcboardNamesGoToThePcboardReaders) {
  // No PCBoard files exist: each reader sets its type and then fails on the missing file.
  const struct {
    // The first and last rows show that neither a directory in front nor the case of the name
    // changes the reader chosen.
    const char* path;
    int type;
  } cases[] = {{"c:\\pcb\\pcboard.sys", 1}, {"users.sys", 2}, {"PCBOARD.SYS", 1}};
  for (const auto& c : cases) {
    FakeDoor f;
    const Dispatched d = Dispatch(f, Config(c.path));
    EXPECT_TRUE(d.failure) << c.path;
    EXPECT_EQ(f.door.record.dropFileType, c.type) << c.path;
  }
}

// Near misses must not match: a recognised name followed by more text (DOOR.SYS.BAK), one cut
// short by a letter (USERINFO.DA, TRIBBS.SY) and a bare extension (SYS). An unknown name is a
// normal result and not a failure, and type 0 shows that no reader ran.
TEST(DropFileDispatch, UnrecognisedNamesLeaveLocation21) {
  for (const char* path : {"", "DOOR.TXT", "SYS", "DOOR.SYS.BAK", "USERINFO.DA", "TRIBBS.SY"}) {
    FakeDoor f;
    const Dispatched d = Dispatch(f, Config(path));
    EXPECT_FALSE(d.failure) << path;
    EXPECT_EQ(d.result, DropFileDispatch::kUnrecognised) << path;
    EXPECT_EQ(d.location, 21) << path;
    EXPECT_EQ(f.door.record.dropFileType, 0) << path;
  }
}

TEST(DropFileDispatch, UserinfoReadsTheDoorSysBesideItFirst) {
  FakeDoor f;
  std::filesystem::create_directories(f.dir / "node2");
  // COM0: alone would make DOOR.SYS a local call with connectRate "LOCAL". The 2400 expected below
  // therefore proves that USERINFO.DAT is applied second, while the port number 0 from this line
  // survives.
  f.dir.Write("node2/door.sys", CrLf(With(CrLfLines(TextFixture("DOOR.SYS")), {{1, "COM0:"}})));
  f.dir.Write("node2/userinfo.dat", TextFixture("USERINFO.DAT"));
  const Dispatched d = Dispatch(f, Config("node2\\userinfo.dat"));
  ASSERT_FALSE(d.failure);
  const CallRecord& r = f.door.record;
  EXPECT_EQ(r.dropFileType, 8);
  // The path must name USERINFO.DAT again after the DOOR.SYS beside it has been read, because the
  // write-back starts from this field.
  EXPECT_EQ(r.dropFilePath, "NODE2\\USERINFO.DAT");
  EXPECT_EQ(r.connectRate, "2400");  // USERINFO.DAT decides over DOOR.SYS's COM0:
  EXPECT_EQ(r.comPort, 0);
  EXPECT_EQ(r.userCity, "Springfield, OR");  // from DOOR.SYS
  EXPECT_EQ(r.minutesLeft, 38);              // from USERINFO.DAT
}

TEST(DropFileDispatch, UserinfoFailures) {
  const struct {
    bool doorSys;
    bool userinfo;
    int location;
  } cases[] = {{false, true, 30}, {true, false, 75}, {false, false, 30}};
  for (const auto& c : cases) {
    FakeDoor f;
    if (c.doorSys) f.dir.Write("DOOR.SYS", TextFixture("DOOR.SYS"));
    if (c.userinfo) f.dir.Write("USERINFO.DAT", TextFixture("USERINFO.DAT"));
    const Dispatched d = Dispatch(f, Config("USERINFO.DAT"));
    ASSERT_TRUE(d.failure) << c.location;
    EXPECT_EQ(d.failure->errNum, 53) << c.location;
    EXPECT_EQ(d.failure->location, c.location);
    // Holds for the failure inside the DOOR.SYS read too, so the record still names the configured
    // file.
    EXPECT_EQ(f.door.record.dropFilePath, "USERINFO.DAT");
  }
}

// Port and node are taken from the leading number of their line, so "7 nodes" gives 7. Anything
// below 1 becomes 1: "0", "-2", an empty or absent line, and "COM2", which does not start with a
// number. The port text is kept exactly as written, blanks included, so " 4 " gives port 4 and
// text " 4 ".
TEST(DropFileDispatch, GtuserTakesPortAndNodeFromConfigurationLines5And6) {
  const struct {
    std::vector<std::string> more;
    int comPort;
    int nodeNumber;
    const char* comPortText;
  } cases[] = {
      {{}, 1, 1, ""},           {{"2", "3"}, 2, 3, "2"}, {{" 4 "}, 4, 1, " 4 "},
      {{"0", "-2"}, 1, 1, "0"}, {{"", ""}, 1, 1, ""},    {{"COM2", "7 nodes"}, 1, 7, "COM2"},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    f.dir.Write("GTUSER.BBS", TextFixture("GTUSER.BBS"));
    const Dispatched d = Dispatch(f, Config("GTUSER.BBS", c.more));
    ASSERT_FALSE(d.failure);
    EXPECT_EQ(f.door.record.comPort, c.comPort) << c.comPortText;
    EXPECT_EQ(f.door.record.nodeNumber, c.nodeNumber) << c.comPortText;
    EXPECT_EQ(f.door.record.comPortText, c.comPortText);
  }
}

TEST(DropFileDispatch, ExtraConfigurationLinesAreIgnoredForOtherFormats) {
  FakeDoor f;
  f.dir.Write("TRIBBS.SYS", TextFixture("TRIBBS.SYS"));
  ASSERT_FALSE(Dispatch(f, Config("TRIBBS.SYS", {"4", "9"})).failure);
  EXPECT_EQ(f.door.record.comPort, 2);     // from TRIBBS.SYS
  EXPECT_EQ(f.door.record.nodeNumber, 1);  // from TRIBBS.SYS
}

// The first name is the text before the first blank, and only when the reader left it empty: "Joe
// Q Caller" gives "Joe", but "Joe" has no blank and " Joe" starts with one, so both give "". Local
// mode needs exactly "LOCAL"; "local" and "LOCAL " do not count.
TEST(DropFileDispatch, FirstNameAndLocalModeAfterTheReader) {
  const struct {
    const char* userName;
    const char* firstName;
    const char* connectRate;
    const char* derivedFirst;
    int localMode;
  } cases[] = {
      {"Joe Caller", "", "2400", "Joe", 0}, {"Joe Q Caller", "", "LOCAL", "Joe", 1},
      {"Joe", "", "2400", "", 0},           {"Joe Caller", "Joey", "local", "Joey", 0},
      {" Joe", "", "LOCAL ", "", 0},
  };
  for (const auto& c : cases) {
    FakeDoor f;
    f.door.record.userName = c.userName;
    f.door.record.userFirstName = c.firstName;
    f.door.record.connectRate = c.connectRate;
    // Starts from the opposite of the expected value, so the function must both set and clear the
    // flag and cannot pass by leaving it alone.
    f.door.record.localMode = static_cast<Int>(1 - c.localMode);
    DeriveFirstNameAndLocalMode(f.door);
    EXPECT_EQ(f.door.record.userFirstName, c.derivedFirst) << c.userName;
    EXPECT_EQ(f.door.record.localMode, c.localMode) << c.connectRate;
  }
}

// Separates known types that have no writer, such as 5 (CHAIN.TXT) and 9 (GTUSER.BBS), from
// numbers outside the known range on either side.
TEST(DropFileWriteBack, TypesWithoutAWriterAndUnknownTypesWriteNothing) {
  const struct {
    int type;
    DropFileWrite result;
  } cases[] = {{5, DropFileWrite::kNone},         {9, DropFileWrite::kNone},
               {11, DropFileWrite::kNone},        {0, DropFileWrite::kUnknownType},
               {12, DropFileWrite::kUnknownType}, {-1, DropFileWrite::kUnknownType}};
  for (const auto& c : cases) {
    FakeDoor f;
    f.door.record.dropFileType = static_cast<Int>(c.type);
    // Gives a writer run by mistake a valid target, so that it would leave a file for the
    // emptiness check to find.
    f.door.record.dropFilePath = "CHAIN.TXT";
    EXPECT_EQ(WriteDropFile(f.door), c.result) << c.type;
    EXPECT_TRUE(std::filesystem::is_empty(f.dir.Path())) << c.type;
  }
}

TEST(DropFileWriteBack, UserinfoRewritesTheDoorSysBesideIt) {
  const struct {
    int hangUp;
    int writeUserinfoBack;
  } cases[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (const auto& c : cases) {
    FakeDoor f;
    std::filesystem::create_directories(f.dir / "node2");
    f.dir.Write("node2/door.sys", TextFixture("DOOR.SYS"));
    f.dir.Write("node2/USERINFO.DAT", TextFixture("USERINFO.DAT"));
    // The write-back works from the record, so both files have to be read through the dispatch
    // before any field is changed.
    ASSERT_FALSE(Dispatch(f, Config("NODE2\\USERINFO.DAT")).failure);
    CallRecord& r = f.door.record;
    r.minutesLeftNow = 30;
    r.hangUpRequested = static_cast<Int>(c.hangUp);
    r.writeUserinfoBack = static_cast<Int>(c.writeUserinfoBack);
    EXPECT_EQ(WriteDropFile(f.door), DropFileWrite::kWritten);
    EXPECT_EQ(r.dropFilePath, "NODE2\\USERINFO.DAT");
    // The text follows the hang-up request even in the cases where USERINFO.DAT itself is not
    // written.
    EXPECT_EQ(r.userinfoText16, c.hangUp == 1 ? "Y" : "N");
    const auto doorSys = WrittenLines(f, "node2/door.sys");
    ASSERT_EQ(doorSys.size(), 52u);
    EXPECT_EQ(doorSys[9], "Joe Caller");  // line 10 from USERINFO.DAT line 1
    EXPECT_EQ(doorSys[18], "30");         // line 19: the minutes left now
    EXPECT_EQ(doorSys[35], "JOEY");       // line 36 from USERINFO.DAT line 15
    EXPECT_EQ(doorSys[43], "11:40");      // line 44: the call time of USERINFO.DAT line 6
    const auto userinfo = WrittenLines(f, "node2/USERINFO.DAT");
    if (c.writeUserinfoBack == 1) {
      EXPECT_EQ(userinfo[7], "30");
      EXPECT_EQ(userinfo[15], c.hangUp == 1 ? "Y" : "N");
    } else {
      EXPECT_EQ(CrLf(userinfo), TextFixture("USERINFO.DAT"));
    }
    // The writer must reuse the existing door.sys and not create a second file in upper case.
    // Where the file system ignores case both names exist but are the same file, which the
    // equivalence test allows.
    EXPECT_FALSE(std::filesystem::exists(f.dir / "node2/DOOR.SYS") &&
                 !std::filesystem::equivalent(f.dir / "node2/DOOR.SYS", f.dir / "node2/door.sys"));
  }
}

}  // namespace
