// DOS names resolved once per run on a real directory, each directory listed at most once,
// counted through the seam.
#include "tamarack/platform/path_resolver.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/fake_door.h"

namespace {

namespace fs = std::filesystem;
using tamarack::platform::DirectoryLister;
using tamarack::platform::PathResolver;
using tamarack::platform::RealDirectoryLister;
using tamarack::testing::TempDir;

// The real file system, with every question counted.
class CountingLister final : public DirectoryLister {
 public:
  bool Exists(const fs::path& path) override {
    ++stats;
    return RealDirectoryLister().Exists(path);
  }
  void List(const fs::path& dir, const EachEntry& each) override {
    ++listings[dir.string()];
    RealDirectoryLister().List(dir, each);
  }
  int Listings() const {
    int n = 0;
    for (const auto& [dir, count] : listings) n += count;
    return n;
  }
  int stats = 0;
  std::map<std::string, int> listings;
};

// Node1/door.sys, Node1/Door.Bak, Files/a.txt, Files/A.TXT, MARI!.SYS, a dangling link
// "LINK.SYS" beside "link.sys", and an empty directory.
struct Tree {
  Tree() {
    fs::create_directories(dir / "Node1");
    fs::create_directories(dir / "Files");
    fs::create_directories(dir / "empty");
    dir.Write("Node1/door.sys", "x");
    dir.Write("Node1/Door.Bak", "x");
    dir.Write("Files/a.txt", "x");
    dir.Write("Files/A.TXT", "x");
    dir.Write("MARI!.SYS", "0");
    dir.Write("link.sys", "x");
    fs::create_symlink(dir / "nowhere", dir / "LINK.SYS");
  }
  TempDir dir;
};

TEST(PathResolver, FindsEachNameWhateverItsCase) {
  Tree t;
  const fs::path d = t.dir.Path();
  struct Case {
    fs::path workDir;
    std::string name;
    fs::path expected;
  };
  const std::vector<Case> cases = {
      {d, "NODE1\\DOOR.SYS", d / "Node1/door.sys"},
      {d, "node1/Door.Sys", d / "Node1/door.sys"},
      {d, "Node1/door.sys", d / "Node1/door.sys"},
      {d, "NODE1\\DOOR.BAK", d / "Node1/Door.Bak"},
      {"/elsewhere", (d / "NODE1" / "NEW.TXT").string(), d / "Node1/NEW.TXT"},
      {d, "MISSING\\FILE", d / "MISSING/FILE"},
      {d, "mari!.sys", d / "MARI!.SYS"},
      {d, "MARI!.SYS", d / "MARI!.SYS"},
      {d, "Files/a.txt", d / "Files/a.txt"},
      {d, "FILES/A.TXT", d / "Files/A.TXT"},
      {d, "EMPTY\\X", d / "empty/X"},
      {d, "Node1\\..\\MARI!.SYS", d / "Node1/../MARI!.SYS"},
      {d, ".\\NODE1\\.\\DOOR.SYS", d / "./Node1/./door.sys"},
      {d, "NODE1\\\\DOOR.SYS", d / "Node1/door.sys"},
      {d, "", d},
  };
  for (const Case& c : cases) {
    // Every case on a fresh resolver, and on one that has answered every case before.
    PathResolver fresh;
    EXPECT_EQ(fresh.Resolve(c.workDir, c.name), c.expected) << c.name;
    EXPECT_EQ(fresh.Resolve(c.workDir, c.name), c.expected) << c.name << " (again)";
  }
  PathResolver warm;
  for (int round = 0; round < 2; ++round) {
    for (const Case& c : cases) EXPECT_EQ(warm.Resolve(c.workDir, c.name), c.expected) << c.name;
  }
}

TEST(PathResolver, ADanglingLinkAsWrittenGivesWayToAnEntryThatExists) {
  Tree t;
  // "LINK.SYS" is a link to nothing: the first entry equal to it without regard to case is
  // taken, whichever the directory lists first.
  fs::path expected;
  RealDirectoryLister().List(t.dir.Path(), [&](std::string_view name, bool) {
    if (expected.empty() && (name == "LINK.SYS" || name == "link.sys")) expected = t.dir / name;
  });
  PathResolver fresh;
  EXPECT_EQ(fresh.Resolve(t.dir.Path(), "LINK.SYS"), expected);
  PathResolver listedFirst;
  listedFirst.Resolve(t.dir.Path(), "NOSUCH.TXT");  // lists the directory
  EXPECT_EQ(listedFirst.Resolve(t.dir.Path(), "LINK.SYS"), expected);
}

TEST(PathResolver, AnUpperCasedAbsolutePathListsEachDirectoryOnceForTheWholeRun) {
  Tree t;
  fs::create_directories(t.dir / "home/bbs/Node1");
  t.dir.Write("home/bbs/Node1/door.sys", "x");
  CountingLister lister;
  PathResolver paths(lister);
  const std::string upper = "HOME/BBS/NODE1/DOOR.SYS";
  EXPECT_EQ(paths.Resolve(t.dir.Path(), upper), t.dir / "home/bbs/Node1/door.sys");
  // Each of the four components missed as written (one stat each) and was found in its
  // directory's listing.
  EXPECT_EQ(lister.stats, 4);
  EXPECT_EQ(lister.Listings(), 4);
  // The drop file read, checked and written again, another name beside it, a new file: no
  // more questions asked of the file system.
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(paths.Resolve(t.dir.Path(), upper), t.dir / "home/bbs/Node1/door.sys");
  }
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "home\\bbs\\node1\\Door.Sys"),
            t.dir / "home/bbs/Node1/door.sys");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "HOME/BBS/NODE1/NEW.TXT"),
            t.dir / "home/bbs/Node1/NEW.TXT");
  EXPECT_EQ(lister.stats, 4);
  EXPECT_EQ(lister.Listings(), 4);
  for (const auto& [dir, count] : lister.listings) EXPECT_EQ(count, 1) << dir;
}

TEST(PathResolver, ANameTheSysopSpelledIsFoundWithoutListing) {
  Tree t;
  fs::create_directories(t.dir / "home/bbs/Node1");
  t.dir.Write("home/bbs/Node1/door.sys", "x");
  CountingLister lister;
  PathResolver paths(lister);
  // The configuration names home/bbs/Node1/door.sys; the door asks for it upper-cased.
  paths.Spelled(t.dir.Path(), "home\\bbs/Node1/door.sys");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "HOME/BBS/NODE1/DOOR.SYS"),
            t.dir / "home/bbs/Node1/door.sys");
  EXPECT_EQ(lister.stats, 4);  // each component as spelled
  EXPECT_EQ(lister.Listings(), 0);
  // A spelling that names nothing gives way to the listing.
  paths.Spelled(t.dir.Path(), "node1/door.BAK");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "NODE1/DOOR.BAK"), t.dir / "Node1/Door.Bak");
  EXPECT_EQ(lister.Listings(), 2);  // the directory and Node1
}

TEST(PathResolver, TheFileTheSysopSpelledWinsOverItsLetterCaseSiblings) {
  TempDir dir;
  for (const char* d : {"c", "NODE5", "node5"}) fs::create_directories(dir / d);
  for (const char* f : {"c/DOOR.SYS", "c/door.sys", "NODE5/DOOR.SYS", "node5/DOOR.SYS"}) {
    dir.Write(f, f);
  }
  const struct {
    const char* spelled;
    const char* expected;
  } cases[] = {
      {"c/door.sys", "c/door.sys"},         {"c/DOOR.SYS", "c/DOOR.SYS"},
      {"C/Door.Sys", "c/DOOR.SYS"},  // no such spelling: as asked, found in the listing
      {"node5/DOOR.SYS", "node5/DOOR.SYS"}, {"NODE5/DOOR.SYS", "NODE5/DOOR.SYS"},
  };
  for (const bool listedFirst : {false, true}) {
    PathResolver paths;
    for (const auto& c : cases) {
      // The directories listed already (another name looked up in them) change nothing.
      if (listedFirst) {
        for (const char* other : {"NOSUCH", "C/NOSUCH", "NODE5/NOSUCH"}) {
          paths.Resolve(dir.Path(), other);
        }
      }
      paths.Spelled(dir.Path(), c.spelled);
      std::string upper = c.spelled;
      for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      EXPECT_EQ(paths.Resolve(dir.Path(), upper), dir / c.expected) << c.spelled << listedFirst;
      EXPECT_EQ(dir.Read(c.expected), c.expected);
    }
  }
}

TEST(PathResolver, NamesAsWrittenCostOneStatAndNoListing) {
  Tree t;
  CountingLister lister;
  PathResolver paths(lister);
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "MARI!.SYS"), t.dir / "MARI!.SYS");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "MARI!.SYS"), t.dir / "MARI!.SYS");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "Node1/door.sys"), t.dir / "Node1/door.sys");
  EXPECT_EQ(lister.stats, 3);  // MARI!.SYS, Node1, Node1/door.sys
  EXPECT_EQ(lister.Listings(), 0);
}

TEST(PathResolver, AFileCreatedUnderTheNameAskedForIsFoundUnderThatName) {
  Tree t;
  CountingLister lister;
  PathResolver paths(lister);
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "TAMRAK.ERR"), t.dir / "TAMRAK.ERR");
  t.dir.Write("TAMRAK.ERR", "error");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "TAMRAK.ERR"), t.dir / "TAMRAK.ERR");
  EXPECT_EQ(lister.Listings(), 1);
}

TEST(PathResolver, AMissingOrUnreadableDirectoryKeepsTheNameAsWritten) {
  TempDir dir;
  CountingLister lister;
  PathResolver paths(lister);
  EXPECT_EQ(paths.Resolve(dir.Path(), "NO\\SUCH\\DIR.TXT"), dir / "NO/SUCH/DIR.TXT");
  EXPECT_EQ(paths.Resolve(dir.Path(), "NO\\SUCH\\DIR.TXT"), dir / "NO/SUCH/DIR.TXT");
  EXPECT_EQ(lister.Listings(), 3);  // the temporary directory, NO and NO/SUCH, each once
}

TEST(PathResolver, ARelativeNameBelowAnEmptyDirectoryIsLookedUpInTheCurrentOne) {
  // An empty directory stands for the current one, and an entry found by its listing comes
  // back as "./name".
  PathResolver paths;
  EXPECT_EQ(paths.Resolve("", "NO-SUCH-FILE.XYZ"), fs::path("NO-SUCH-FILE.XYZ"));
}

TEST(PathResolver, ClearForgetsWhatWasFound) {
  Tree t;
  CountingLister lister;
  PathResolver paths(lister);
  paths.Resolve(t.dir.Path(), "NODE1\\DOOR.SYS");
  t.dir.Write("Node1/DOOR.SYS", "y");
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "NODE1\\DOOR.SYS"), t.dir / "Node1/door.sys");
  paths.Clear();
  EXPECT_EQ(paths.Resolve(t.dir.Path(), "NODE1\\DOOR.SYS"), t.dir / "Node1/DOOR.SYS");
}

}  // namespace
