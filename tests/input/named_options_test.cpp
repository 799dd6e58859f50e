// The named-option forms of the kit's calls do exactly what their positional forms do.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tamarack/core/door_exit.h"
#include "tamarack/display/output.h"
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
  // Every named field is set away from zero, so one that is dropped or swapped with a different
  // value shows up. Centring is left out and must match the positional 0.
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
  // Only centring is named here, so this pins the defaults: colour 15 on 0, and zero for the rest.
  ExpectSame(
      "PrintAt centred", [](Door& d) { tamarack::PrintAt(d, "Hi", 15, 0, 0, 0, 0, 0, 0, 1, 0); },
      [](Door& d) { tamarack::PrintAt(d, "Hi", {.centre = true}); });
  // The typed word has five letters against a limit of 3, so input runs past the maximum. Two
  // positional values have no named counterpart and rest on the defaults.
  ExpectSame(
      "GetKey", [](Door& d) { tamarack::GetKey(d, 3, 30, 10, 0, 1, "Name: ", 4, 2, 1); },
      [](Door& d) {
        tamarack::GetKey(d, {.maxLength = 3,
                             .timeoutSeconds = 30,
                             .fg = 10,
                             .autoReturn = true,
                             .prompt = "Name: ",
                             .row = 4,
                             .col = 2});
      });
  ExpectSame(
      "ShowFile",
      [](Door& d) {
        std::string name = "bulletin.txt";
        // The 2 must select the same mode as kThroughPrintAt below.
        tamarack::ShowFile(d, name, 1, 2);
      },
      [](Door& d) {
        tamarack::ShowFile(d, "bulletin.txt",
                           {.pauseAtEnd = true, .mode = ShowFileOptions::Mode::kThroughPrintAt});
      });
  // Both forms end the door from inside the body, so the exit code compared in ExpectSame matters
  // most here.
  ExpectSame(
      "DoorExit", [](Door& d) { tamarack::DoorExit(d, "Y"); },
      [](Door& d) { tamarack::DoorExit(d, tamarack::Ending::kFarewell); });
}

}  // namespace
