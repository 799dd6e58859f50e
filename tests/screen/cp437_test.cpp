// The PC character set and UTF-8: each glyph back to its code, UTF-8 text for a PC screen
// read into PC bytes (whole or in pieces), and what the PC lacks.
#include "platform/screen/cp437.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tamarack::platform {
namespace {

// The codes whose byte does not draw its glyph: BEL, BS, TAB, LF, FF, CR, Ctrl-Z, ESC.
bool ActedOn(int code) {
  for (int c : {7, 8, 9, 10, 12, 13, 26, 27}) {
    if (c == code) return true;
  }
  return false;
}

TEST(Cp437, EveryGlyphGoesBackToItsCode) {
  for (int code = 1; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(code));
    const auto drawn = GlyphToCp437(glyph);
    if (ActedOn(code)) {
      EXPECT_FALSE(drawn);
    } else {
      ASSERT_TRUE(drawn);
      EXPECT_EQ(*drawn, code);
    }
    // Typed, only printable ASCII and 128-255 are characters.
    const auto typed = UnicodeToCp437(glyph);
    if (code >= 0x20 && code != 0x7F) {
      EXPECT_EQ(typed, std::optional<std::uint8_t>(code));
    } else {
      EXPECT_FALSE(typed);
    }
  }
  EXPECT_FALSE(GlyphToCp437(0x20AC));  // the euro sign: no PC code
  EXPECT_FALSE(GlyphToCp437(0x01));    // a control is no glyph
}

TEST(Cp437, AsciiPrefixIsTheRunBeforeTheFirstHighByte) {
  for (std::size_t n = 0; n < 70; ++n) {
    const std::string text = std::string(n, 'a') + "\x80" + std::string(40, 'b');
    EXPECT_EQ(AsciiPrefix(text), n);
    EXPECT_EQ(AsciiPrefix(text.substr(0, n)), n);
  }
}

struct ToPcCase {
  std::string utf8;
  std::string pc;
  std::size_t replaced;
};

const std::vector<ToPcCase> kToPc = {
    {"plain \x1B[1;31mtext\r\n", "plain \x1B[1;31mtext\r\n", 0},
    {"\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97", "\xC9\xCD\xBB", 0},  // box corners, line
    {"\xE2\x96\x88\xE2\x96\x93\xE2\x96\x92\xE2\x96\x91", "\xDB\xB2\xB1\xB0", 0},  // blocks
    {"caf\xC3\xA9 \xC3\xBC", "caf\x82 \x81", 0},
    {"\xE2\x98\xBA\xE2\x99\xA5\xE2\x8C\x82", "\x01\x03\x7F", 0},  // glyphs of 1, 3, 127
    {"\xC2\xA0", "\xFF", 0},                                      // no-break space
    // The glyphs of codes the line acts on: their plain stand-in.
    {"\xE2\x80\xA2\xE2\x97\x8B\xE2\x86\x90\xE2\x86\x92", "*o<>", 4},  // bullet, circle, arrows
    // Typographic characters: the plain ones.
    {"\xE2\x80\x9Cso\xE2\x80\x9D \xE2\x80\x94 it\xE2\x80\x99s", "\"so\" - it's", 4},
    // The PC lacks them: "?".
    {"\xE2\x9C\x93 \xE2\x82\xAC \xF0\x9F\x98\x80", "? ? ?", 3},
    {"\xEF\xBB\xBFhi", "hi", 0},  // a byte order mark shows nothing
    // Malformed: "?" for each sequence; the byte that cut one starts afresh.
    {"\xC3(", "?(", 1},
    {"\xC3\xE2\x95\x90", "?\xCD", 1},
    {"\xC0\xAF", "??", 2},            // an overlong form
    {"\xED\xA0\x80", "???", 3},       // a surrogate
    {"\xF4\x90\x80\x80", "????", 4},  // past U+10FFFF
    {"\x80z", "?z", 1},
    {"end\xE2\x94", "end?", 1},  // cut short by the end of the text
};

TEST(Cp437, Utf8TextBecomesPcBytesWholeOrInPieces) {
  for (const ToPcCase& c : kToPc) {
    for (std::size_t split = 0; split <= c.utf8.size(); ++split) {
      SCOPED_TRACE(::testing::Message()
                   << ::testing::PrintToString(c.utf8) << " split at " << split);
      Utf8ToPc converter;
      std::string out;
      converter.Feed(c.utf8.substr(0, split), out);
      converter.Feed(c.utf8.substr(split), out);
      converter.Finish(out);
      EXPECT_EQ(out, c.pc);
      EXPECT_EQ(converter.Replaced(), c.replaced);
    }
  }
}

}  // namespace
}  // namespace tamarack::platform
