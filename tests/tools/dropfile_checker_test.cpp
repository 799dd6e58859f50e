// The drop-file checker on a door of fakes (the clock fixed at 10:30 on 15 March 1994): what
// `show` prints, what `rewrite` writes, and how failures are reported.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sstream>

#include "platform/files.h"
#include "tamarack/base/version.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/support/fake_door.h"
#include "tools/tamarack-dropfile/checker.h"

namespace {

using tamarack::testing::FakeDoor;
namespace fx = tamarack::testing::pcboard;
namespace fs = std::filesystem;

// A fake door joined to the checker's entry point and its two output streams. A test fills dir,
// and system.env where it needs to, calls Configure and Run, then looks at out, err and the files
// left in dir. The door lives as long as its Checker, so a second Run starts from the record the
// first one left; the table tests build a new Checker for each case.
struct Checker : FakeDoor {
  // Half an hour after the PCBoard fixture's 10:00 logon. A rewrite must therefore store 30
  // minutes used, a figure the tests can predict only because the clock stands still.
  Checker() { clock.Set(1994, 3, 15, 10, 30, 0); }
  // A door configuration file naming `dropFile` in the door's directory.
  void Configure(std::string_view dropFile) {
    // The door needs all four lines: three give "Input Past End" in the Failures test. The spaces
    // around Sam matter too, since the expected sysopFirstName=Sam and configSysopName=Sam Sysop
    // hold only if the reader trims that line.
    dir.Write("door.cfg", std::string(dropFile) + "\r\nPCBoard\r\n Sam \r\nSysop\r\n");
  }
  // `args` are the words after the program's name. Both streams are new for each run, so out and
  // err hold the latest run alone, and a test that runs twice must check the first output before
  // the second call.
  int Run(std::vector<std::string> args) {
    std::ostringstream o, e;
    const int code = tamarack::checker::RunChecker(door, args, o, e);
    out = o.str();
    err = e.str();
    return code;
  }
  // Shorthand for a command on door.cfg. As the const char* overload it also catches a lone
  // literal: Run("--help") would become "--help door.cfg" and end in the usage message, so the
  // option tests pass an explicit vector.
  int Run(const char* command) { return Run({command, "door.cfg"}); }
  std::string out, err;
};

// The whole output is compared, so a field that appears, vanishes, moves or changes its format
// fails here. The configuration names the file in lower case while the fixture is PCBOARD.SYS on
// disk, and dropFilePath must show the name as found there.
TEST(DropFileChecker, ShowsWhatTheDoorReadsFromPcboardSys) {
  Checker c;
  fx::WriteSet(c.dir.Path());
  c.Configure("pcboard.sys");
  ASSERT_EQ(c.Run("show"), 0) << c.err;
  EXPECT_EQ(c.err, "");
  // callStartMinute is 10 * 60 = 600 for the 10:00 logon. minutesUsed=15 is what the file stores,
  // not the 30 the clock would give. currentConference is a text field whose single byte 2 comes
  // out as \x02, and userComment keeps its trailing spaces. The two paths lie in the test's
  // directory, so they are put together at run time.
  EXPECT_EQ(c.out,
            "ok: PCBOARD.SYS, caller \"JOHN Q PUBLIC\", 45 minutes left, line: standard I/O, "
            "remote call\n"
            "downloadBytesAllowed=51200\n"
            "connectRate=14400\n"
            "lockedRate=38400\n"
            "bbsName=PCBoard\n"
            "callerAlarm=-1\n"
            "callerLogPath=" +
                (c.dir / "CALLER").string() +
                "\n"
                "nodeChatStatus=A\n"
                "userCity=SPRINGFIELD, IL\n"
                "comPort=2\n"
                "localDisplay=-1\n"
                "downloads=99\n"
                "errorCorrecting=1\n"
                "currentConference=\\x02\n"
                "expertMode=Y\n"
                "expirationDate=951231\n"
                "userFirstName=JOHN\n"
                "homePhone=217-555-0199\n"
                "languageExt=.FRE\n"
                "lastCallDate=03-10-94\n"
                "lastScanDate=940301\n"
                "securityLevel=20\n"
                "localMode=0\n"
                "callStartTime=10:00\n"
                "callStartMinute=600\n"
                "ansiOn=-1\n"
                "userName=JOHN Q PUBLIC\n"
                "recordLocking=1\n"
                "nodeNumber=3\n"
                "pageBell=0\n"
                "pageLength=23\n"
                "userPassword=SECRET\n"
                "pcbDatPath=PCBOARD.DAT\n"
                "printerOn=0\n"
                "defaultProtocol=Z\n"
                "dropFilePath=PCBOARD.SYS\n"
                "userIsSysop=0\n"
                "sysopFirstName=Sam\n"
                "sysopFlag=\n"
                "sysopLastName=Sysop\n"
                "configSysopName=Sam Sysop\n"
                "minutesAllowed=60\n"
                "timesOn=42\n"
                "minutesUsed=15\n"
                "uploads=7\n"
                "userComment=Likes doors                   \n"
                "userRecord=3\n"
                "usersFilePath=" +
                (c.dir / "USERS").string() +
                "\n"
                "dataPhone=217-555-0100\n"
                "elapsedMinutes=12\n"
                "graphicsMode=Y\n"
                "minutesLeft=45\n"
                "dropFileType=1\n");
  EXPECT_EQ(c.dir.Read("PCBOARD.SYS"), fx::PcboardSys());  // show writes nothing
}

// The fields' names, after the verdict line.
std::vector<std::string> Names(const std::string& out) {
  std::vector<std::string> names;
  // Starts after the first newline. Text without one is read from its beginning, because find
  // returns npos and npos + 1 wraps round to 0.
  std::istringstream in(out.substr(out.find('\n') + 1));
  // Cuts at the first '=', so an '=' inside a value does no harm. A line with none is kept whole
  // and shows up as a wrong name in the comparison.
  for (std::string line; std::getline(in, line);) names.push_back(line.substr(0, line.find('=')));
  return names;
}

// Only what the format carries: USERS.SYS takes the name and password from itself, and neither
// the minutes used nor the language extension from PCBOARD.SYS.
TEST(DropFileChecker, ShowsOnlyTheFieldsTheReadSets) {
  Checker c;
  fx::WriteSet(c.dir.Path());
  c.Configure("USERS.SYS");
  ASSERT_EQ(c.Run("show"), 0) << c.err;
  // Compared as an ordered list. Against the PCBOARD.SYS run, messagesLeft is added while
  // languageExt and minutesUsed are gone. To stay hidden, those two must keep both their starting
  // value in the real read and their marker in the probe read.
  EXPECT_EQ(Names(c.out), (std::vector<std::string>{"downloadBytesAllowed",
                                                    "connectRate",
                                                    "lockedRate",
                                                    "bbsName",
                                                    "callerAlarm",
                                                    "callerLogPath",
                                                    "nodeChatStatus",
                                                    "userCity",
                                                    "comPort",
                                                    "localDisplay",
                                                    "downloads",
                                                    "errorCorrecting",
                                                    "currentConference",
                                                    "expertMode",
                                                    "expirationDate",
                                                    "userFirstName",
                                                    "homePhone",
                                                    "lastCallDate",
                                                    "lastScanDate",
                                                    "securityLevel",
                                                    "localMode",
                                                    "callStartTime",
                                                    "callStartMinute",
                                                    "ansiOn",
                                                    "messagesLeft",
                                                    "userName",
                                                    "recordLocking",
                                                    "nodeNumber",
                                                    "pageBell",
                                                    "pageLength",
                                                    "userPassword",
                                                    "pcbDatPath",
                                                    "printerOn",
                                                    "defaultProtocol",
                                                    "dropFilePath",
                                                    "userIsSysop",
                                                    "sysopFirstName",
                                                    "sysopFlag",
                                                    "sysopLastName",
                                                    "configSysopName",
                                                    "minutesAllowed",
                                                    "timesOn",
                                                    "uploads",
                                                    "userComment",
                                                    "userRecord",
                                                    "usersFilePath",
                                                    "dataPhone",
                                                    "elapsedMinutes",
                                                    "graphicsMode",
                                                    "minutesLeft",
                                                    "dropFileType"}));
  // PCBOARD.SYS gives this same comment with trailing spaces; here it must be trimmed. The newline
  // on each side pins the full line, so leftover spaces would fail.
  EXPECT_NE(c.out.find("\nuserComment=Likes doors\n"), std::string::npos);
}

// The verdict line: the format, the caller, the minutes left, the caller's line as the door
// would take it, local or remote, and what is wrong.
TEST(DropFileChecker, StartsWithAVerdict) {
  const std::string door32 = "2\r\n7\r\n38400\r\nWWIV 5.9.0\r\n1\r\nJoe Caller\r\nJOEY\r\n50\r\n";
  const std::string door32Rest = "\r\n1\r\n3\r\n";
  const std::string doorSys = tamarack::platform::ReadFileBytes(
      tamarack::testing::SourceDir() / "tests/dropfiles/fixtures/text/DOOR.SYS");
  const std::string ok = "ok: DOOR32.SYS, caller \"JOEY\", 45 minutes left, line: ";
  struct Case {
    const char* what;
    const char* file;
    std::string content;
    std::map<std::string, std::string> env;
    std::string verdict;  // the whole line, or for "WRONG: " what follows the call's kind
  } cases[] = {
      {"the handle, raw",
       "DOOR32.SYS",
       door32 + "2700" + door32Rest,
       {},
       ok + "the DOOR32.SYS handle 7 (raw), when the board hands it over, remote call"},
      {"the handle, telnet",
       "DOOR32.SYS",
       door32 + "2700" + door32Rest,
       {{"TAMARACK_HANDLE", "telnet"}},
       ok + "the DOOR32.SYS handle 7 (telnet), when the board hands it over, remote call"},
      // Comm type 1 (serial): 1 to 4 are COM port numbers, which start-up hands no line.
      {"a COM port number, not a handle",
       "DOOR32.SYS",
       "1\r\n2" + door32.substr(4) + "2700" + door32Rest,
       {},
       ok + "standard I/O, remote call"},
      {"a named line wins",
       "DOOR32.SYS",
       door32 + "2700" + door32Rest,
       {{"TAMARACK_LINE", "tcp:127.0.0.1:5000"}},
       ok + "a connection to 127.0.0.1:5000 (raw), remote call"},
      {"time up, a line not understood",
       "DOOR32.SYS",
       door32 + "60" + door32Rest,
       {{"TAMARACK_LINE", "serial"}},
       "remote call: under 2 minutes left: the door would end at once; "},
      {"DOOR.SYS on port 0",
       "DOOR.SYS",
       "COM0:\r\n" + doorSys.substr(doorSys.find('\n') + 1),
       {},
       "local call: a local call: the door would send the caller nothing (line 1 of DOOR.SYS is "
       "COM0: or names no port)"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // A new door for each case keeps one case's TAMARACK_ variables and drop file out of the next.
    Checker c;
    c.dir.Write(k.file, k.content);
    // Has to happen before Run, which chooses the caller's line from these variables.
    for (const auto& [name, value] : k.env) c.system.env[name] = value;
    c.Configure(k.file);
    ASSERT_EQ(c.Run("show"), 0) << c.err;
    const std::string verdict = c.out.substr(0, c.out.find('\n'));
    // An ok line is compared whole. In a WRONG line only the part from the call's kind onwards is
    // searched for: the time-up case ends in "; ", which shows that a second problem follows
    // without fixing its wording.
    if (k.verdict.starts_with("ok: ")) {
      EXPECT_EQ(verdict, k.verdict);
    } else {
      EXPECT_TRUE(verdict.starts_with("WRONG: ")) << verdict;
      EXPECT_NE(verdict.find(", " + k.verdict), std::string::npos) << verdict;
    }
  }
}

// --help and --version answer on standard output.
TEST(DropFileChecker, HelpAndVersion) {
  Checker c;
  EXPECT_EQ(c.Run(std::vector<std::string>{"--help"}), 0);
  // The help output opens with the same usage text that goes to err, with code 2, when the
  // arguments are wrong.
  EXPECT_TRUE(c.out.starts_with("usage: tamarack-dropfile show CONFIG [DROPFILE]\n")) << c.out;
  EXPECT_EQ(c.err, "");
  EXPECT_EQ(c.Run(std::vector<std::string>{"--version"}), 0);
  // Both numbers come from one constant, so a new version needs no edit here.
  EXPECT_EQ(c.out, "tamarack-dropfile " + std::string(tamarack::kKitVersion) +
                       " (Tamarack door kit " + std::string(tamarack::kKitVersion) + ")\n");
}

// A field the reader sets to the value it already had (empty, 0) is still shown.
TEST(DropFileChecker, ShowsFieldsSetToEmptyOrZero) {
  Checker c;
  fx::WriteSet(c.dir.Path());
  std::string pcboardSys = fx::PcboardSys();
  // This edit and the next keep the file's length, so the other offsets still hold. The new values
  // equal the record's starting values, so comparing the record before and after the read cannot
  // find them; only the probe read does, by seeing its markers overwritten.
  pcboardSys.replace(52, 2, fx::Le16(0));            // logon minute 0
  pcboardSys.replace(40, 12, std::string(12, ' '));  // no password
  c.dir.Write("PCBOARD.SYS", pcboardSys);
  c.Configure("PCBOARD.SYS");
  ASSERT_EQ(c.Run("show"), 0) << c.err;
  EXPECT_NE(c.out.find("\ncallStartMinute=0\n"), std::string::npos);
  EXPECT_NE(c.out.find("\nuserPassword=\n"), std::string::npos);
  // The other half of the check: a field this reader leaves alone keeps its marker and must not be
  // printed merely because the probe ran.
  EXPECT_EQ(c.out.find("tribbsText15"), std::string::npos);
}

// Runs one fixture set through both PCBoard formats. PCBOARD.SYS must be updated in either case,
// USERS.SYS only when it is itself the drop file.
TEST(DropFileChecker, RewritesPcboardFilesAsTheDoorWould) {
  for (const char* dropFile : {"PCBOARD.SYS", "USERS.SYS"}) {
    Checker c;
    fx::WriteSet(c.dir.Path());
    c.Configure(dropFile);
    ASSERT_EQ(c.Run("rewrite"), 0) << c.err;
    // "dropFileType=1\n" is 15 characters long, so this takes exactly the last line; a two-digit
    // type would need 16.
    EXPECT_EQ(c.out.substr(c.out.size() - 15),
              std::string_view(dropFile)[0] == 'P' ? "dropFileType=1\n" : "dropFileType=2\n");
    // No time passed: minutes used from the logon at 10:00 to 10:30, all 45 minutes left.
    std::string pcboardSys = fx::PcboardSys();
    // 10:30 less 10:00 gives 30, in place of the 15 minutes the fixture stores.
    pcboardSys.replace(54, 2, fx::Le16(30));
    pcboardSys.replace(109, 2, fx::Le16(45));
    EXPECT_EQ(c.dir.Read("PCBOARD.SYS"), pcboardSys) << dropFile;
    std::string usersSys = fx::UsersSys();
    // The replacements of one, six and four bytes leave the length unchanged, and "10:30" needs
    // its trailing space to fill six. With PCBOARD.SYS as the drop file this block is skipped, so
    // USERS.SYS must come back untouched.
    if (std::string_view(dropFile) == "USERS.SYS") {
      usersSys[39] = '\x01';
      usersSys.replace(134, 6, "10:30 ");
      usersSys.replace(250, 4, fx::Le32(4464));
    }
    EXPECT_EQ(c.dir.Read("USERS.SYS"), usersSys) << dropFile;
    // A rewrite must add nothing to the caller log.
    EXPECT_EQ(c.dir.Read("CALLER3"), fx::CallerLog()) << dropFile;
  }
}

// The text formats, on the fixtures their own tests use.
TEST(DropFileChecker, EveryTextFormat) {
  // `type` is the number expected after dropFileType=, and `writtenBack` tells whether a rewrite
  // changes the format's file or only reports that it does not. The expected names differ in
  // letter case between formats, and the match is exact.
  struct Case {
    const char* file;
    int type;
    const char* userName;
    bool writtenBack;
  } cases[] = {
      {"DOOR.SYS", 3, "Joe Caller", true},    {"CALLINFO.BBS", 4, "JOE CALLER", true},
      {"CHAIN.TXT", 5, "Joe Caller", false},  {"DORINFO1.DEF", 6, "JOE CALLER", true},
      {"SFDOORS.DAT", 7, "JOE CALLER", true}, {"USERINFO.DAT", 8, "Joe Caller", true},
      {"GTUSER.BBS", 9, "JOE CALLER", false}, {"TRIBBS.SYS", 10, "Joe Caller", true},
  };
  const fs::path fixtures = tamarack::testing::SourceDir() / "tests/dropfiles/fixtures/text";
  for (const Case& k : cases) {
    SCOPED_TRACE(k.file);
    Checker c;
    fs::copy_file(fixtures / k.file, c.dir / k.file);
    // USERINFO.DAT is read with a DOOR.SYS beside it, and that DOOR.SYS is the file the rewrite is
    // checked on below.
    if (k.type == 8) fs::copy_file(fixtures / "DOOR.SYS", c.dir / "DOOR.SYS");
    c.Configure(k.file);
    ASSERT_EQ(c.Run("show"), 0) << c.err;
    EXPECT_NE(c.out.find("\nuserName=" + std::string(k.userName) + "\n"), std::string::npos);
    EXPECT_NE(c.out.find("\nsysopFirstName=Sam\n"), std::string::npos);
    // Searching from size() - 2 steps over the final newline, so rfind stops at the one that ends
    // the line before, and what follows is the last line.
    EXPECT_EQ(c.out.substr(c.out.rfind('\n', c.out.size() - 2) + 1),
              "dropFileType=" + std::to_string(k.type) + "\n");

    // Kept to show that a format without a write-back leaves its file's bytes alone.
    const std::string before = c.dir.Read(k.file);
    ASSERT_EQ(c.Run("rewrite"), 0) << c.err;
    // Such a format still ends with code 0; the message on err is the only sign that nothing was
    // written.
    if (!k.writtenBack) {
      EXPECT_EQ(c.dir.Read(k.file), before);
      EXPECT_NE(c.err.find("not written back"), std::string::npos);
    } else {
      EXPECT_EQ(c.err, "");
      const std::string after = c.dir.Read(k.type == 8 ? "DOOR.SYS" : k.file);
      // Only the final line end is checked for each format. The comparison of every byte is done
      // for DOOR.SYS alone, in RewritesDoorSysUnchanged.
      EXPECT_EQ(after.substr(after.size() - 2), "\r\n");
    }
  }
}

// A DOOR.SYS as a BBS writes it comes back byte for byte when no time passed, but for the
// last call's date, which the door keeps as MM-DD-YY.
TEST(DropFileChecker, RewritesDoorSysUnchanged) {
  Checker c;
  const fs::path fixtures = tamarack::testing::SourceDir() / "tests/dropfiles/fixtures/text";
  // Lower case on disk, upper case in the configuration: the rewrite has to land in the existing
  // door.sys, which is the file read back below.
  fs::copy_file(fixtures / "DOOR.SYS", c.dir / "door.sys");
  c.Configure("DOOR.SYS");
  ASSERT_EQ(c.Run("rewrite"), 0) << c.err;
  std::string expected = tamarack::platform::ReadFileBytes(fixtures / "DOOR.SYS");
  // Both forms of the date take 8 characters. If the fixture ever loses this date, find returns
  // npos and replace throws, so the test fails instead of comparing the wrong text.
  expected.replace(expected.find("01/15/94"), 8, "01-15-94");
  EXPECT_EQ(c.dir.Read("door.sys"), expected);
}

// DROPFILE as the door takes it: only an existing file, as written, with a drop file's name.
TEST(DropFileChecker, ReadsTheDropFileTheDoorWouldRead) {
  const fs::path fixtures = tamarack::testing::SourceDir() / "tests/dropfiles/fixtures/text";
  const std::string joe = tamarack::platform::ReadFileBytes(fixtures / "DOOR.SYS");
  std::string ann = joe;
  // Both names have 10 characters, so nothing else in the file moves, and the name alone tells
  // which of the two files was read.
  ann.replace(ann.find("Joe Caller"), 10, "Ann Caller");
  const struct {
    std::vector<std::string> words;  // after "show"
    const char* userName;
  } cases[] = {
      {{"door.cfg"}, "Joe Caller"},
      {{"door.cfg", "3"}, "Joe Caller"},  // a node number: line 1 names the drop file
      {{"door.cfg", "node 5/door.sys"}, "Ann Caller"},
      {{"door.cfg", "node 5/DOOR.SYS"}, "Joe Caller"},
  };
  for (const auto& k : cases) {
    Checker c;
    fs::create_directories(c.dir / "node 5");
    // The two names differ only in letter case, so this needs a file system that tells them apart.
    // On one that does not, the next write would replace Ann's file and the third case would fail.
    c.dir.Write("node 5/door.sys", ann);
    c.dir.Write("node 5/DOOR.SYS", joe);
    c.Configure("node 5/DOOR.SYS");
    std::vector<std::string> args{"show"};
    args.insert(args.end(), k.words.begin(), k.words.end());
    ASSERT_EQ(c.Run(args), 0) << c.err;
    EXPECT_NE(c.out.find("\nuserName=" + std::string(k.userName) + "\n"), std::string::npos)
        << k.words.back() << "\n"
        << c.out;
  }
}

// Each failure must give its exit code, its message on err and nothing on out. Messages are
// matched as substrings, so some expected texts stop at the "(" after which the path would follow.
TEST(DropFileChecker, Failures) {
  struct Case {
    const char* what;
    std::function<void(Checker&)> setup;
    std::vector<std::string> args;  // empty: show on door.cfg
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"no arguments",
       [](Checker&) {},
       {"show"},
       2,
       "usage: tamarack-dropfile show CONFIG [DROPFILE]\n"},
      {"unknown command", [](Checker&) {}, {"check", "door.cfg"}, 2, "usage:"},
      {"LOCAL as a word", [](Checker&) {}, {"show", "door.cfg", "local"}, 1, "starts a local run"},
      // A path that merely contains the word is read as any other.
      {"LOCAL inside the path",
       [](Checker&) {},
       {"show", "/nonexistent/usr/local/bbs/door.cfg"},
       1,
       "Path not found (error 76 at location 10)"},
      {"empty path",
       [](Checker&) {},
       {"show", "  "},
       1,
       "No Configuration file has been specified!"},
      {"missing configuration", [](Checker&) {}, {}, 1, "File not found (error 53 at location 10)"},
      {"configuration of three lines",
       [](Checker& c) { c.dir.Write("door.cfg", "PCBOARD.SYS\r\nA\r\nB\r\n"); },
       {},
       1,
       "Input Past End (error 62 at location 10)"},
      {"missing drop file",
       [](Checker& c) { c.Configure("PCBOARD.SYS"); },
       {},
       1,
       "File not found (error 53 at location 50)"},
      {"unrecognised name",
       [](Checker& c) { c.Configure("CALLER.TXT"); },
       {},
       1,
       "Configuration error!  You must specify the path to one of the following:\n"},
      {"record past the users file",
       [](Checker& c) {
         fx::WriteSet(c.dir.Path());
         std::string pcboardSys = fx::PcboardSys();
         // The user record number at offset 23 goes from 3 to 9, past the end of the fixture's
         // users file. replace returns the edited string itself, so that is what gets written.
         c.dir.Write("PCBOARD.SYS", pcboardSys.replace(23, 2, fx::Le16(9)));
         c.Configure("PCBOARD.SYS");
       },
       {},
       1,
       "Bad record number (error 63 at location 70)"},
      {"empty connect speed",
       [](Checker& c) {
         fx::WriteSet(c.dir.Path());
         std::string pcboardSys = fx::PcboardSys();
         // Five spaces over five bytes keep the file at full length, so the failure comes from the
         // blank speed and not from a short read. The door ends with an empty screen here, and the
         // checker supplies the text.
         c.dir.Write("PCBOARD.SYS", pcboardSys.replace(18, 5, "     "));
         c.Configure("PCBOARD.SYS");
       },
       {},
       1,
       "PCBOARD.SYS gives no connect speed"},
      {"DOOR.SYS without a caller",
       [](Checker& c) {
         // The file exists but holds no bytes, so the error is 62, from reading, and not the 53 of
         // a file that is not there.
         c.dir.Write("door.sys", "");
         c.Configure("DOOR.SYS");
       },
       {},
       1,
       "Input Past End (error 62 at location 30): DOOR.SYS gives no caller name: the file is "
       "empty ("},
      {"DOOR32.SYS content under the name DOOR.SYS",
       [](Checker& c) {
         c.dir.Write("DOOR.SYS",
                     tamarack::platform::ReadFileBytes(tamarack::testing::SourceDir() /
                                                       "tests/dropfiles/fixtures/text/DOOR32.SYS"));
         c.Configure("DOOR.SYS");
       },
       {},
       1,
       "DOOR.SYS gives no caller name: line 10 holds \"1\", a number, not a name ("},
      {"PCBOARD.SYS beside USERS.SYS too short",
       [](Checker& c) {
         fx::WriteSet(c.dir.Path());
         // Has to follow WriteSet, whose full PCBOARD.SYS it replaces with two bytes. The door
         // reports this on its screen, so the text to look for is the "screen:" row the checker
         // copies from there.
         c.dir.Write("PCBOARD.SYS", "-1");
         c.Configure("USERS.SYS");
       },
       {},
       1,
       "  screen: Error reading PCBOARD.SYS\n"},
  };
  for (const Case& k : cases) {
    Checker c;
    k.setup(c);
    // A case without args runs rewrite on door.cfg, which is why the usage case has to pass the
    // lone word show. A failed read returns before the write-back, so rewrite reports it just as
    // show would.
    const int code = k.args.empty() ? c.Run("rewrite") : c.Run(k.args);
    EXPECT_EQ(code, k.code) << k.what;
    EXPECT_NE(c.err.find(k.message), std::string::npos) << k.what << ": " << c.err;
    // The verdict is printed only after a successful read, so a failure must leave no partial
    // result.
    EXPECT_EQ(c.out, "") << k.what;
  }
}

TEST(DropFileChecker, EscapesBytesThatAreNotPrintable) {
  // `text` is a std::string so that the case with a zero byte keeps its length of 3. The rows try
  // bytes on both sides of the printable range, such as 0x1B below it and 0x7F just above, and
  // show that a backslash passes through unchanged.
  const struct {
    std::string text;
    const char* shown;
  } cases[] = {
      {"plain text", "plain text"},
      {"C:\\PCB\\MAIN", "C:\\PCB\\MAIN"},
      {std::string("a\0b", 3), "a\\x00b"},
      {"\x1B[1m\x7F", "\\x1B[1m\\x7F"},
      {"Ren\x82", "Ren\\x82"},
      {"\xFF", "\\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(tamarack::checker::Escaped(c.text), c.shown);
}

}  // namespace
