// Files by terminal: the version chosen for ANSI, plain and UTF-8 callers whatever the letter
// case on disk, shown as ShowFile shows it, and the failure when there is none.
#include "tamarack/input/best_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/input/caller.h"

namespace {

using tamarack::testing::Caller;

struct Terminal {
  const char* name;
  bool ansi;
  bool utf8;
};
constexpr Terminal kAnsiUtf8{"ANSI in UTF-8", true, true};
constexpr Terminal kAnsi{"ANSI", true, false};
constexpr Terminal kPlain{"plain", false, false};
constexpr Terminal kPlainUtf8{"plain in UTF-8", false, true};

struct ChoiceCase {
  Terminal terminal;
  std::vector<std::string> onDisk;  // each file holds its own name
  const char* shown;                // "" when none may be shown
};

const std::vector<ChoiceCase> kChoices = {
    {kAnsiUtf8, {"NEWS.UTF", "NEWS.ANS", "NEWS.ASC"}, "NEWS.UTF"},
    {kAnsiUtf8, {"NEWS.ANS", "NEWS.ASC"}, "NEWS.ANS"},
    {kAnsiUtf8, {"NEWS.ASC"}, "NEWS.ASC"},
    {kAnsi, {"NEWS.UTF", "NEWS.ANS", "NEWS.ASC"}, "NEWS.ANS"},
    {kAnsi, {"NEWS.UTF", "NEWS.ASC"}, "NEWS.ASC"},
    {kAnsi, {"NEWS.UTF"}, ""},
    {kPlain, {"NEWS.UTF", "NEWS.ANS", "NEWS.ASC"}, "NEWS.ASC"},
    {kPlain, {"NEWS.UTF", "NEWS.ANS"}, ""},
    {kPlainUtf8, {"NEWS.UTF", "NEWS.ANS", "NEWS.ASC"}, "NEWS.ASC"},
    // Whatever the letter case on disk.
    {kAnsi, {"news.ans", "News.Asc"}, "news.ans"},
    {kPlain, {"news.ans", "News.Asc"}, "News.Asc"},
    {kAnsiUtf8, {"news.utf"}, "news.utf"},
    // Another text's versions, or the bare name, are never taken for this one.
    {kAnsi, {"NEWS", "NEWS.TXT", "NEWS2.ANS", "OLDNEWS.ASC"}, ""},
};

TEST(ShowBestFile, TheVersionForTheCallersTerminalWhateverItsCase) {
  for (const ChoiceCase& c : kChoices) {
    Caller f;
    f.door.record.ansiCapable = c.terminal.ansi ? -1 : 0;
    f.line.utf8 = c.terminal.utf8;
    for (const std::string& name : c.onDisk) f.dir.Write(name, "this is " + name + "\r\n");
    const bool shown = tamarack::ShowBestFile(f.door, "NEWS");
    const std::string sent = f.line.TakeSent();
    const std::string what = std::string(c.terminal.name) + " caller, shown " + c.shown;
    ASSERT_EQ(shown, *c.shown != '\0') << what;
    if (shown) {
      EXPECT_NE(sent.find(std::string("this is ") + c.shown), std::string::npos) << what;
      EXPECT_EQ(Caller::Count(sent, "this is "), 1) << what;
      const auto found = tamarack::FindBestFile(f.door, "NEWS");
      ASSERT_TRUE(found) << what;
      EXPECT_EQ(found->filename(), c.shown) << what;
    } else {
      EXPECT_EQ(sent, "") << what;
    }
  }
}

TEST(ShowBestFile, NoneThereSendsNothingAndTheDoorLogNamesEveryFileTried) {
  Caller f;
  f.line.utf8 = true;
  f.dir.Write("NEWS.TXT", "not a version\r\n");
  EXPECT_FALSE(tamarack::ShowBestFile(f.door, "NEWS", {.pauseAtEnd = true}));
  EXPECT_EQ(f.line.TakeSent(), "");
  EXPECT_EQ(f.Row(1), std::string(80, ' '));  // nothing on the local screen either
  const std::string log = f.system.systemLog;
  EXPECT_NE(log.find("tried NEWS.UTF, NEWS.ANS, NEWS.ASC"), std::string::npos) << log;
  EXPECT_NE(f.dir.Read("TAMRAK.LOG").find("NEWS.ASC"), std::string::npos);
}

TEST(ShowBestFile, PagesAndPausesAsShowFileDoes) {
  Caller f;
  f.door.record.ansiCapable = 0;
  std::string lines;
  for (int i = 1; i <= 25; ++i) lines += "line " + std::to_string(i) + "\r\n";
  f.dir.Write("bull1.asc", lines);
  f.keyboard.Press("\r");  // goes on after the first page
  f.keyboard.Press("\r");  // the pause at the end
  EXPECT_TRUE(tamarack::ShowBestFile(f.door, "BULL1", {.pauseAtEnd = true}));
  const std::string sent = f.line.TakeSent();
  EXPECT_NE(sent.find("line 25"), std::string::npos);
  EXPECT_GE(Caller::Count(sent, "ENTER"), 2) << sent;
}

}  // namespace
