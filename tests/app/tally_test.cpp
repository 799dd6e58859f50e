// The caller tally: exclusion, counting, the file's exact bytes, and the files that fail.
#include "app/tally.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "app/marigold.h"
#include "platform/files.h"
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

TEST(Tally, WhatItReadsItWritesBackInAFormThatReadsTheSame) {
  // Entries as a sysop or another program may write them. Names are read as keys, so a quote in
  // an unquoted name is an apostrophe (written back inside quotes it would end the name).
  const long long most = std::numeric_limits<long long>::max();
  const struct {
    const char* line;
    const char* name;
    long long calls;
  } cases[] = {
      {"Joe \"JJ\" Smith,5", "Joe 'JJ' Smith", 5},
      {"Ann\",3", "Ann'", 3},
      {"Al \"\"\"\",1", "Al ''''", 1},
      {"\"Bo\tB\",2", "Bo B", 2},  // a control character, as the key has it
      {"\"\",2", "", 2},
      {",4", "", 4},
      {"  Cy  ,  7", "Cy", 7},
      {"\"Dee\" , 6", "Dee", 6},
      {"\"D,E\",9", "D,E", 9},
      {"A,B,3", "A", 0},
      {"'Jo',1", "'Jo'", 1},
      {"Eve,9007199254740993", "Eve", 9007199254740993},  // past a double's exact integers
      {"Eve,+12 ", "Eve", 12},
      {"Fay,2.5", "Fay", 3},
      {"Gus,-4", "Gus", 0},
      {"Hal,1e309", "Hal", most},
      {"Ida,99999999999999999999", "Ida", most},
  };
  std::string all = std::to_string(std::size(cases)) + "\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto parsed = marigold::ParseTally(std::string("1\r\n") + c.line + "\r\n");
    ASSERT_EQ(parsed.entries.size(), 1u);
    EXPECT_EQ(parsed.entries[0].name, c.name);
    EXPECT_EQ(parsed.entries[0].calls, c.calls);
    const std::string written = marigold::FormatTally(parsed.entries);
    EXPECT_EQ(marigold::ParseTally(written).entries, parsed.entries) << written;
    all += std::string(c.line) + "\n";
  }
  // The door's own rewrite of such a file, and the next call reading it.
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", all);
  const auto first =
      marigold::UpdateTally(dir / "MARI!.USR", marigold::TallyKey("Joe \"JJ\" Smith"));
  EXPECT_EQ(first.calls, 6);
  EXPECT_EQ(first.position, 1);
  const auto next = marigold::UpdateTally(dir / "MARI!.USR", "Eve");
  EXPECT_EQ(next.calls, 9007199254740994);
  const auto entries = marigold::ParseTally(dir.Read("MARI!.USR")).entries;
  ASSERT_EQ(entries.size(), std::size(cases));
  EXPECT_EQ(entries[0], (marigold::TallyEntry{"Joe 'JJ' Smith", 6}));
  for (std::size_t i = 1; i < std::size(cases); ++i) EXPECT_EQ(entries[i].name, cases[i].name);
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

TEST(Tally, CallersPastACountLeftTooSmallAreKept) {
  // A sysop's editing left the count line behind its entries: every caller is kept and the
  // count corrected, as long as they all fit; lines there that are not entries never were.
  std::string lastCounted = TallyOf(500);
  lastCounted.replace(lastCounted.rfind(",500"), 4, ",501");
  const struct {
    std::string before;
    const char* name;
    TallyOutcome outcome;
    std::string after;  // empty: unchanged
  } cases[] = {
      {"1\r\n\"Ann\",1\r\n\"Bob\",2\r\n", "Bob", TallyOutcome::kCounted,
       "2\r\n\"Ann\",1\r\n\"Bob\",3\r\n"},
      {"0\r\n\"Ann\",1\r\n", "Cy", TallyOutcome::kCounted, "2\r\n\"Ann\",1\r\n\"Cy\",1\r\n"},
      {"1\r\n\"Ann\",1\r\n\r\na note\r\nBob,2\r\n\r\n", "Ann", TallyOutcome::kCounted,
       "2\r\n\"Ann\",2\r\n\"Bob\",2\r\n"},
      // 500 in all: the callers it has are counted, a new one finds it full.
      {"499" + TallyOf(500).substr(3), "Caller 500", TallyOutcome::kCounted, lastCounted},
      {"499" + TallyOf(500).substr(3), "Newcomer", TallyOutcome::kFull, ""},
      // More than it can hold: left as it is, for every caller.
      {"400" + TallyOf(501).substr(3), "Caller 1", TallyOutcome::kFull, ""},
      {"0" + TallyOf(600).substr(3), "Newcomer", TallyOutcome::kFull, ""},
  };
  tamarack::testing::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.substr(0, 40));
    dir.Write("MARI!.USR", c.before);
    const auto result = marigold::UpdateTally(dir / "MARI!.USR", c.name);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(dir.Read("MARI!.USR"), c.after.empty() ? c.before : c.after);
  }
  // Reading stops one entry past the capacity, however many lines follow.
  EXPECT_EQ(marigold::ParseTally("1" + TallyOf(5000).substr(4)).entries.size(),
            std::size_t{marigold::kTallyCapacity} + 1);
}

// The bytes this process has read so far, by any read call (/proc/self/io).
std::uint64_t BytesRead() {
  const std::string io = tamarack::platform::ReadFileBytes("/proc/self/io");
  return std::stoull(io.substr(io.find("rchar:") + 6));
}

TEST(Tally, ALongTallyIsReadOnlyAsFarAsItsCountLineAndCapacityNeed) {
  // 50,000 callers, about 1 MB: a count over the capacity is refused from its line alone, and
  // a count line left too small stops the reading one entry past the capacity.
  const std::string listed = TallyOf(50000);
  const struct {
    std::string before;
    TallyOutcome outcome;
  } cases[] = {{listed, TallyOutcome::kOversized}, {"1" + listed.substr(5), TallyOutcome::kFull}};
  tamarack::testing::TempDir dir;
  for (const auto& c : cases) {
    dir.Write("MARI!.USR", c.before);
    const std::uint64_t start = BytesRead();
    EXPECT_EQ(marigold::UpdateTally(dir / "MARI!.USR", "Newcomer").outcome, c.outcome);
    EXPECT_LT(BytesRead() - start, std::uint64_t{200} << 10);
    EXPECT_EQ(dir.Read("MARI!.USR"), c.before);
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

// Another node in the middle of its update: the test holds the tally's lock through a descriptor
// of its own (a lock of another open file conflicts even within one process).
class HeldLock {
 public:
  explicit HeldLock(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    EXPECT_EQ(::flock(fd_, LOCK_EX), 0) << path;
  }
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  void Release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

bool OnLocalScreen(const FakeDoor& f, const std::string& text) {
  for (int row = 1; row <= 23; ++row) {
    if (f.Row(row).find(text) != std::string::npos) return true;
  }
  return false;
}

std::size_t Occurrences(const std::string& in, const std::string& text) {
  std::size_t n = 0;
  for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + 1)) ++n;
  return n;
}

// A caller on the line (DOOR.SYS), as a BBS starts the door.
struct RemoteRun {
  explicit RemoteRun(const std::string& usr) {
    f.dir.Write("DOOR.SYS",
                tamarack::platform::ReadFileBytes(tamarack::testing::SourceDir() /
                                                  "tests/dropfiles/fixtures/text/DOOR.SYS"));
    f.dir.Write("MARIGOLD.CFG",
                (f.dir / "DOOR.SYS").string() + "\r\nThe Board\r\nPat\r\nSysop\r\n");
    f.dir.Write("MARI!.SYS", "7\r\n");
    f.dir.Write("MARI!.SPE", "");
    f.dir.Write("MARI!.USR", usr);
    f.system.commandLine = (f.dir / "MARIGOLD.CFG").string();
  }
  int Run() {
    return f.Run([](tamarack::Door& d) { marigold::MarigoldMain(d); });
  }
  FakeDoor f;
};

TEST(TallyLock, ALockHeldElsewhereIsWaitedForAndTriedAgain) {
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", "1\r\n\"Ann\",4\r\n");
  HeldLock lock(dir / "MARI!.USR");
  // The pauses asked for: short at first (a node holds the lock for well under a millisecond),
  // doubling to the longest.
  std::vector<std::int64_t> pauses;
  tamarack::SharedFileOptions wait;
  wait.pause = [&](std::int64_t ms) {
    pauses.push_back(ms);
    if (pauses.size() == 7) lock.Release();  // the other node is done
  };
  wait.nowMs = [&] { return std::int64_t{static_cast<std::int64_t>(pauses.size())} * 100; };
  EXPECT_EQ(marigold::UpdateTally(dir / "MARI!.USR", "Ann", wait).calls, 5);
  EXPECT_EQ(pauses, (std::vector<std::int64_t>{1, 2, 4, 8, 16, 16, 16}));
  EXPECT_EQ(tamarack::kLockFirstPauseMs, 1);
  EXPECT_EQ(tamarack::kLockLongestPauseMs, 16);
}

TEST(TallyLock, ATallyWithOtherNamesIsRewrittenInPlaceUnderTheLock) {
  // A hard-linked MARI!.USR (two door directories sharing one tally so): a new file would
  // leave the other name with the old count, so it is written in place, on Commit, under the
  // lock, and every name counts alike.
  tamarack::testing::TempDir dir, other;
  dir.Write("MARI!.USR", "1\r\n\"Ann\",4\r\n");
  std::filesystem::create_hard_link(dir / "MARI!.USR", other / "MARI!.USR");
  marigold::TallyUpdate prepared = marigold::PrepareTally(dir / "MARI!.USR", "Ann", {});
  EXPECT_EQ(prepared.calls, 5);
  EXPECT_EQ(other.Read("MARI!.USR"), "1\r\n\"Ann\",4\r\n");
  const int node = ::open((other / "MARI!.USR").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_NE(::flock(node, LOCK_EX | LOCK_NB), 0);
  prepared.Commit();
  EXPECT_EQ(::flock(node, LOCK_EX | LOCK_NB), 0);
  ::close(node);
  EXPECT_EQ(marigold::UpdateTally(other / "MARI!.USR", "Bob").calls, 1);
  for (const auto* d : {&dir, &other}) {
    EXPECT_EQ(d->Read("MARI!.USR"), "2\r\n\"Ann\",5\r\n\"Bob\",1\r\n");
    EXPECT_EQ(std::filesystem::hard_link_count(*d / "MARI!.USR"), 2u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(d->Path()), {}), 1);
  }
}

// The descriptors of the process open on a file no name stands for any more.
int OpenUnlinkedFiles(const std::filesystem::path& dir) {
  int n = 0;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    const std::string target = std::filesystem::read_symlink(fd.path(), ec).string();
    n += !ec && target.starts_with(dir.string()) && target.ends_with(" (deleted)");
  }
  return n;
}

TEST(TallyLock, TheReplacedFileIsKeptOpenButNotLocked) {
  tamarack::testing::TempDir dir;
  dir.Write("MARI!.USR", "1\r\n\"Ann\",4\r\n");
  // Another node opened the tally before this update renamed the new one over it.
  const int before = ::open((dir / "MARI!.USR").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(before, 0);
  marigold::TallyUpdate first = marigold::UpdateTally(dir / "MARI!.USR", "Ann");
  EXPECT_EQ(first.calls, 5);
  // The door holds the old file (its space not yet given back) while the caller is served...
  EXPECT_EQ(OpenUnlinkedFiles(dir.Path()), 2);  // the door's and the other node's
  // ...but not its lock: the other node takes it at once, and then counts on the new file.
  EXPECT_EQ(::flock(before, LOCK_EX | LOCK_NB), 0);
  ::close(before);
  EXPECT_EQ(marigold::UpdateTally(dir / "MARI!.USR", "Ann").calls, 6);
  // Closed, the update gives it back.
  first.Close();
  EXPECT_EQ(OpenUnlinkedFiles(dir.Path()), 0);
}

TEST(TallyLock, APreparedCountTakesItsPlaceOnlyOnCommit) {
  tamarack::testing::TempDir dir;
  const auto tally = dir / "MARI!.USR";
  dir.Write("MARI!.USR", "1\r\n\"Ann\",4\r\n");
  // Prepared: the count is known and the new tally written beside the old one, under the lock.
  {
    marigold::TallyUpdate prepared = marigold::PrepareTally(tally, "Ann", {});
    EXPECT_EQ(prepared.calls, 5);
    EXPECT_EQ(dir.Read("MARI!.USR"), "1\r\n\"Ann\",4\r\n");
    EXPECT_EQ(dir.Read("MARI!.USR.tmp"), "1\r\n\"Ann\",5\r\n");
    const int other = ::open(tally.c_str(), O_RDWR | O_CLOEXEC);
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::close(other);
    prepared.Commit();
    EXPECT_EQ(dir.Read("MARI!.USR"), "1\r\n\"Ann\",5\r\n");
  }
  // Dropped without Commit (a failure before the rename): the old tally stays, the new one is
  // gone and the lock is free.
  { const marigold::TallyUpdate dropped = marigold::PrepareTally(tally, "Ann", {}); }
  EXPECT_EQ(dir.Read("MARI!.USR"), "1\r\n\"Ann\",5\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "MARI!.USR.tmp"));
  EXPECT_EQ(marigold::UpdateTally(tally, "Ann").calls, 6);
  // A rename that fails leaves the old tally and lets the lock go.
  marigold::TallyUpdate failing = marigold::PrepareTally(tally, "Ann", {});
  std::filesystem::remove(dir / "MARI!.USR.tmp");
  EXPECT_THROW(failing.Commit(), AppFailure);
  EXPECT_EQ(dir.Read("MARI!.USR"), "1\r\n\"Ann\",6\r\n");
  EXPECT_EQ(marigold::UpdateTally(tally, "Ann").calls, 7);
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    EXPECT_EQ(entry.path().filename(), "MARI!.USR");
  }
}

TEST(TallyLock, AfterThirtySecondsTheDoorEndsAsOnAMalformedTally) {
  const std::string before = "1\r\n\"SysOp\",4\r\n";
  TallyRun run("", before);
  HeldLock lock(run.f.dir / "MARI!.USR");
  const std::int64_t start = run.f.clock.NowMs();
  EXPECT_EQ(run.Run(), marigold::kExitDataFileError);
  // The fake clock moves only in the door's waits: it waited the thirty seconds, in short steps.
  const std::int64_t waited = run.f.clock.NowMs() - start;
  EXPECT_GE(waited, marigold::kTallyLockPatienceMs);
  EXPECT_LT(waited, marigold::kTallyLockPatienceMs + 1000);
  EXPECT_GE(run.f.clock.Waits(), 100);
  const std::string message = "MARI!.USR: another node has held it locked for 30 seconds";
  EXPECT_EQ(Occurrences(run.f.system.errors, message), 1u) << run.f.system.errors;
  EXPECT_TRUE(OnLocalScreen(run.f, message));
  EXPECT_EQ(run.f.dir.Read("MARI!.USR"), before);
}

TEST(TallyLock, TheCallerHangingUpWhileTheDoorWaitsEndsItAtOnce) {
  const std::string before = "1\r\n\"Ann\",4\r\n";
  RemoteRun run(before);
  HeldLock lock(run.f.dir / "MARI!.USR");
  run.f.line.LoseCarrierAfter(2000);
  const std::int64_t start = run.f.clock.NowMs();
  EXPECT_EQ(run.Run(), 0);
  EXPECT_LT(run.f.clock.NowMs() - start, 3000);
  EXPECT_EQ(run.f.system.errors.find("MARI!.USR"), std::string::npos) << run.f.system.errors;
  EXPECT_EQ(run.f.dir.Read("MARI!.USR"), before);
}

TEST(TallyNotice, AFullOrOversizedTallyIsToldToTheSysopOnceAndTheCallerLeavesQuietly) {
  const struct {
    std::string usr;
    const char* message;
  } cases[] = {
      {TallyOf(500), "MARI!.USR: it is full (500 callers); new callers are not counted"},
      {TallyOf(501), "MARI!.USR: its count (501) is over 500; nobody is counted"},
      {"1e309\r\n", "MARI!.USR: its count (1e309) is over 500; nobody is counted"},
      {" 600.5 \r\n\"Joe Caller\",1\r\n", "its count (600.5) is over 500"},
      {"600\x1b[2J\r\n", "its count (600?[2J) is over"},  // no escape reaches a screen
      {"9" + std::string(40, '9') + "\r\n", "its count (999999999999) is over"},  // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    RemoteRun run(c.usr);
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.f.dir.Read("MARI!.USR"), c.usr);
    EXPECT_EQ(Occurrences(run.f.system.errors, c.message), 1u) << run.f.system.errors;
    EXPECT_TRUE(OnLocalScreen(run.f, c.message));
    // Nothing of it reaches the caller, who sees the door's quiet ending.
    EXPECT_EQ(run.f.line.sent.find("MARI!.USR"), std::string::npos) << run.f.line.sent;
    EXPECT_EQ(run.f.line.sent.find("Thank you"), std::string::npos) << run.f.line.sent;
  }
  // A counted call says nothing.
  RemoteRun counted(TallyOf(499));
  EXPECT_EQ(counted.Run(), 0);
  EXPECT_EQ(counted.f.system.errors.find("MARI!.USR"), std::string::npos);
}

TEST(Tally, ALinkedTallyIsUpdatedAtItsTargetWithItsPermissions) {
  tamarack::testing::TempDir shared, nodeA, nodeB;
  shared.Write("MARI!.USR", "0\r\n");
  ASSERT_EQ(::chmod((shared / "MARI!.USR").c_str(), 0660), 0);
  const bool superuser = ::geteuid() == 0;
  if (superuser) {
    ASSERT_EQ(::chown((shared / "MARI!.USR").c_str(), 4242, 4343), 0);
  }
  std::filesystem::create_symlink(shared / "MARI!.USR", nodeA / "MARI!.USR");
  std::filesystem::create_symlink(std::filesystem::relative(shared / "MARI!.USR", nodeB.Path()),
                                  nodeB / "MARI!.USR");
  EXPECT_EQ(marigold::UpdateTally(nodeA / "MARI!.USR", "Ann").calls, 1);
  EXPECT_EQ(marigold::UpdateTally(nodeB / "MARI!.USR", "Ann").calls, 2);
  EXPECT_EQ(marigold::UpdateTally(nodeB / "MARI!.USR", "Bob").calls, 1);
  EXPECT_TRUE(std::filesystem::is_symlink(nodeA / "MARI!.USR"));
  EXPECT_TRUE(std::filesystem::is_symlink(nodeB / "MARI!.USR"));
  EXPECT_EQ(shared.Read("MARI!.USR"), "2\r\n\"Ann\",2\r\n\"Bob\",1\r\n");
  struct stat st {};
  ASSERT_EQ(::stat((shared / "MARI!.USR").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);
  if (superuser) {
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
  }
  // The lock that counts is the target's: a node holding it there holds off the others.
  HeldLock lock(shared / "MARI!.USR");
  std::int64_t now = 0;
  tamarack::SharedFileOptions wait;
  wait.pause = [&](std::int64_t) { now += 100; };
  wait.nowMs = [&] { return now; };
  wait.patienceMs = 1000;
  EXPECT_THROW(marigold::UpdateTally(nodeA / "MARI!.USR", "Ann", wait), AppFailure);
  EXPECT_EQ(now, 1000);
}

}  // namespace
