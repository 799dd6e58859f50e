// ShowFile reads its file in chunks: whatever the chunk size, so that every line end, CR LF
// pair, sequence, page break and Ctrl-Z falls across a boundary at some size, both screens and
// the call record end as with the whole file in one chunk, and the caller's bytes are those of
// the whole-file algorithm (the lines as SplitTextLines gives them).
#include "kit/input/show_file_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/text_file_reader.h"
#include "tamarack/input/show_file.h"
#include "tests/input/caller.h"

namespace {

using tamarack::testing::Caller;
namespace tp = tamarack::platform;

// A file of n numbered lines, CR LF each.
std::string Lines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

struct Case {
  const char* name;
  std::string file{};
  int mode = 0;           // ShowFile's displayMode
  std::string answers{};  // one per page prompt
  bool cursorControl = false;
};

const std::vector<Case> kCases = {
    {.name = "every kind of line end", .file = "one\rtwo\n\nthree\r\n\r\rfour"},
    {.name = "only line ends", .file = "\r\n\n\r\r\n"},
    {.name = "no end on the last line", .file = "first\r\nlast"},
    {.name = "a lone CR last", .file = "first\r\nlast\r"},
    {.name = "a marker after the Ctrl-Z does not count",
     .file = "ab\r\ncd\r\n\x1a"
             "hidden \x1B[A\r\n"},
    {.name = "a sequence broken by a line end", .file = "\x1B\r\n[A and \x1B[\r\nB\r\n"},
    {.name = "a count between bracket and letter", .file = "\x1B[2A\x1B[10;5H\x1B[1;31mred\r\n"},
    {.name = "an empty file", .file = ""},
    {.name = "a long line",
     .file = std::string(150, 'x') + "\r\n" + std::string(70, 'y') + "\r\nend"},
    {.name = "clear first", .file = "one\r\ntwo\r\n", .mode = 1},
    {.name = "through PrintAt with colour codes",
     .file = "plain ^red^ plain\r\nsecond\nthird",
     .mode = 2},
    {.name = "pages: Enter then E", .file = Lines(50), .answers = "\rE"},
    {.name = "pages: an exact page, then the end", .file = Lines(21), .mode = 1, .answers = "x"},
    {.name = "pages through PrintAt: small e", .file = Lines(25), .mode = 2, .answers = "e"},
    {.name = "cursor control, lines joined",
     .file = "\x1B[2J\x1B[1;31mtop\r\nmiddle\r\n\x1B[Cend\r\n",
     .cursorControl = true},
    {.name = "cursor control, every line end and a Ctrl-Z",
     .file = "\x1B[Aa\rb\nc\r\n\r\nd\x1a"
             "e",
     .cursorControl = true},
    {.name = "cursor control, ESC ESC", .file = "x\r\n\x1B\x1B[d\r\n", .cursorControl = true},
    {.name = "cursor control, the marker first and more lines than the text area",
     .file = "\x1B[s" + Lines(30),
     .cursorControl = true},
    {.name = "cursor control, the marker after the text area's lines",
     .file = Lines(30) + "\x1B[Bhere",
     .cursorControl = true},
    {.name = "cursor control, no final line end",
     .file = "\x1B[Sscroll\r\nlast",
     .mode = 1,
     .cursorControl = true},
    {.name = "cursor control, exactly 23 lines",
     .file = "\x1B[a" + Lines(23),
     .cursorControl = true},
};

// Everything ShowFile leaves behind.
struct Outcome {
  std::string sent;
  std::array<tp::Cell, tp::kScreenRows * tp::kScreenCols> cells;
  int row, col;  // the local screen's cursor
  long long cursorRow, cursorCol;
  std::string lastInput;
  bool operator==(const Outcome&) const = default;
};

Outcome Show(const Case& c, std::size_t chunkBytes) {
  Caller f;
  f.dir.Write("SHOW.TXT", c.file);
  for (char a : c.answers) f.line.Receive(std::string(1, a), 1000);
  std::string name = "SHOW.TXT";
  tamarack::ShowFileInChunks(f.door, name, {.mode = tamarack::ShowFileOptions::Mode(c.mode)},
                             chunkBytes);
  return {f.line.sent,
          f.screen.Cells(),
          f.screen.CursorRow(),
          f.screen.CursorCol(),
          f.door.record.cursorRow,
          f.door.record.cursorCol,
          f.door.record.lastInput};
}

// The caller's bytes for the file itself by the whole-file algorithm: each line with NUL CR LF
// for an ordinary file, all lines joined and a NUL for a cursor-control file.
std::string WholeFileBytes(const Case& c) {
  std::string out;
  for (const std::string& line : tp::SplitTextLines(c.file)) {
    out += c.cursorControl ? line : line + '\0' + "\r\n";
  }
  return c.cursorControl ? out + '\0' : out;
}

TEST(ShowFileInChunks, EveryChunkSizeShowsWhatTheWholeFileShows) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(tamarack::HasCursorControl(c.file.substr(0, c.file.find('\x1a'))), c.cursorControl);
    const Outcome whole = Show(c, tp::kTextChunkBytes);
    if (c.answers.empty() && c.mode != 2) {
      EXPECT_TRUE(whole.sent.ends_with(WholeFileBytes(c))) << testing::PrintToString(whole.sent);
    }
    for (std::size_t chunk = 1; chunk <= c.file.size() + 1; ++chunk) {
      ASSERT_EQ(Show(c, chunk), whole) << "in chunks of " << chunk;
    }
  }
}

// A cursor-control file of many chunks, and of more lines than the text area, in chunks small
// and large: the caller's bytes of the whole-file algorithm, the row of the text area's end.
TEST(ShowFileInChunks, ALongCursorControlFileGoesOutChunkByChunk) {
  std::string file = "\x1B[s";
  for (int i = 0; file.size() < 5000; ++i) {
    file += "\x1B[1;3" + std::to_string(i % 8) + "mrow " + std::to_string(i) + "\r\n";
  }
  const Case c{.name = "long", .file = file, .cursorControl = true};
  for (std::size_t chunk : {7u, 64u, 1000u, 4096u, 5000u}) {
    SCOPED_TRACE(chunk);
    Caller f;
    f.dir.Write("SHOW.TXT", c.file);
    f.line.sent.clear();
    std::string name = "SHOW.TXT";
    tamarack::ShowFileInChunks(f.door, name, {.mode = tamarack::ShowFileOptions::Mode(0)}, chunk);
    EXPECT_TRUE(f.line.sent.ends_with(WholeFileBytes(c)));
    EXPECT_EQ(f.door.record.cursorRow, 23);
  }
}

// Past the read bound the file is refused before anything of it goes out, as when it was read
// whole: error 7 at the reading's location.
TEST(ShowFileInChunks, AFileLargerThanTheBoundIsReportedAtTheReading) {
  Caller f;
  f.dir.Write("HUGE.TXT", "");
  std::filesystem::resize_file(f.dir / "HUGE.TXT", tp::kMaxReadBytes + 1);  // sparse
  const int code = f.Run([](tamarack::Door& d) {
    std::string name = "HUGE.TXT";
    tamarack::ShowFileInChunks(d, name, {.mode = tamarack::ShowFileOptions::Mode(0)}, 16);
  });
  EXPECT_EQ(code, 0);
  const std::string log = f.dir.Read("TAMRAK.ERR");
  EXPECT_NE(log.find("ERROR #  7  in Line 9916 "), std::string::npos) << log;
  EXPECT_EQ(f.line.sent.find('\0'), std::string::npos);
}

}  // namespace
