// Text files in bounded chunks: every chunk size gives the text SplitTextLines sees, up to the
// Ctrl-Z; a second pass reads the file as it is then; only regular files, within the bound.
#include "platform/text_file_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files.h"
#include "tests/support/fake_door.h"

namespace {

using tamarack::platform::SplitTextLines;
using tamarack::platform::TextFileReader;
using tamarack::platform::TextLineReader;
using tamarack::testing::TempDir;

// Texts whose line ends, CR LF pairs, empty lines and Ctrl-Z fall on every chunk boundary as
// the chunk size runs from 1 past their length.
const std::vector<std::string> kTexts = {
    "",
    "one line, no end",
    "a\r\nb\r\n",
    "a\nb\n",
    "a\rb\r",
    "a\r\n\r\nb",
    "a\n\rb",
    "\r\n",
    "\r",
    "\n\n\n",
    "\r\r\n\r",
    "cr at the end\r",
    "ab\r\ncd\x1a"
    "ef\r\n",
    "\x1a"
    "all after the end",
    "before\x1a",
    std::string("nul\0inside\r\n", 12),
    "a long line " + std::string(300, 'x') + "\r\nshort\r" + std::string(100, 'y'),
};

// The text up to the first Ctrl-Z.
std::string Text(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\x1a')));
}

std::string ReadAll(TextFileReader& reader) {
  std::string out;
  for (std::string_view chunk; !(chunk = reader.Next()).empty();) out += chunk;
  return out;
}

std::vector<std::string> LinesOf(TextFileReader& reader) {
  std::vector<std::string> lines;
  TextLineReader lineReader(reader);
  for (std::string_view line; lineReader.Next(line);) lines.emplace_back(line);
  return lines;
}

TEST(TextFileReader, EveryChunkSizeGivesTheTextAndItsLines) {
  TempDir dir;
  for (const std::string& bytes : kTexts) {
    dir.Write("T.TXT", bytes);
    for (std::size_t chunk = 1; chunk <= bytes.size() + 1; ++chunk) {
      SCOPED_TRACE(testing::Message()
                   << testing::PrintToString(bytes) << " in chunks of " << chunk);
      TextFileReader reader(dir / "T.TXT", {.chunkBytes = chunk});
      std::string text;
      for (std::string_view piece; !(piece = reader.Next()).empty();) {
        EXPECT_LE(piece.size(), chunk);
        text += piece;
      }
      EXPECT_EQ(text, Text(bytes));
      EXPECT_TRUE(reader.Next().empty());  // and so on after the end
      reader.Rewind();
      EXPECT_EQ(LinesOf(reader), SplitTextLines(bytes));
    }
  }
}

TEST(TextFileReader, ALineInOneChunkIsHandedOutWhereItLies) {
  TempDir dir;
  dir.Write("T.TXT", "first\r\nsecond\r\n");
  TextFileReader reader(dir / "T.TXT");
  TextLineReader lines(reader);
  std::string_view a, b;
  ASSERT_TRUE(lines.Next(a));
  const char* firstAt = a.data();
  ASSERT_TRUE(lines.Next(b));
  EXPECT_EQ(b, "second");
  EXPECT_EQ(b.data(), firstAt + 7);  // the same buffer, no copy
}

// Rewrites a file in place (the same file, as an editor saving over it does).
void Overwrite(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(TextFileReader, ASecondPassReadsTheFileAsItIsNow) {
  TempDir dir;
  dir.Write("T.TXT", "first content\r\n");
  TextFileReader reader(dir / "T.TXT", {.chunkBytes = 4});
  EXPECT_EQ(ReadAll(reader), "first content\r\n");
  // Shorter: the second pass gives what is there, and stops at its end.
  Overwrite(dir / "T.TXT", "new");
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), "new");
  // Longer, with a Ctrl-Z now.
  Overwrite(dir / "T.TXT", "a great deal longer than before\x1a and hidden");
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), "a great deal longer than before");
  Overwrite(dir / "T.TXT", "");
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), "");
  // Replaced by another file (renamed over it): the reader keeps the file it opened.
  Overwrite(dir / "T.TXT", "kept");
  dir.Write("T.TXT", "the replacement");
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), "kept");
}

TEST(TextFileReader, ATextReadWholeInItsFirstChunkIsKeptWhereAsked) {
  TempDir dir;
  const tamarack::platform::TextReadOptions keep{.chunkBytes = 16, .keepWholeText = true};
  struct Case {
    std::string bytes;
    std::string text;
    bool kept;  // the second pass gives the first's text, not the file's new bytes
  };
  const Case cases[] = {
      {"short\r\n", "short\r\n", true},
      {std::string(16, 'x'), std::string(16, 'x'), false},  // a full chunk: the end is not seen
      {"shown\x1a" + std::string(40, 'y'), "shown", true},  // the text ends at the Ctrl-Z
      {"", "", true},
      {std::string(40, 'z'), std::string(40, 'z'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    dir.Write("T.TXT", c.bytes);
    TextFileReader reader(dir / "T.TXT", keep);
    EXPECT_EQ(ReadAll(reader), c.text);
    Overwrite(dir / "T.TXT", "changed");
    for (int pass = 0; pass < 2; ++pass) {
      reader.Rewind();
      EXPECT_EQ(ReadAll(reader), c.kept ? c.text : "changed");
    }
    reader.Rewind();
    EXPECT_EQ(LinesOf(reader), SplitTextLines(c.kept ? c.text : "changed"));
  }
  // A pass that stopped before the end kept nothing: the next reads the file.
  dir.Write("T.TXT", "first\r\n");
  TextFileReader reader(dir / "T.TXT", {.chunkBytes = 4, .keepWholeText = true});
  EXPECT_EQ(reader.Next(), "firs");
  Overwrite(dir / "T.TXT", "again");
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), "again");
}

int ErrnoOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const std::system_error& e) {
    return e.code().value();
  }
  return 0;
}

TEST(TextFileReader, NoPassGoesBeyondTheBound) {
  TempDir dir;
  dir.Write("T.TXT", std::string(100, 'x'));
  const tamarack::platform::TextReadOptions bound{.chunkBytes = 16, .maxBytes = 100};
  EXPECT_EQ(ErrnoOf([&] { TextFileReader(dir / "T.TXT", {.chunkBytes = 16, .maxBytes = 99}); }),
            EFBIG);
  TextFileReader reader(dir / "T.TXT", bound);
  EXPECT_EQ(ReadAll(reader).size(), 100u);
  // Grown past the bound between the passes: the second pass stops there.
  Overwrite(dir / "T.TXT", std::string(101, 'x'));
  reader.Rewind();
  EXPECT_EQ(ErrnoOf([&] { ReadAll(reader); }), EFBIG);
  // A Ctrl-Z within the bound ends the text before it: nothing past it is read.
  Overwrite(dir / "T.TXT", std::string(50, 'x') + '\x1a' + std::string(150, 'y'));
  reader.Rewind();
  EXPECT_EQ(ReadAll(reader), std::string(50, 'x'));
  // The real bound.
  dir.Write("HUGE", "");
  std::filesystem::resize_file(dir / "HUGE", tamarack::platform::kMaxReadBytes + 1);  // sparse
  EXPECT_EQ(ErrnoOf([&] { TextFileReader(dir / "HUGE"); }), EFBIG);
}

// Each is refused at once: a reader that waited on the FIFO would not come back (the alarm
// ends the test instead of letting it hang).
TEST(TextFileReader, OnlyRegularFilesAreRead) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", dir / "ZERO");
  std::filesystem::create_directory(dir / "DIR");
  ::alarm(60);
  for (const char* name : {"FIFO", "ZERO", "DIR"}) {
    SCOPED_TRACE(name);
    EXPECT_THROW(TextFileReader(dir / name), tamarack::platform::NotRegularFile);
  }
  EXPECT_EQ(ErrnoOf([&] { TextFileReader(dir / "MISSING"); }), ENOENT);
  ::alarm(0);
}

}  // namespace
