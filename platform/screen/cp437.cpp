// PC character set (code page 437) to Unicode and back, a plain ASCII stand-in for each code,
// and UTF-8 text read into the PC character set.
#include "platform/screen/cp437.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tamarack::platform {
namespace {

// The glyph a PC shows for each code; 0 shows as a blank.
constexpr std::array<char32_t, 256> kGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// What a terminal without Unicode shows instead: letters without accents, box corners as "+".
constexpr char kAscii[] =
    " oo*****#o#mfdd*><|!PS_|^v><L-^v"   // 00
    " !\"#$%&'()*+,-./0123456789:;<=>?"  // 20
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"  // 40
    "`abcdefghijklmnopqrstuvwxyz{|}~^"   // 60
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"   // 80
    "aiounNao?--24!<>###|++++++|+++++"   // A0
    "++++-++++++++=+++++++++++++#####"   // C0
    "aBGpSsmtFTOd8fen=+><()/~o..Vn2# ";  // E0
static_assert(sizeof kAscii == 257);

// Each glyph in UTF-8, worked out once from kGlyphs (none is above U+FFFF).
struct Utf8Glyph {
  char bytes[3];
  std::uint8_t size;
};
constexpr std::array<Utf8Glyph, 256> kUtf8 = [] {
  std::array<Utf8Glyph, 256> table{};
  for (std::size_t code = 0; code < 256; ++code) {
    const char32_t u = kGlyphs[code];
    Utf8Glyph& g = table[code];
    if (u < 0x80) {
      g = {{static_cast<char>(u)}, 1};
    } else if (u < 0x800) {
      g = {{static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))}, 2};
    } else {
      g = {{static_cast<char>(0xE0 | (u >> 12)), static_cast<char>(0x80 | ((u >> 6) & 0x3F)),
            static_cast<char>(0x80 | (u & 0x3F))},
           3};
    }
  }
  return table;
}();

// Each glyph's code, for the way back, by the glyph's page of 256 characters: every glyph is
// in pages 00-26h. 0 is no code (code 0 shows the blank that 32 is).
constexpr std::size_t kGlyphPages = 0x27;
constexpr auto kByGlyph = [] {
  std::array<std::array<std::uint8_t, 256>, kGlyphPages> table{};
  for (std::size_t code = 1; code < 256; ++code) {
    std::uint8_t& slot = table.at(kGlyphs[code] >> 8)[kGlyphs[code] & 0xFF];
    if (slot != 0) throw "two codes show one glyph";  // not a constant: the build fails
    slot = static_cast<std::uint8_t>(code);
  }
  return table;
}();

// The code 1-255 whose glyph `u` is.
std::optional<std::uint8_t> CodeOfGlyph(char32_t u) {
  if ((u >> 8) >= kGlyphPages) return std::nullopt;
  const std::uint8_t code = kByGlyph[u >> 8][u & 0xFF];
  if (code == 0) return std::nullopt;
  return code;
}

// Codes whose byte the door's line or console acts on, or that ends a text file, so a byte of
// them cannot stand for its glyph: BEL, BS, TAB, LF, FF, CR, Ctrl-Z, ESC.
constexpr std::uint8_t kActedOn[] = {7, 8, 9, 10, 12, 13, 26, 27};
constexpr auto kIsActedOn = [] {
  std::array<bool, 256> table{};
  for (const std::uint8_t code : kActedOn) table[code] = true;
  return table;
}();

// Typographic characters editors put in for plain ones, which the PC lacks.
constexpr std::pair<char32_t, char> kPlainForms[] = {
    {0x2010, '-'}, {0x2011, '-'},  {0x2012, '-'},  {0x2013, '-'},  {0x2014, '-'},
    {0x2015, '-'}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, '\''}, {0x201B, '\''},
    {0x201C, '"'}, {0x201D, '"'},  {0x201E, '"'},  {0x2032, '\''}, {0x2033, '"'},
};

constexpr char32_t kByteOrderMark = 0xFEFF;

// The lead bytes of UTF-8 (RFC 3629): how many continuation bytes follow, the lead's own
// bits, and the range the first continuation byte must be in, which rules out overlong forms,
// surrogates and what lies past U+10FFFF. 80-C1 and F5-FF start nothing.
struct Lead {
  std::uint8_t first, last, continuation, bits, low, high;
};
constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 1, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 2, 0x0F, 0xA0, 0xBF},
    {0xE1, 0xEC, 2, 0x0F, 0x80, 0xBF}, {0xED, 0xED, 2, 0x0F, 0x80, 0x9F},
    {0xEE, 0xEF, 2, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 3, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 3, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 3, 0x07, 0x80, 0x8F},
};
// Each byte's row of kLeads, or none (-1).
constexpr auto kLeadOf = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < std::size(kLeads); ++i) {
    for (int b = kLeads[i].first; b <= kLeads[i].last; ++b) table[b] = static_cast<std::int8_t>(i);
  }
  return table;
}();

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  return kGlyphs[code];
}

char Cp437ToAscii(std::uint8_t code) {
  return kAscii[code];
}

std::optional<std::uint8_t> UnicodeToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<std::uint8_t>(u);
  // Codes 1-31 and 127 are control characters when typed; only 128-255 are looked up.
  const auto code = CodeOfGlyph(u);
  if (!code || *code < 128) return std::nullopt;
  return code;
}

std::optional<std::uint8_t> GlyphToCp437(char32_t u) {
  if (u >= 0x20 && u < 0x7F) return static_cast<std::uint8_t>(u);
  if (u < 0x80) return std::nullopt;
  const auto code = CodeOfGlyph(u);
  if (!code || kIsActedOn[*code]) return std::nullopt;
  return code;
}

std::string_view Cp437ToUtf8(std::uint8_t code) {
  return {kUtf8[code].bytes, kUtf8[code].size};
}

void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (u >> 18));
    out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

std::size_t AsciiPrefix(std::string_view text) {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  std::size_t at = 0;
  for (; at + 32 <= text.size(); at += 32) {
    std::uint64_t w[4];
    std::memcpy(w, text.data() + at, sizeof w);
    if (((w[0] | w[1] | w[2] | w[3]) & kHigh) != 0) break;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

std::optional<char32_t> Utf8Decoder::Push(std::uint8_t byte) {
  if (needed_ > 0) {
    if (byte >= low_ && byte <= high_) {
      code_ = (code_ << 6) | (byte & 0x3Fu);
      low_ = 0x80;
      high_ = 0xBF;
      if (--needed_ > 0) return std::nullopt;
      ++multiByte_;
      return code_;
    }
    needed_ = 0;  // cut short: what was gathered is dropped, and this byte starts afresh
    ++malformed_;
  }
  if (byte < 0x80) return byte;
  const int row = kLeadOf[byte];
  if (row < 0) {
    ++malformed_;
    return std::nullopt;
  }
  const Lead& lead = kLeads[row];
  needed_ = lead.continuation;
  code_ = byte & lead.bits;
  low_ = lead.low;
  high_ = lead.high;
  return std::nullopt;
}

void Utf8Decoder::End() {
  if (needed_ == 0) return;
  needed_ = 0;
  ++malformed_;
}

template <typename Ascii, typename Each>
void Utf8Decoder::Run(std::string_view text, Ascii&& ascii, Each&& each) {
  // Push's state in locals for the loop.
  char32_t code = code_;
  std::uint8_t needed = needed_, low = low_, high = high_;
  std::size_t malformed = malformed_, multiByte = multiByte_;
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    const auto byte = static_cast<std::uint8_t>(*at);
    if (needed == 0) {
      if (byte < 0x80) {
        const std::size_t run =
            AsciiPrefix(std::string_view(at, static_cast<std::size_t>(end - at)));
        ascii(at, run);
        at += run;
        continue;
      }
      ++at;
      const int row = kLeadOf[byte];
      if (row < 0) {
        ++malformed;
        each(kMalformedMark);
        continue;
      }
      needed = kLeads[row].continuation;
      code = byte & kLeads[row].bits;
      low = kLeads[row].low;
      high = kLeads[row].high;
      continue;
    }
    if (byte < low || byte > high) {
      needed = 0;  // cut short: this byte starts afresh
      ++malformed;
      each(kMalformedMark);
      continue;
    }
    ++at;
    code = (code << 6) | (byte & 0x3Fu);
    low = 0x80;
    high = 0xBF;
    if (--needed == 0) {
      ++multiByte;
      each(code);
    }
  }
  code_ = code;
  needed_ = needed;
  low_ = low;
  high_ = high;
  malformed_ = malformed;
  multiByte_ = multiByte;
}

void Utf8Decoder::Scan(std::string_view text) {
  Run(
      text, [](const char*, std::size_t) {}, [](char32_t) {});
}

void Utf8ToPc::Feed(std::string_view utf8, std::string& out) {
  out.reserve(out.size() + utf8.size());  // never more bytes than came in
  decoder_.Run(
      utf8,
      [&](const char* ascii, std::size_t n) { out.append(ascii, n); },  // the same in PC bytes
      [&](char32_t u) {
        if (u == Utf8Decoder::kMalformedMark) {
          PutMalformed(out);
        } else {
          Put(u, out);
        }
      });
}

void Utf8ToPc::Finish(std::string& out) {
  const std::size_t malformed = decoder_.Malformed();
  decoder_.End();
  if (decoder_.Malformed() != malformed) PutMalformed(out);
}

// A character of two or more bytes (ASCII goes by runs).
void Utf8ToPc::Put(char32_t u, std::string& out) {
  if (const auto code = GlyphToCp437(u)) {
    out += static_cast<char>(*code);
    return;
  }
  if (u == kByteOrderMark) return;
  ++replaced_;
  if (const auto code = CodeOfGlyph(u)) {  // the glyph of a code that cannot stand for it
    out += Cp437ToAscii(*code);
    return;
  }
  for (const auto& [typographic, plain] : kPlainForms) {
    if (typographic == u) {
      out += plain;
      return;
    }
  }
  out += '?';
}

void Utf8ToPc::PutMalformed(std::string& out) {
  ++replaced_;
  out += '?';
}

}  // namespace tamarack::platform
