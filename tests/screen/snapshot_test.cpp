// Snapshots of the local screen as text and HTML, written by the view when the door ends.
#include "platform/screen/snapshot.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tamarack/base/failure.h"
#include "tamarack/base/run_door.h"
#include "tamarack/platform/screen/ansi_console.h"
#include "tests/support/fake_door.h"

namespace tamarack::platform {
namespace {

// A view that records what was asked of it.
class RecordingView final : public ScreenView {
 public:
  void Refresh(const TextScreen&) override { ++refreshes; }
  void Restore() override { ++restores; }
  int refreshes = 0, restores = 0;
};

TEST(Snapshot, TextHasTwentyFiveLinesOfGlyphs) {
  TextScreen s;
  AnsiConsole console(s);
  // Each PC byte comes out as one UTF-8 glyph, so the three box bytes become nine bytes of text,
  // and byte 1 becomes its smiley.
  console.Write("\xC9\xCD\xBB Hi \x01\r\n\xBA   caf\x82");
  // The last cell of the screen is filled because blanks at the end of a row are left out of the
  // text: the first row is expected to stop at the smiley, while this one must keep its 79 leading
  // blanks.
  s.Put(25, 80, Cell{'$', 7});
  const std::string text = SnapshotText(s);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97 Hi \xE2\x98\xBA");
  const std::size_t second = text.find('\n') + 1;
  EXPECT_EQ(text.substr(second, text.find('\n', second) - second), "\xE2\x95\x91   caf\xC3\xA9");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 25);
  // 79 blanks, the dollar sign and the newline make 81 bytes, so the text must end with row 25 and
  // nothing after it.
  EXPECT_EQ(text.substr(text.size() - 81), std::string(79, ' ') + "$\n");
}

TEST(Snapshot, HtmlKeepsColoursBlinkAndEscapesMarkup) {
  TextScreen s;
  AnsiConsole console(s);
  // Bold turns colour 33 into bright yellow, #ffff55. The reset before the B drops the bold, so 31
  // stays the dark red #aa0000, and code 5 gives that span its blink class.
  console.Write("\x1B[1;33;44m<&>\x1B[0m\x1B[5;31;40mB");
  const std::string html = SnapshotHtml(s);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:#ffff55;background:#0000aa\">&lt;&amp;&gt;</span>"),
            std::string::npos);
  EXPECT_NE(html.find("<span style=\"color:#aa0000;background:#000000\" class=\"blink\">B</span>"),
            std::string::npos);
  EXPECT_EQ(html.find("<&>"), std::string::npos);
}

TEST(Snapshot, WrittenOnEveryEndingAfterTheTerminalIsBack) {
  struct Ending {
    const char* name;
    void (*body)(Door&);
  };
  // The three ways out of a door body: a plain return, a DoorEnd with an exit code, and an
  // exception of another type.
  const Ending endings[] = {
      {"normal", [](Door& d) { d.io.screen.Print("normal end"); }},
      {"door exit",
       [](Door& d) {
         d.io.screen.Print("exit code 3");
         throw DoorEnd{3};
       }},
      {"failure",
       [](Door& d) {
         d.io.screen.Print("it failed");
         throw std::runtime_error("boom");
       }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    testing::FakeDoor fd;
    auto inner = std::make_unique<RecordingView>();
    // Taken before the move, as the view owns the recorder from then on. The pointer stays good
    // until the view goes at the end of this round.
    RecordingView* recorder = inner.get();
    SnapshotView view(fd.dir / "screen.txt", std::move(inner));
    // The door knows only the snapshot view, so the recorder counts just what that view passes on.
    Door door(Services{fd.clock, fd.screen, fd.console, view, fd.keyboard, fd.line, fd.system});
    RunDoor(door, e.body);
    EXPECT_EQ(recorder->restores, 1);
    EXPECT_GE(recorder->refreshes, 1);
    const std::string text = fd.dir.Read("screen.txt");
    // Compared with the screen as it stands after RunDoor, so the file must hold the final
    // contents, with whatever was drawn while the door was ending.
    EXPECT_EQ(text, SnapshotText(fd.screen));
    EXPECT_EQ(fd.dir.Read("screen.txt.html"), SnapshotHtml(fd.screen));
  }
}

TEST(Snapshot, UnwritablePathDoesNotThrowFromRestore) {
  TextScreen s;
  // There is no inner view here, so Refresh and Restore must also work with nothing to pass the
  // call to.
  SnapshotView view("/nonexistent-dir/for/snapshot.txt", nullptr);
  view.Refresh(s);
  EXPECT_NO_THROW(view.Restore());
}

}  // namespace
}  // namespace tamarack::platform
