// Screen files saved in UTF-8: shown as the same picture in PC bytes as the PC file of that
// picture, on the local screen and to the caller of either character set; PC files shown
// exactly as they are, however much of them reads as UTF-8; and the missing file the sysop is
// told of.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "kit/input/show_file_chunks.h"
#include "platform/files.h"
#include "platform/screen/cp437.h"
#include "platform/serial/charset_line.h"
#include "platform/text_file_reader.h"
#include "tamarack/input/show_file.h"
#include "tests/input/caller.h"

namespace {

using tamarack::testing::Caller;
namespace tp = tamarack::platform;

// The UTF-8 of a PC text: each byte above ASCII as the glyph the PC shows for it.
std::string Utf8Of(std::string_view pc) {
  std::string out;
  for (const char c : pc) {
    const auto code = static_cast<std::uint8_t>(c);
    out += code < 0x80 ? std::string_view(&c, 1) : tp::Cp437ToUtf8(code);
  }
  return out;
}

// A file of n numbered lines, CR LF each.
std::string Lines(int n) {
  std::string out;
  for (int i = 1; i <= n; ++i) out += "line " + std::to_string(i) + "\r\n";
  return out;
}

// Every code that draws its glyph on a PC screen, 1-255 without the controls the line acts on,
// 32 to a line.
std::string EveryGlyph() {
  std::string out;
  int inLine = 0;
  for (int code = 1; code < 256; ++code) {
    if (code == 7 || code == 8 || code == 9 || code == 10 || code == 12 || code == 13 ||
        code == 26 || code == 27) {
      continue;
    }
    out += static_cast<char>(code);
    if (++inLine == 32) {
      out += "\r\n";
      inLine = 0;
    }
  }
  return out;
}

// Everything ShowFile leaves behind.
struct Outcome {
  std::string sent;
  std::array<tp::Cell, tp::kScreenRows * tp::kScreenCols> cells;
  long long cursorRow, cursorCol;
  bool operator==(const Outcome&) const = default;
};

Outcome Show(std::string_view file, int mode, std::size_t chunkBytes) {
  Caller f;
  f.dir.Write("SHOW.SCR", file);
  std::string name = "show.scr";
  tamarack::ShowFileInChunks(f.door, name, {.mode = tamarack::ShowFileOptions::Mode(mode)},
                             chunkBytes);
  return {f.line.sent, f.screen.Cells(), f.door.record.cursorRow, f.door.record.cursorCol};
}

// The caller's bytes of a PC text as ShowFile sends it: its lines with NUL CR LF each for an
// ordinary file, joined with one NUL for a cursor-control file.
std::string SentFor(std::string_view pc, bool cursorControl) {
  std::string out;
  for (const std::string& line : tp::SplitTextLines(pc)) {
    out += cursorControl ? line : line + '\0' + "\r\n";
  }
  return cursorControl ? out + '\0' : out;
}

struct PictureCase {
  const char* name;
  std::string file;
  std::string pc;  // the picture in PC bytes: the file itself for a PC file
  bool cursorControl = false;
};

const std::string kBox = "\xC9\xCD\xCD\xBB\r\n\xBA\x82\x01\xBA\r\n\xC8\xCD\xCD\xBC\r\n";
const std::string kArt = "\x1B[0;1;34m\xDB\xDB\xB2\xB1\xB0 \x1B[s\xDC\xDF\r\n\x1B[33mcaf\x82\r\n";

const std::vector<PictureCase> kPictures = {
    // UTF-8: converted to the PC bytes of the same picture.
    {"every glyph, ordinary", Utf8Of(EveryGlyph()), EveryGlyph()},
    {"every glyph, cursor control", "\x1B[A" + Utf8Of(EveryGlyph()), "\x1B[A" + EveryGlyph(), true},
    {"a box", Utf8Of(kBox), kBox},
    {"ANSI art", Utf8Of(kArt), kArt, true},
    {"with a byte order mark", "\xEF\xBB\xBF" + Utf8Of(kBox), kBox},
    {"what the PC lacks", "\xE2\x9C\x93 \xE2\x80\x9Cok\xE2\x80\x9D \xE2\x95\x90\r\n",
     "? \"ok\" \xCD\r\n"},
    {"past the first pass's lines, after a marker", "\x1B[s" + Lines(30) + Utf8Of(kBox),
     "\x1B[s" + Lines(30) + kBox, true},
    // PC files: exactly their bytes.
    {"a PC box", kBox, kBox},
    {"PC art", kArt, kArt, true},
    {"ASCII", Lines(5), Lines(5)},
    {"UTF-8 but for its last byte", Utf8Of(kBox) + "\xDB", Utf8Of(kBox) + "\xDB"},
    {"UTF-8 but for a character cut at the end", Utf8Of(kBox) + "\xE2\x95",
     Utf8Of(kBox) + "\xE2\x95"},
    {"UTF-8 but for an overlong form", "\xC0\xAF" + Utf8Of(kBox), "\xC0\xAF" + Utf8Of(kBox)},
    {"PC bytes past the first pass's lines", "\x1B[s" + Lines(30) + kBox,
     "\x1B[s" + Lines(30) + kBox, true},
    {"UTF-8 then PC bytes past the first pass's lines", "\x1B[s" + Utf8Of(kBox) + Lines(30) + kBox,
     "\x1B[s" + Utf8Of(kBox) + Lines(30) + kBox, true},
    // The PC text after a Ctrl-Z is no part of the text.
    {"UTF-8 up to the Ctrl-Z", Utf8Of(kBox) + "\x1A\xDB\xDB", kBox},
};

TEST(ShowFileUtf8, TheSamePictureAsThePcFileAndPcFilesExactly) {
  for (const PictureCase& c : kPictures) {
    ASSERT_EQ(tamarack::HasCursorControl(c.pc.substr(0, c.pc.find('\x1A'))), c.cursorControl)
        << c.name;
    for (const int mode : {0, 1, 2}) {
      const Outcome picture = Show(c.pc, mode, tp::kTextChunkBytes);
      if (mode != 2) {
        const std::string pcText = c.pc.substr(0, c.pc.find('\x1A'));
        EXPECT_TRUE(picture.sent.ends_with(SentFor(pcText, c.cursorControl))) << c.name;
      }
      for (const std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3},
                                      std::size_t{7}, std::size_t{64}, tp::kTextChunkBytes}) {
        SCOPED_TRACE(::testing::Message()
                     << c.name << ", mode " << mode << ", chunks of " << chunk);
        EXPECT_EQ(Show(c.file, mode, chunk), picture);
      }
    }
  }
}

// A caller whose terminal takes UTF-8 gets what the local screen shows, in UTF-8: for a UTF-8
// file whose characters the PC has, the file's own bytes.
TEST(ShowFileUtf8, AUtf8CallerGetsTheFilesOwnBytes) {
  const std::string art = Utf8Of(kArt);
  for (const bool utf8File : {true, false}) {
    Caller f;
    auto inner = std::make_unique<tp::RecordingLine>(f.clock);
    tp::RecordingLine& wire = *inner;
    tp::CharsetLine charset(f.system, std::move(inner), tp::Charset::kUtf8);
    tamarack::Door door(
        tamarack::Services{f.clock, f.screen, f.console, f.view, f.keyboard, charset, f.system});
    door.record = f.door.record;
    charset.Open({});
    f.dir.Write("ART.ANS", utf8File ? art : kArt);
    std::string name = "art.ans";
    tamarack::ShowFile(door, name, 0, 0);
    std::string expected;
    for (const std::string& line : tp::SplitTextLines(art)) expected += line;
    EXPECT_TRUE(wire.sent.ends_with(expected + '\0')) << utf8File;
    EXPECT_EQ(f.screen.At(1, 1).ch, 0xDB);
  }
}

// The sysop is told once which file it was and what the PC lacked; nothing of it reaches the
// caller. A PC file, or one of ASCII only, is no news.
TEST(ShowFileUtf8, TheSysopIsToldOfAConversionOnce) {
  struct Case {
    std::string file;
    std::string told;  // in the door log and the system log; empty: nothing
  };
  const Case cases[] = {
      {Utf8Of(kBox), ": UTF-8 text, shown in the PC character set (CP437)\n"},
      {"\x1B[s" + Lines(30) + Utf8Of(kArt) + "\xE2\x9C\x93\xE2\x9C\x93",
       ": UTF-8 text, shown in the PC character set (CP437); 2 characters the PC lacks shown "
       "as \"?\" or a plain form\n"},
      {kBox, ""},
      {Lines(3), ""},
  };
  for (const Case& c : cases) {
    for (const std::size_t chunk : {std::size_t{5}, tp::kTextChunkBytes}) {
      SCOPED_TRACE(::testing::Message() << ::testing::PrintToString(c.file) << " " << chunk);
      Caller f;
      f.dir.Write("Mari!.Scr", c.file);
      std::string name = "mari!.scr";
      tamarack::ShowFileInChunks(f.door, name, {.mode = tamarack::ShowFileOptions::Mode(0)}, chunk);
      const std::string path = (f.dir.Path() / "Mari!.Scr").lexically_normal().string();
      const std::string line = c.told.empty() ? "" : "Marigold! node ?: " + path + c.told;
      EXPECT_EQ(f.system.systemLog, "");  // a note, not a failure: the door log only
      const bool logged = std::filesystem::exists(f.dir / "TAMRAK.LOG");
      EXPECT_EQ(logged ? f.dir.Read("TAMRAK.LOG").substr(20) : "", line);  // after the time
      EXPECT_EQ(f.line.sent.find("UTF-8"), std::string::npos);
    }
  }
}

// The caller is told as ever; the sysop is told which file, as it was written, in the door
// log and on the local screen below.
TEST(ShowFileUtf8, AMissingFileIsNamedForTheSysop) {
  Caller f;
  std::string name = "mari!.scr";
  ShowFile(f.door, name, 0, 0);
  EXPECT_NE(f.Row(2).find("File not found!"), std::string::npos);
  const std::string path = (f.dir.Path() / "mari!.scr").lexically_normal().string();
  const std::string told = "file to show not found: " + path;
  if (told.size() <= 80) {
    EXPECT_EQ(f.Row(3).substr(0, told.size()), told);
  } else {
    EXPECT_EQ(f.Row(3), "..." + told.substr(told.size() - 77));
  }
  EXPECT_EQ(f.system.systemLog, "Marigold! node ?: " + told + "\n");
  EXPECT_EQ(f.dir.Read("TAMRAK.LOG").substr(20), "Marigold! node ?: " + told + "\n");
  EXPECT_EQ(f.line.sent.find("mari!.scr"), std::string::npos);
  EXPECT_EQ(f.line.sent.find(f.dir.Path().string()), std::string::npos);
  EXPECT_EQ(f.screen.CursorRow(), 3);
  EXPECT_EQ(f.screen.CursorCol(), 1);
}

}  // namespace
