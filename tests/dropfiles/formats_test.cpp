// The table of drop-file formats: each row's name leads the dispatch to its own reader and
// writer, the questions asked by type code, and the pure parses and byte builders that the
// readers and writers are thin routines around.
#include "kit/dropfiles/formats.h"

#include <gtest/gtest.h>

#include "kit/dropfiles/callinfo.h"
#include "kit/dropfiles/chain_txt.h"
#include "kit/dropfiles/dispatch.h"
#include "kit/dropfiles/door32_sys.h"
#include "kit/dropfiles/door_sys.h"
#include "kit/dropfiles/dorinfo.h"
#include "kit/dropfiles/gtuser.h"
#include "kit/dropfiles/sfdoors.h"
#include "kit/dropfiles/tribbs.h"
#include "kit/dropfiles/userinfo.h"
#include "tamarack/base/values.h"
#include "tests/dropfiles/fixtures/pcboard/pcboard_fixture.h"
#include "tests/dropfiles/text_test_support.h"

namespace {

using namespace tamarack;
using namespace tamarack::testing;

// A file each format's test name matches, as a sysop would name it.
std::string SampleName(const DropFileFormat& format) {
  // The name has a variable place, so a concrete file name is needed, and this is also the name of
  // the fixture.
  if (format.type == DropFileType::kDorinfo) return "DORINFO1.DEF";
  return std::string(format.name);
}

TEST(DropFileFormats, EachRowsNameLeadsToItsOwnReaderAndWriter) {
  // Fails when a format is added or dropped, as a reminder that the fixtures and the tables of
  // type codes here have to follow.
  ASSERT_EQ(DropFileFormats().size(), 11u);
  for (const DropFileFormat& format : DropFileFormats()) {
    const std::string name = SampleName(format);
    SCOPED_TRACE(name);
    // The name tests are given upper-case text, so the name is raised first. The second check puts
    // a directory in front, which must not matter.
    EXPECT_TRUE(NameMatches(format.test, UpperAscii(name)));
    EXPECT_TRUE(NameMatches(format.test, "C:\\BBS\\NODE1\\" + UpperAscii(name)));
    // Compares addresses: the lookup must return the row of this very table, not an equal copy.
    EXPECT_EQ(FormatOf(ToInt(format.type)), &format);

    FakeDoor f;
    f.system.env["PCBDIR"] = "";
    pcboard::WriteSet(f.dir.Path());
    // The PCBoard formats already have their files from the set written above.
    if (!IsPcboardFormat(ToInt(format.type))) f.dir.Write(name, TextFixture(name));
    if (format.type == DropFileType::kUserinfo) f.dir.Write("DOOR.SYS", TextFixture("DOOR.SYS"));
    // The name is given in lower case, so the dispatch has to find the format regardless of case.
    f.dir.Write("DOOR.CFG", CrLf({LowerAscii(name), "BBS", "Pat", "Sysop"}));
    f.door.kit.configPath = "DOOR.CFG";
    {
      // The braces end this scope before WriteDropFile runs, so the writer starts outside the
      // location of the read.
      LocationScope scope(f.door.kit.location, 9907);
      ASSERT_EQ(ReadConfigurationAndDropFile(f.door, scope), DropFileDispatch::kRead);
    }
    EXPECT_EQ(f.door.record.dropFileType, ToInt(format.type));
    // A format without a writer must answer kNone and not count as written.
    EXPECT_EQ(WriteDropFile(f.door),
              format.write != nullptr ? DropFileWrite::kWritten : DropFileWrite::kNone);
  }
}

TEST(DropFileFormats, QuestionsByTypeCode) {
  // The codes 1 to 11 are the known ones, with -1, 0 and 12 just outside. The exit code is 62 even
  // for an unknown type; only 4 and 8 give 1.
  const struct {
    int type;
    bool known;
    int hangUpExitCode;
    bool pcboard;
  } cases[] = {
      {-1, false, 62, false}, {0, false, 62, false},  {1, true, 62, true},  {2, true, 62, true},
      {3, true, 62, false},   {4, true, 1, false},    {5, true, 62, false}, {6, true, 62, false},
      {7, true, 62, false},   {8, true, 1, false},    {9, true, 62, false}, {10, true, 62, false},
      {11, true, 62, false},  {12, false, 62, false},
  };
  for (const auto& c : cases) {
    const Int type = static_cast<Int>(c.type);
    EXPECT_EQ(FormatOf(type) != nullptr, c.known) << c.type;
    EXPECT_EQ(HangUpExitCode(type), c.hangUpExitCode) << c.type;
    EXPECT_EQ(IsPcboardFormat(type), c.pcboard) << c.type;
  }
}

TEST(DropFileFormats, NameTests) {
  // The test looks at the end of the path, so "XDOOR.SYS" matches and "DOOR32.SYS.BAK" does not.
  // DORINFO takes at most one character before the dot: none or "1" will do, "12" will not.
  const struct {
    const char* path;
    int type;  // 0: no format
  } cases[] = {
      {"DOOR.SYS", 3},       {"XDOOR.SYS", 3},     {"DOOR32.SYS", 11},      {"C:\\DOOR32.SYS", 11},
      {"DOOR32.SYS.BAK", 0}, {"DOOR3.SYS", 0},     {"DORINFO1.DEF", 6},     {"DORINFO.DEF", 6},
      {"XDORINFO1.DEF", 6},  {"DORINFO1.DEFX", 0}, {"X\\DORINFO12.DEF", 0}, {"USERS.SYS", 2},
  };
  for (const auto& c : cases) {
    int found = 0;
    // The first row that matches decides, so the order of the table would matter if two name tests
    // overlapped.
    for (const DropFileFormat& format : DropFileFormats()) {
      if (NameMatches(format.test, c.path)) {
        found = ToInt(format.type);
        break;
      }
    }
    EXPECT_EQ(found, c.type) << c.path;
  }
}

// A text format's thin reader and writer beside its pure parse and byte builder.
struct TextFormat {
  const char* name;
  void (*read)(Door&);
  void (*parse)(CallRecord&, std::string_view, const ReadContext&);
  void (*write)(Door&);  // nullptr: never written back
  // Null exactly where write is null; the test checks only write before it calls this one.
  std::string (*bytes)(const CallRecord&);
  int type;
};

const TextFormat kTextFormats[] = {
    {"DOOR.SYS", ReadDoorSys, ParseDoorSys, WriteDoorSys, DoorSysBytes, 3},
    {"CALLINFO.BBS", ReadCallinfo, ParseCallinfo, WriteCallinfo, CallinfoBytes, 4},
    {"CHAIN.TXT", ReadChainTxt, ParseChainTxt, nullptr, nullptr, 5},
    {"DORINFO3.DEF", ReadDorinfo, ParseDorinfo, WriteDorinfo, DorinfoBytes, 6},
    {"SFDOORS.DAT", ReadSfdoors, ParseSfdoors, WriteSfdoors, SfdoorsBytes, 7},
    {"USERINFO.DAT", ReadUserinfo, ParseUserinfo, WriteUserinfo, UserinfoBytes, 8},
    {"GTUSER.BBS", ReadGtuser, ParseGtuser, nullptr, nullptr, 9},
    {"TRIBBS.SYS", ReadTribbs, ParseTribbs, WriteTribbs, TribbsBytes, 10},
    {"DOOR32.SYS", [](Door& d) { ReadDoor32Sys(d); },
     [](CallRecord& r, std::string_view b, const ReadContext& at) { ParseDoor32Sys(r, b, at); },
     nullptr, nullptr, 11},
};

TEST(TextDropFiles, ReadersAndWritersAddOnlyTheFileToTheirPureParts) {
  for (const TextFormat& format : kTextFormats) {
    SCOPED_TRACE(format.name);
    const std::string name = format.type == 6 ? "DORINFO1.DEF" : format.name;
    const std::string bytes = TextFixture(name);
    FakeDoor f;
    // The reader takes the time from this clock, and the parse below is handed the same moment:
    // 11:50 is 11 * 60 + 50 = 710 minutes after midnight.
    f.clock.Set(1994, 3, 15, 11, 50, 7);
    ReadText(f, format.read, format.name, bytes);

    CallRecord parsed;
    // The parse gets path and type set by hand, because the comparison covers the whole record and
    // not just the fields read from the file.
    parsed.dropFilePath = format.name;
    parsed.dropFileType = static_cast<Int>(format.type);
    format.parse(parsed, bytes, ReadContext{format.name, "11:50:07", "03-15-1994", 710});
    EXPECT_EQ(Dump(parsed), Dump(f.door.record));

    if (format.write == nullptr) continue;
    // Changes the record after the read, so that the file written must follow the record as it is
    // now.
    f.door.record.minutesLeftNow = 17;
    format.write(f.door);
    EXPECT_EQ(f.dir.Read(format.name), format.bytes(f.door.record));
  }
}

}  // namespace
