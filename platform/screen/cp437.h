// The PC character set (code page 437) as the sysop's terminal and the snapshots show it, and
// UTF-8 text read into it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tamarack::platform {

// The Unicode character a PC shows for a code (1-31 and 127 as their PC glyphs, 0 a blank).
char32_t Cp437ToUnicode(std::uint8_t code);
// A printable ASCII stand-in for terminals without Unicode.
char Cp437ToAscii(std::uint8_t code);
// The PC code of a typed Unicode character: printable ASCII or one of the codes 128-255.
std::optional<std::uint8_t> UnicodeToCp437(char32_t u);
void AppendUtf8(std::string& out, char32_t u);
// The UTF-8 bytes of the glyph a PC shows for a code, as Cp437ToUnicode gives it (1 to 3 bytes).
std::string_view Cp437ToUtf8(std::uint8_t code);

// The PC code whose glyph is `u`, for text drawn on a PC screen: printable ASCII and 128-255,
// and the glyphs of 1-31 and 127, which the PC screen draws for those bytes. Not the glyphs of
// the codes the door's line and console act on (BEL, BS, TAB, LF, FF, CR, ESC) nor that of
// Ctrl-Z (the end of a text file): a byte of those would not draw the glyph.
std::optional<std::uint8_t> GlyphToCp437(char32_t u);

// The length of the run of ASCII bytes (below 80h) at the start of `text`.
std::size_t AsciiPrefix(std::string_view text);

// UTF-8 (RFC 3629) a byte at a time. Overlong forms, surrogates, values past U+10FFFF, stray
// continuation bytes and sequences cut short are malformed: each is counted and dropped, and
// the byte that showed a cut sequence starts afresh.
class Utf8Decoder {
 public:
  // The character `byte` completes (an ASCII byte is one), or nothing.
  std::optional<char32_t> Push(std::uint8_t byte);
  // The bytes have ended: a character still begun is malformed.
  void End();
  // A character is begun and not yet complete.
  bool Pending() const { return needed_ > 0; }
  // A character begun is forgotten, not counted as malformed: its later bytes are strays.
  void Drop() { needed_ = 0; }
  // Malformed sequences so far.
  std::size_t Malformed() const { return malformed_; }
  // Characters of two or more bytes so far.
  std::size_t MultiByte() const { return multiByte_; }
  // Push for each byte of `text`, for the counts only (a quicker loop).
  void Scan(std::string_view text);

 private:
  friend class Utf8ToPc;
  // Push for each byte of `text`: `ascii(bytes, n)` for each run of ASCII outside a character,
  // `each(u)` for each other character and kMalformedMark for each malformed sequence.
  static constexpr char32_t kMalformedMark = 0x110000;
  template <typename Ascii, typename Each>
  void Run(std::string_view text, Ascii&& ascii, Each&& each);

  char32_t code_ = 0;                      // the character being gathered
  std::uint8_t needed_ = 0;                // continuation bytes still to come
  std::uint8_t low_ = 0x80, high_ = 0xBF;  // the range the next continuation byte must be in
  std::size_t malformed_ = 0;
  std::size_t multiByte_ = 0;
};

// UTF-8 text written to be seen on a PC screen, in the PC character set, given in pieces (a
// character may straddle two). Each character becomes the code whose glyph it is
// (GlyphToCp437); one without becomes its nearest plain form (the ASCII stand-in of a control's
// glyph, plain quotes and dashes for typographic ones) or "?"; each malformed sequence is a
// "?". A byte order mark shows nothing.
class Utf8ToPc {
 public:
  // Appends the PC text of `utf8` to `out`; a character cut at its end waits for the next piece.
  void Feed(std::string_view utf8, std::string& out);
  // The text has ended: a character still cut is malformed.
  void Finish(std::string& out);
  // Characters (and malformed sequences) that had no PC code of their own so far.
  std::size_t Replaced() const { return replaced_; }

 private:
  void Put(char32_t u, std::string& out);
  void PutMalformed(std::string& out);

  Utf8Decoder decoder_;
  std::size_t replaced_ = 0;
};

}  // namespace tamarack::platform
