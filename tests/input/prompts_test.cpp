// The continue prompts: what answers them, where they are drawn and where the text goes on.
#include "tamarack/input/prompts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tamarack/display/output.h"
#include "tests/input/caller.h"

namespace {

using tamarack::testing::Caller;

struct AnswerCase {
  const char* name;
  std::string typed;  // by the caller, 100 ms apart
  const char* answer;
};

const std::vector<AnswerCase> kAnswers = {
    {"Enter", "\r", ""},
    {"SmallE", "e", "e"},
    {"CapitalE", "E", "E"},
    {"Blank", " ", " "},
    {"ControlKeysDoNotAnswer", "\t\x1b\b\x01x", "x"},
};

class Answer : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(Answer, IsLeftInLastInput) {
  const AnswerCase& c = GetParam();
  for (void (*prompt)(tamarack::Door&) : {tamarack::PressEnter, tamarack::PressEnterOrExit}) {
    Caller f;
    for (char ch : c.typed) f.line.Receive(std::string(1, ch), 100);
    prompt(f.door);
    EXPECT_EQ(f.door.record.lastInput, c.answer);
    EXPECT_EQ(f.door.record.suppressNewline, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Prompts, Answer, ::testing::ValuesIn(kAnswers),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(Prompts, AnsiPromptIsCentredOnRow23AndTakenAwayAfterwards) {
  struct Case {
    void (*prompt)(tamarack::Door&);
    const char* positioned;  // where the prompt starts and its first words
    const char* shown;       // row 23 while it waits
  };
  for (const Case& c : {Case{tamarack::PressEnter, "\x1B[23;26f\x1B[1;31;40m Press <",
                             " Press <ENTER> to Continue "},
                        Case{tamarack::PressEnterOrExit, "\x1B[23;19f\x1B[1;31;40m Press <",
                             " Press <ENTER> to Continue or <E> to Exit "}}) {
    Caller f;
    tamarack::PrintAt(f.door, "text", 7, 0, 0, 0, 10, 5, 0, 0, 0);
    f.line.Receive("\r", 1000);
    c.prompt(f.door);
    const std::string& sent = f.line.sent;
    EXPECT_NE(sent.find(c.positioned), std::string::npos);
    EXPECT_NE(sent.find("\x1B[5;37;40mENTER"), std::string::npos);  // the key name blinks
    // Cleared after the answer, and the text goes on where it stood.
    EXPECT_GT(sent.rfind("\x1B[0K"), sent.find(c.positioned));
    EXPECT_EQ(f.Row(23), std::string(80, ' '));
    EXPECT_EQ(f.door.record.cursorRow, 10);
    EXPECT_EQ(f.door.record.cursorCol, 9);
    EXPECT_EQ(f.Row(10).substr(4, 4), "text");
  }
}

TEST(Prompts, TextOnRow23ScrollsUpBeforeThePrompt) {
  Caller f;
  tamarack::PrintAt(f.door, "last line", 7, 0, 0, 0, 23, 1, 0, 0, 0);
  f.line.Receive("\r", 1000);
  tamarack::PressEnter(f.door);
  EXPECT_EQ(f.Row(22).substr(0, 9), "last line");
  EXPECT_EQ(f.Row(23), std::string(80, ' '));
  EXPECT_EQ(f.door.record.cursorRow, 23);
  EXPECT_EQ(f.door.record.cursorCol, 1);
}

TEST(Prompts, PlainCallerGetsThePromptAtTheTrackedPlace) {
  Caller f;
  f.door.record.ansiCapable = 0;
  tamarack::PrintAt(f.door, "text", 7, 0, 0, 0, 10, 1, 0, 0, 0);
  f.line.Receive("\r", 1000);
  f.line.TakeSent();
  tamarack::PressEnter(f.door);
  // ClrEol on row 23 first, then the prompt after a line end, ending its own line.
  const std::string prompt = std::string(27, ' ') + " Press <ENTER> to Continue ";
  const std::string& sent = f.line.sent;
  const auto at = sent.find("\r\n" + prompt + "\r\n");
  ASSERT_NE(at, std::string::npos) << sent;
  EXPECT_EQ(sent.find("\x1B[23;26f"), std::string::npos);
  EXPECT_EQ(f.door.record.cursorCol, 1);  // output goes on after the prompt's line
}

TEST(Prompts, PlainExitPrompt) {
  Caller f;
  f.door.record.ansiCapable = 0;
  f.line.Receive("E", 1000);
  tamarack::PressEnterOrExit(f.door);
  EXPECT_NE(f.line.sent.find(std::string(20, ' ') + "Press <ENTER> to Continue or <E> to Exit\r\n"),
            std::string::npos);
  EXPECT_EQ(f.door.record.lastInput, "E");
}

}  // namespace
