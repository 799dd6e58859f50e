// The caller tally: exclusion, counting, the file's exact bytes, and the files that fail.
#include "app/tally.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/marigold.h"
#include "tests/support/fake_door.h"

namespace {

using marigold::AppFailure;
using marigold::TallyOutcome;
using tamarack::testing::FakeDoor;

// A whole local run: the caller is "SysOp".
struct TallyRun {
  explicit TallyRun(std::string spe = "", std::string usr = "0\r\n", std::string sys = "7\r\n") {
    f.dir.Write("MARI!.SYS", sys);
    f.dir.Write("MARI!.SPE", spe);
    f.dir.Write("MARI!.USR", usr);
    f.system.commandLine = "LOCAL";
  }
  int Run() {
    return f.Run([](tamarack::Door& d) { marigold::MarigoldMain(d); });
  }
  FakeDoor f;
};

struct ExclusionCase {
  const char* spe;
  bool excluded;
};

TEST(Exclusion, ComparesLettersWithoutCaseAndEverythingElseExactly) {
  const ExclusionCase cases[] = {
      {"", false},          // an empty list excludes nobody
      {"sysop\r\n", true},  // a-z without regard to case
      {"SYSOP\r\n", true},
      {"SysOp \r\n", false},  // a trailing blank matters
      {" SysOp\r\n", false},
      {"Jane Doe\r\nSYSOP\r\nBob\r\n", true},  // any line
      {"Jane Doe\nsysop\n", true},             // LF-only lines
      {"SysOp", true},                         // a last line without its line end
      {"Sys\xd6p\r\n", false},                 // only a-z fold: a PC letter does not
  };
  for (const ExclusionCase& c : cases) {
    TallyRun run(c.spe);
    EXPECT_EQ(run.Run(), 0) << c.spe;
    EXPECT_EQ(run.f.dir.Read("MARI!.USR"), c.excluded ? "0\r\n" : "1\r\n\"SysOp\",1\r\n") << c.spe;
  }
}

TEST(Tally, NewCallersAppendAndReturningCallersKeepTheirPlace) {
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", "0\r\n");
  const auto path = dir / "MARI!.USR";
  struct Step {
    const char* name;
    long long calls;
    int position;
  } steps[] = {{"Jane Doe", 1, 1},  {"Bob Smith", 1, 2},
               {"Jane Doe", 2, 1},  {"JANE DOE", 1, 3},  // the search is case-sensitive
               {"Jane Doe ", 1, 4}, {"Bob Smith", 2, 2}};
  for (const Step& s : steps) {
    const auto result = marigold::UpdateTally(path, s.name);
    EXPECT_EQ(result.outcome, TallyOutcome::kCounted);
    EXPECT_EQ(result.calls, s.calls) << s.name;
    EXPECT_EQ(result.position, s.position) << s.name;
  }
  EXPECT_EQ(dir.Read("MARI!.USR"),
            "4\r\n\"Jane Doe\",2\r\n\"Bob Smith\",2\r\n\"JANE DOE\",1\r\n\"Jane Doe \",1\r\n");
}

TEST(Tally, ReadsWhatOtherWritersLeave) {
  // LF line ends, blanks before the count, an unquoted name, a count written with a decimal
  // point: all read, and the file is written back in the door's own form.
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", " 3\n\"Ann\", 7\nBob,2.0\n\"Cy\",12\n");
  const auto result = marigold::UpdateTally(dir / "MARI!.USR", "Cy");
  EXPECT_EQ(result.calls, 13);
  EXPECT_EQ(dir.Read("MARI!.USR"), "3\r\n\"Ann\",7\r\n\"Bob\",2\r\n\"Cy\",13\r\n");
}

TEST(Tally, KeyReplacesWhatTheFileCannotHold) {
  EXPECT_EQ(marigold::TallyKey("Al \"Ace\" Ray"), "Al 'Ace' Ray");
  EXPECT_EQ(marigold::TallyKey(std::string("A\r\nB\tC\x1a\0", 8)), "A  B C  ");
  EXPECT_EQ(marigold::TallyKey("House \x7f"), "House \x7f");  // a PC glyph, not a line end
  EXPECT_EQ(marigold::TallyKey("Bj\x94rn"), "Bj\x94rn");      // PC letters are kept

  // The same awkward caller keeps one entry, and no line of the file is forged.
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", "0\r\n");
  const std::string forged = "X\",99\r\n\"Y";
  for (int i = 0; i < 2; ++i) marigold::UpdateTally(dir / "MARI!.USR", marigold::TallyKey(forged));
  EXPECT_EQ(dir.Read("MARI!.USR"), "1\r\n\"X',99  'Y\",2\r\n");
}

std::string TallyOf(int n) {
  std::string out = std::to_string(n) + "\r\n";
  for (int i = 1; i <= n; ++i)
    out += "\"Caller " + std::to_string(i) + "\"," + std::to_string(i) + "\r\n";
  return out;
}

TEST(Tally, CapacityLeavesTheFileUnchanged) {
  tamarack::testing::TempDir dir;
  struct Case {
    int entries;
    const char* name;
    TallyOutcome outcome;
  } cases[] = {
      {501, "Caller 1", TallyOutcome::kOversized},  // more than 500 listed: nothing read
      {500, "Newcomer", TallyOutcome::kFull},       // no room for a 501st caller
  };
  for (const Case& c : cases) {
    const std::string before = TallyOf(c.entries);
    dir.Write("MARI!.USR", before);
    EXPECT_EQ(marigold::UpdateTally(dir / "MARI!.USR", c.name).outcome, c.outcome);
    EXPECT_EQ(dir.Read("MARI!.USR"), before);
  }
  // A full table still counts the callers it has.
  dir.Write("MARI!.USR", TallyOf(500));
  const auto result = marigold::UpdateTally(dir / "MARI!.USR", "Caller 500");
  EXPECT_EQ(result.outcome, TallyOutcome::kCounted);
  EXPECT_EQ(result.calls, 501);
  // Any count above 500, however written, ends the same way and leaves the file alone.
  for (const char* count : {"1e30\r\n", "600.5\r\n"}) {
    dir.Write("MARI!.USR", count);
    EXPECT_EQ(marigold::UpdateTally(dir / "MARI!.USR", "Ann").outcome, TallyOutcome::kOversized)
        << count;
    EXPECT_EQ(dir.Read("MARI!.USR"), count);
  }
}

TEST(Tally, AHugeCallCountStopsAtTheLargestItCanHold) {
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", "2\r\n\"Ann\",1e30\r\n\"Bob\",9223372036854775807\r\n");
  const long long most = std::numeric_limits<long long>::max();
  for (const char* name : {"Ann", "Bob", "Ann"}) {
    EXPECT_EQ(marigold::UpdateTally(dir / "MARI!.USR", name).calls, most) << name;
  }
  EXPECT_EQ(dir.Read("MARI!.USR"), "2\r\n\"Ann\"," + std::to_string(most) + "\r\n\"Bob\"," +
                                       std::to_string(most) + "\r\n");
}

TEST(Tally, MalformedFilesFailWithoutChangingThem) {
  const char* bad[] = {
      "",                    // no count line
      "\r\n\"Ann\",1\r\n",   // an empty count line
      "abc\r\n",             // no number
      "-1\r\n",              // a negative count
      "2\r\n\"Ann\",1\r\n",  // fewer entries than the count
      "1\r\n\"Ann,1\r\n",    // an unclosed name
      "1\r\n\"Ann\"\r\n",    // no call count
  };
  tamarack::testing::TempDir dir;
  for (const char* content : bad) {
    dir.Write("MARI!.USR", content);
    EXPECT_THROW(marigold::UpdateTally(dir / "MARI!.USR", "Ann"), AppFailure) << content;
    EXPECT_EQ(dir.Read("MARI!.USR"), content);
  }
  EXPECT_THROW(marigold::UpdateTally(dir / "MISSING.USR", "Ann"), AppFailure);
}

TEST(DoorFiles, AFailingOwnFileEndsTheDoorWithItsExitCodeAndAClearLine) {
  struct Case {
    const char* missing;  // the file left out, or nullptr
    const char* usr;
    const char* expect;  // part of the message
  } cases[] = {
      {"MARI!.SYS", "0\r\n", "MARI!.SYS: the file is missing"},
      {"MARI!.SPE", "0\r\n", "MARI!.SPE: the file is missing"},
      {"MARI!.USR", "0\r\n", "MARI!.USR: the file is missing"},
      {nullptr, "3\r\n\"Ann\",1\r\n", "MARI!.USR: it lists 1 callers but its count says 3"},
  };
  for (const Case& c : cases) {
    TallyRun run("", c.usr);
    if (c.missing != nullptr) std::filesystem::remove(run.f.dir / c.missing);
    EXPECT_EQ(run.Run(), marigold::kExitDataFileError) << c.expect;
    EXPECT_NE(run.f.system.errors.find(c.expect), std::string::npos) << run.f.system.errors;
    bool onScreen = false;
    for (int row = 1; row <= 23; ++row)
      onScreen |= run.f.Row(row).find(c.expect) != std::string::npos;
    EXPECT_TRUE(onScreen) << c.expect;
    if (c.missing == nullptr || std::string(c.missing) != "MARI!.USR") {
      EXPECT_EQ(run.f.dir.Read("MARI!.USR"), c.usr);
    }
  }
}

TEST(DoorFiles, FindsItsFilesWhateverTheirCaseOnDisk) {
  FakeDoor f;
  f.dir.Write("mari!.sys", "7\r\n");
  f.dir.Write("Mari!.Spe", "");
  f.dir.Write("mari!.usr", "0\r\n");
  f.system.commandLine = "LOCAL";
  EXPECT_EQ(f.Run([](tamarack::Door& d) { marigold::MarigoldMain(d); }), 0);
  EXPECT_EQ(f.dir.Read("mari!.usr"), "1\r\n\"SysOp\",1\r\n");
  EXPECT_FALSE(std::filesystem::exists(f.dir / "MARI!.USR"));
}

TEST(Schedule, ShowingTable) {
  struct Case {
    double mode;
    std::vector<long long> shown, notShown;
  } cases[] = {
      {0, {1, 2, 3, 99, 1000}, {}},
      {5, {5, 10, 65, 100, 101, 102, 250}, {1, 4, 6, 99}},
      {10, {10, 100, 101, 105, 250}, {5, 15, 95, 99}},
      {1, {}, {1, 5, 10, 101}},
      {7, {}, {7, 10, 101}},
      {5.5, {}, {5, 11, 101}},
  };
  for (const Case& c : cases) {
    for (long long n : c.shown) EXPECT_TRUE(marigold::ScreenIsDue(c.mode, n)) << c.mode << " " << n;
    for (long long n : c.notShown)
      EXPECT_FALSE(marigold::ScreenIsDue(c.mode, n)) << c.mode << " " << n;
  }
}

}  // namespace
