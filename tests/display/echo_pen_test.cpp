// The echo pen: an echoed key costs the caller the character alone once the place and the
// colour are right; moves take the shortest bytes; what the pen cannot know it sends in full.
#include "tamarack/display/echo_pen.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tamarack/display/output.h"
#include "tests/display/remote_caller.h"

namespace tamarack {
namespace {

const std::string W = "\x1B[1;37;40m";  // bright white on black
const std::string Y = "\x1B[1;33;44m";  // yellow on blue

TEST(EchoPen, SendsOnlyWhatChanges) {
  struct Step {
    std::function<void(EchoPen&, Door&)> act;
    std::string sent;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"keys typed one after another",
       {{[](EchoPen& p, Door& d) { p.Put(d, 5, 10, "a"); }, "\x1B[5;10f" + W + "a"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, "b"); }, "b"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 12, "c"); }, "c"},
        {[](EchoPen& p, Door& d) { p.Finish(d); }, "\x1B[0m"}}},
      {"a backspace in a field, then a key",
       {{[](EchoPen& p, Door& d) { p.Put(d, 5, 10, "ab"); }, "\x1B[5;10f" + W + "ab"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 5, 11); }, "\b"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, " "); }, " "},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 5, 11); }, "\b"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, "x"); }, "x"}}},
      {"the shortest moves",
       {{[](EchoPen& p, Door& d) { p.Put(d, 7, 40, "z"); }, "\x1B[7;40f" + W + "z"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 7, 1); }, "\r"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 7, 2); }, "\x1B[C"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 7, 30); }, "\x1B[28C"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 7, 27); }, "\b\b\b"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 7, 17); }, "\x1B[10D"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 7, 17); }, ""},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 9, 17); }, "\x1B[9;17f"}}},
      {"a colour of its own, then the call's again",
       {{[](EchoPen& p, Door& d) {
           p.Put(d, 1, 1, "pw", {14, 1});
         },
         "\x1B[1;1f" + Y + "pw"},
        {[](EchoPen& p, Door& d) {
           p.Put(d, 1, 3, "*", {14, 1});
         },
         "*"},
        {[](EchoPen& p, Door& d) { p.Put(d, 1, 4, "!"); }, W + "!"}}},
      // Other output moved the tracked cursor: the pen sends the place and colour in full.
      {"output of another routine in between",
       {{[](EchoPen& p, Door& d) { p.Put(d, 5, 10, "a"); }, "\x1B[5;10f" + W + "a"},
        {[](EchoPen&, Door& d) { PrintAt(d, "!", {.row = 20, .col = 1}); },
         "\x1B[20;1f" + W + "!\x1B[0m"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, "b"); }, "\x1B[5;11f" + W + "b"}}},
      {"told to forget (a wait in which the sysop could chat)",
       {{[](EchoPen& p, Door& d) { p.Put(d, 5, 10, "a"); }, "\x1B[5;10f" + W + "a"},
        {[](EchoPen& p, Door&) { p.Forget(); }, ""},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, "b"); }, "\x1B[5;11f" + W + "b"}}},
      // Column 80 leaves a terminal's cursor waiting to wrap: the next place is sent.
      {"the last column",
       {{[](EchoPen& p, Door& d) { p.Put(d, 3, 79, "y"); }, "\x1B[3;79f" + W + "y"},
        {[](EchoPen& p, Door& d) { p.Put(d, 3, 80, "z"); }, "z"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 3, 80); }, "\x1B[3;80f"}}},
      {"a plain caller gets the characters and backspaces",
       {{[](EchoPen&, Door& d) { d.record.ansiCapable = 0; }, ""},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 10, "ab"); }, "ab"},
        {[](EchoPen& p, Door& d) { p.MoveTo(d, 5, 11); }, "\b"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, "c"); }, "c"},
        {[](EchoPen& p, Door& d) { p.Finish(d); }, ""}}},
      {"ANSI without colour",
       {{[](EchoPen&, Door& d) { d.record.ansiOn = 0; }, ""},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 10, "a"); }, "\x1B[5;10fa"},
        {[](EchoPen& p, Door& d) { p.Put(d, 5, 11, "b"); }, "b"},
        {[](EchoPen& p, Door& d) { p.Finish(d); }, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::RemoteCaller f;
    EchoPen pen;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      c.steps[i].act(pen, f.door);
      EXPECT_EQ(f.line.TakeSent(), c.steps[i].sent) << "step " << i;
    }
  }
}

// Ten keys cost the first one's place and colour, then a byte each; the local screen shows
// them in their colour, and the tracked cursor follows.
TEST(EchoPen, TenKeysCostElevenBytesAfterThePlaceAndTheLocalScreenHasThem) {
  testing::RemoteCaller f;
  EchoPen pen;
  const std::string typed = "Joe Caller";
  for (std::size_t i = 0; i < typed.size(); ++i) {
    pen.Put(f.door, 12, 20 + static_cast<int>(i), typed.substr(i, 1), {14, 1});
  }
  pen.Finish(f.door);
  EXPECT_EQ(f.line.sent, "\x1B[12;20f\x1B[1;33;44m" + typed + "\x1B[0m");
  EXPECT_EQ(f.Row(12).substr(19, 10), typed);
  EXPECT_EQ(f.screen.At(12, 20).attr, 0x1E);  // yellow on blue
  EXPECT_EQ(f.screen.At(12, 29).attr, 0x1E);
  EXPECT_EQ(f.door.record.cursorRow, 12);
  EXPECT_EQ(f.door.record.cursorCol, 30);
  // In local mode nothing goes to the caller, and the local screen has it all the same.
  testing::RemoteCaller local;
  local.door.record.localMode = 1;
  pen.Put(local.door, 2, 1, "x");
  EXPECT_EQ(local.line.sent, "");
  EXPECT_EQ(local.Row(2).substr(0, 1), "x");
}

}  // namespace
}  // namespace tamarack
