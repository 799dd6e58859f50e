// The named-option forms of the kit's calls do exactly what their positional forms do.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tamarack/core/door_exit.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/output.h"
#include "tamarack/display/screen_primitives.h"
#include "tamarack/input/get_key.h"
#include "tamarack/input/show_file.h"
#include "tests/input/caller.h"

namespace {

using tamarack::Door;
using tamarack::testing::Caller;

// Both forms on a fresh caller each, with the same input: the same bytes to the caller, the
// same local screen and the same answer.
void ExpectSame(const char* what, const std::function<void(Door&)>& positional,
                const std::function<void(Door&)>& named) {
  Caller a, b;
  // Both callers are set up before either runs, and each gets the file and the keystrokes whether
  // or not its routine uses them, so one helper serves printing, input and exit cases alike.
  for (Caller* c : {&a, &b}) {
    c->dir.Write("bulletin.txt", "first |line|\r\nsecond\r\n");
    c->line.Receive("typed\r", 1000);
  }
  const int codeA = a.Run(positional);
  const int codeB = b.Run(named);
  // The calls return nothing to the test, so equality is judged by what they leave behind; `what`
  // names the case, since all of them fail on these same lines.
  EXPECT_EQ(codeA, codeB) << what;
  EXPECT_EQ(a.line.sent, b.line.sent) << what;
  EXPECT_EQ(a.door.record.lastInput, b.door.record.lastInput) << what;
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(a.Row(row), b.Row(row)) << what << " row " << row;
}

TEST(NamedOptions, DoWhatThePositionalFormsDo) {
  using tamarack::PrintOptions;
  using tamarack::ShowFileOptions;
  ExpectSame(
      "PrintAt",
      [](Door& d) { tamarack::PrintAt(d, "Hello, @you@!", 14, 1, 1, 1, 6, 14, 1, 0, 1); },
      [](Door& d) {
        tamarack::PrintAt(d, "Hello, @you@!",
                          {.fg = 14,
                           .bg = 1,
                           .blink = true,
                           .bell = true,
                           .row = 6,
                           .col = 14,
                           .newline = true,
                           .letterCase = PrintOptions::LetterCase::kUpper});
      });
  ExpectSame(
      "PrintAt centred", [](Door& d) { tamarack::PrintAt(d, "Hi", 15, 0, 0, 0, 0, 0, 0, 1, 0); },
      [](Door& d) { tamarack::PrintAt(d, "Hi", {.centre = true}); });
  ExpectSame(
      "GetKey", [](Door& d) { tamarack::GetKey(d, 3, 30, 10, 0, 1, "Name: ", 4, 2, 1); },
      [](Door& d) {
        tamarack::GetKey(d, {.prompt = "Name: ",
                             .row = 4,
                             .col = 2,
                             .maxLength = 3,
                             .autoReturn = true,
                             .timeoutSeconds = 30,
                             .fg = 10});
      });
  ExpectSame(
      "ShowFile",
      [](Door& d) {
        std::string name = "bulletin.txt";
        tamarack::ShowFile(d, name, 1, 2);
      },
      [](Door& d) {
        tamarack::ShowFile(d, "bulletin.txt",
                           {.pauseAtEnd = true, .mode = ShowFileOptions::Mode::kThroughPrintAt});
      });
  ExpectSame(
      "DoorExit", [](Door& d) { tamarack::DoorExit(d, "Y"); },
      [](Door& d) { tamarack::DoorExit(d, tamarack::Ending::kFarewell); });
  ExpectSame(
      "ClrEol",
      [](Door& d) {
        tamarack::PrintAt(d, "a line to clear", {.row = 12, .col = 1});
        tamarack::ClrEol(d, 12, 3, 1);
      },
      [](Door& d) {
        tamarack::PrintAt(d, "a line to clear", {.row = 12, .col = 1});
        tamarack::ClrEol(d, {.row = 12, .col = 3, .bg = 1});
      });
  ExpectSame(
      "BigText", [](Door& d) { tamarack::BigText(d, "Hi", "#", 3, 5, 0x1E); },
      [](Door& d) { tamarack::BigText(d, "Hi", {.row = 3, .col = 5, .attr = 0x1E, .fill = "#"}); });
}

// The positional forms' numbers as their routines read them: GetKey's autoReturn ends a full
// input only when 1 and refuses a key past maxLength only when 0 (so 2 sets no limit), its echo
// shows only when 1; ShowFile pauses only when pauseAtEnd is 1, and a displayMode other than 1
// and 2 homes the cursors.
TEST(NamedOptions, ThePositionalFormsNumbersMapAsTheRoutinesReadThem) {
  using Mode = tamarack::ShowFileOptions::Mode;
  ExpectSame(
      "GetKey autoReturn 2", [](Door& d) { tamarack::GetKey(d, 3, 0, 10, 0, 2, "", 0, 0, 1); },
      [](Door& d) { tamarack::GetKey(d, {.fg = 10}); });
  ExpectSame(
      "GetKey autoReturn 0", [](Door& d) { tamarack::GetKey(d, 3, 0, 10, 0, 0, "", 0, 0, 1); },
      [](Door& d) { tamarack::GetKey(d, {.maxLength = 3, .fg = 10}); });
  ExpectSame(
      "GetKey echo 2", [](Door& d) { tamarack::GetKey(d, 0, 0, 10, 0, 1, "", 0, 0, 2); },
      [](Door& d) { tamarack::GetKey(d, {.echo = false, .fg = 10}); });
  ExpectSame(
      "ShowFile 2, 3",
      [](Door& d) {
        std::string name = "bulletin.txt";
        tamarack::ShowFile(d, name, 2, 3);
      },
      [](Door& d) { tamarack::ShowFile(d, "bulletin.txt", {.mode = Mode::kHomeFirst}); });
  ExpectSame(
      "ShowFile 1, 1",
      [](Door& d) {
        std::string name = "bulletin.txt";
        tamarack::ShowFile(d, name, 1, 1);
      },
      [](Door& d) { tamarack::ShowFile(d, "bulletin.txt", {.pauseAtEnd = true}); });
}

}  // namespace
