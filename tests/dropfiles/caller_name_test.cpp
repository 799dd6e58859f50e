// A drop file must give a caller: every format read through the dispatch, empty, cut short,
// with the name's place blank or holding another format's line, ends start-up with one message
// naming the format, the place and the file as it is on disk.
#include <gtest/gtest.h>

#include "kit/dropfiles/common.h"
#include "kit/dropfiles/dispatch.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;
namespace fx = tamarack::testing::pcboard;
using namespace std::literals;

// The parts of a RunTimeFailure the tests compare, copied out because the exception is gone once
// its handler ends.
struct Outcome {
  int errNum = 0;
  int location = 0;
  std::string detail;
};

// The dispatch as start-up runs it, with `diskName` holding `bytes` (and the valid files a
// format reads beside it); the failure it raised.
std::optional<Outcome> DispatchOf(std::string_view dropFile, std::string_view diskName,
                                  std::string_view bytes, FakeDoor& f) {
  // The PCBoard set comes first so that the bytes under test, written after it, replace its own
  // PCBOARD.SYS or USERS.SYS.
  fx::WriteSet(f.dir.Path());
  // USERINFO.DAT is read together with a DOOR.SYS, which must be valid here so that a failure can
  // only come from the file under test.
  if (dropFile == "USERINFO.DAT") f.dir.Write("DOOR.SYS", TextFixture("DOOR.SYS"));
  f.dir.Write(diskName, bytes);
  // The first line of the configuration names the drop file, and that name selects the format. It
  // may differ in case from the name on disk.
  f.dir.Write("DOOR.CFG", CrLf({std::string(dropFile), "BBS", "Pat", "Sysop"}));
  f.door.kit.configPath = "DOOR.CFG";
  // The dispatch reports its place through this scope, which has to live as long as the call.
  LocationScope scope(f.door.kit.location, 9907);
  try {
    ReadConfigurationAndDropFile(f.door, scope);
  } catch (const RunTimeFailure& e) {
    return Outcome{e.errNum, e.location, e.detail};
  }
  // No failure means that the file did give a caller.
  return std::nullopt;
}

std::string Lines(std::string_view fixture, std::size_t n,
                  const std::map<int, std::string>& changes = {}) {
  return CrLf(With(FirstLines(CrLfLines(TextFixture(fixture)), n), changes));
}
// Relies on 99 being no less than the number of lines in a fixture; a longer one would be cut.
std::string All(std::string_view fixture, const std::map<int, std::string>& changes = {}) {
  return Lines(fixture, 99, changes);
}

// Blanks a field of a binary record without changing its length, so the fields behind it keep
// their offsets. The offset counts from 0 and the messages from 1: 84 with width 25 is reported as
// bytes 85 to 109.
std::string WithBytes(std::string record, std::size_t at, std::size_t width) {
  record.replace(at, width, std::string(width, ' '));
  return record;
}

// The configuration's path, the file's name on disk, its content, and what the message says
// after "<format> gives no caller name: " (the path on disk follows it in brackets).
const struct {
  const char* dropFile;
  // Often in another case than dropFile, which lets the test tell the name found on disk from the
  // one the configuration gave.
  const char* diskName;
  std::string bytes;
  // Must agree with the message word for word, including singular or plural where a name is spread
  // over two lines.
  const char* why;
  // The location reported with the failure. It belongs to the format, so the rows of one format
  // share it whatever is wrong with the file.
  int location;
} kCases[] = {
    {"DOOR.SYS", "door.sys", "", "the file is empty", 30},
    {"DOOR.SYS", "door.sys", "\x1a", "the file is empty", 30},
    {"DOOR.SYS", "door.sys", Lines("DOOR.SYS", 9), "the file ends at line 9, before line 10", 30},
    {"DOOR.SYS", "door.sys", All("DOOR.SYS", {{10, "   "}}), "line 10 is empty", 30},
    {"DOOR.SYS", "door.sys", TextFixture("DOOR32.SYS"),  // DOOR32.SYS under the wrong name
     "line 10 holds \"1\", a number, not a name", 30},
    {"CALLINFO.BBS", "callinfo.bbs", "", "the file is empty", 20},
    {"CALLINFO.BBS", "callinfo.bbs", All("CALLINFO.BBS", {{1, ""}}), "line 1 is empty", 20},
    {"CALLINFO.BBS", "callinfo.bbs", TextFixture("DOOR32.SYS"),
     "line 1 holds \"2\", a number, not a name", 20},
    {"CHAIN.TXT", "chain.txt", Lines("CHAIN.TXT", 2), "the file ends at line 2, before line 3",
     130},
    {"CHAIN.TXT", "chain.txt", All("CHAIN.TXT", {{3, ""}}), "line 3 is empty", 130},
    {"CHAIN.TXT", "chain.txt", TextFixture("DOOR32.SYS"),
     "line 3 holds \"38400\", a number, not a name", 130},
    {"DORINFO1.DEF", "dorinfo1.def", Lines("DORINFO1.DEF", 6),
     "the file ends at line 6, before lines 7 and 8", 40},
    {"DORINFO1.DEF", "dorinfo1.def", All("DORINFO1.DEF", {{7, ""}, {8, ""}}),
     "lines 7 and 8 are empty", 40},
    {"DORINFO1.DEF", "dorinfo1.def", All("DORINFO1.DEF", {{7, "1"}, {8, "2"}}),
     "lines 7 and 8 hold \"1 2\", a number, not a name", 40},
    {"SFDOORS.DAT", "SFDOORS.DAT", Lines("SFDOORS.DAT", 1),
     "the file ends at line 1, before line 2", 120},
    {"SFDOORS.DAT", "SFDOORS.DAT", TextFixture("DOOR32.SYS"),
     "line 2 holds \"7\", a number, not a name", 120},
    {"USERINFO.DAT", "userinfo.dat", "", "the file is empty", 75},
    {"USERINFO.DAT", "userinfo.dat", All("USERINFO.DAT", {{1, ""}}), "line 1 is empty", 75},
    {"GTUSER.BBS", "gtuser.bbs", "B  ; X 19200,2400 ANSI 01/14/94 60 45 11:35\r\n",
     "words 2 and 3 of line 1 are empty", 45},
    {"TRIBBS.SYS", "tribbs.sys", Lines("TRIBBS.SYS", 1), "the file ends at line 1, before line 2",
     73},
    {"TRIBBS.SYS", "tribbs.sys", TextFixture("DOOR32.SYS"),
     "line 2 holds \"7\", a number, not a name", 73},
    {"DOOR32.SYS", "door32.sys", Lines("DOOR32.SYS", 5),
     "the file ends at line 5, before lines 6 and 7", 140},
    {"DOOR32.SYS", "door32.sys", All("DOOR32.SYS", {{6, ""}, {7, ""}}), "lines 6 and 7 are empty",
     140},
    {"DOOR32.SYS", "door32.sys", TextFixture("TRIBBS.SYS"),  // its line 7 is the minutes left
     "lines 6 and 7 hold \"45\", a number, not a name", 140},
    {"PCBOARD.SYS", "PCBOARD.SYS", WithBytes(fx::PcboardSys(), 84, 25), "bytes 85 to 109 are empty",
     50},
    {"USERS.SYS", "USERS.SYS", WithBytes(fx::UsersSys(), 40, 26), "bytes 41 to 66 are empty", 110},
};

TEST(CallerName, ADropFileWithoutOneFailsNamingTheFormatThePlaceAndTheFile) {
  for (const auto& c : kCases) {
    // A new door and directory for each row, so that no file of an earlier format lies beside this
    // one.
    FakeDoor f;
    const std::optional<Outcome> outcome = DispatchOf(c.dropFile, c.diskName, c.bytes, f);
    SCOPED_TRACE(std::string(c.dropFile) + ": " + c.why);
    // Has to be fatal: the lines below read the outcome, which is empty if the file was accepted.
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->errNum, 62);
    EXPECT_EQ(outcome->location, c.location);
    // The message uses the family's name for DORINFO files, whatever digit the file itself
    // carries.
    const std::string format =
        std::string_view(c.dropFile) == "DORINFO1.DEF" ? "DORINFOx.DEF" : c.dropFile;
    EXPECT_EQ(outcome->detail, format + " gives no caller name: " + c.why + " (" +
                                   (f.dir / c.diskName).string() + ")");
  }
}

// The counterpart of the test above: the same dispatch and disk names with sound content must
// pass, which shows that the failures there come from the altered bytes and not from the set-up.
TEST(CallerName, EveryFormatsOwnFileGivesOne) {
  for (const auto& c : kCases) {
    FakeDoor f;
    const std::string_view name = c.dropFile;
    // The two PCBoard records are binary and built in code, while the others are text fixtures.
    const std::string bytes = name == "PCBOARD.SYS" ? fx::PcboardSys()
                              : name == "USERS.SYS" ? fx::UsersSys()
                                                    : TextFixture(name);
    const std::optional<Outcome> outcome = DispatchOf(c.dropFile, c.diskName, bytes, f);
    // The message is evaluated only when the check fails, and then the outcome holds a value, so
    // reading its detail is valid.
    EXPECT_FALSE(outcome) << name << ": " << outcome->detail;
  }
}

TEST(CallerName, ANameIsMoreThanBlanksAndDigits) {
  const std::string_view cp437Name =
      "\x8e"
      "ke";  // a CP437 capital A with diaeresis
  // One character that is neither a blank nor a digit is enough, even a lone "-" or a byte above
  // 0x7F.
  for (std::string_view name : {"Joe Caller"sv, "J"sv, "7of9"sv, "R2 D2"sv, "-"sv, cp437Name}) {
    EXPECT_TRUE(NamesACaller(name)) << name;
  }
  for (const char* name : {"", "   ", "1", "007", "1 2"}) EXPECT_FALSE(NamesACaller(name)) << name;
}

}  // namespace
