// The output engine.
//
// Colour codes are worked in one pass over the text. Every pair's region and tail start with
// a full colour sequence and sequences hold no marker characters, so what stands before the
// scan point never changes again: each opening marker becomes ESC "[0m" and the region's
// colour, each closing marker ESC "[0m" and the call's colour, and a marker is an opening one
// when a later occurrence of the same character exists (that occurrence is its closing one).
#include "tamarack/display/output.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "kit/display/print_text.h"
#include "tamarack/base/values.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"

namespace tamarack {
namespace {

constexpr std::string_view kReset = "\x1B[0m";

// The colour-code markers and the bright colour of each; a "*" prefix lowers it by 8.
struct Marker {
  char ch;
  int colour;
};
constexpr std::array<Marker, 7> kMarkers = {{
    {'@', 11},
    {'^', 12},
    {'|', 13},
    {'{', 14},
    {'}', 15},
    {'~', 9},
    {'`', 10},
}};

// Character -> index in kMarkers, or -1.
constexpr std::array<std::int8_t, 256> kMarkerIndex = [] {
  std::array<std::int8_t, 256> table{};
  table.fill(-1);
  for (std::size_t i = 0; i < kMarkers.size(); ++i) {
    table[static_cast<unsigned char>(kMarkers[i].ch)] = static_cast<std::int8_t>(i);
  }
  return table;
}();

int MarkerIndex(char c) {
  return kMarkerIndex[static_cast<unsigned char>(c)];
}
bool IsMarker(char c) {
  return MarkerIndex(c) >= 0;
}
bool IsPrefix(char c) {
  return c == '*' || c == '%';
}
bool IsDoublePrefix(char a, char b) {
  return (a == '%' && b == '*') || (a == '*' && b == '%');
}

// The colour sequence for (colour, bg). Blinking: a bright colour keeps its bold copy and gets
// a second copy with the intensity digit "5"; a normal one has its own digit replaced by "5".
void AppendColour(std::string& out, int colour, int bg, bool blinking, int ansiOn) {
  const ColourParts parts = AnsiColourParts(colour, bg, ansiOn);
  if (!blinking || colour >= 8) {
    out += parts.fore;
    out += parts.back;
  }
  if (blinking) {
    std::string fore = parts.fore;
    fore[2] = '5';
    out += fore;
    out += parts.back;
  }
}

// The plain-text rule's second step: for each pair the first two occurrences of its marker
// are removed, which over all pairs removes the first 2 x pairs occurrences of each marker.
// `codes`, when given, says which characters of `plain` may act as codes; only those count.
std::string RemoveFirstMarkers(const std::string& plain, std::array<std::size_t, 7> pairs,
                               const std::vector<bool>* codes) {
  std::string out;
  out.reserve(plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const char c = plain[i];
    const int m = codes == nullptr || (*codes)[i] ? MarkerIndex(c) : -1;
    if (m >= 0 && pairs[m] > 0) {
      --pairs[m];
      continue;
    }
    out += c;
  }
  return out;
}

// Which characters of a text may act as colour codes: all of them for PrintAt; for Print only
// those of the format string, never a character an argument gave.
struct AllCodes {
  static constexpr bool kAll = true;
  constexpr bool operator()(std::size_t) const { return true; }
};
struct CodesOutside {
  static constexpr bool kAll = false;
  std::span<const TextSpan> literal;  // in order, not overlapping
  bool operator()(std::size_t i) const {
    const auto after = std::upper_bound(literal.begin(), literal.end(), i,
                                        [](std::size_t k, const TextSpan& s) { return k < s.end; });
    return after == literal.end() || i < after->begin;
  }
};

// The plain-text rule's first step, for the characters `code` allows: a left-to-right scan,
// at each position a three-character group, then a two-character group now standing there, is
// removed; what lies behind the position is final. `kept`, when given, gets whether each
// character left may act as a code (the second step needs it).
template <typename Code>
std::string StripGroups(std::string_view text, const Code& code, std::vector<bool>* kept) {
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  const auto marker = [&](std::size_t k) { return IsMarker(text[k]) && code(k); };
  const auto prefix = [&](std::size_t k) { return IsPrefix(text[k]) && code(k); };
  std::size_t k = 0;
  while (k < n) {
    if (k + 2 < n && IsDoublePrefix(text[k], text[k + 1]) && code(k) && code(k + 1) &&
        marker(k + 2)) {
      k += 3;
    }
    if (k + 1 < n && prefix(k) && marker(k + 1)) k += 2;
    if (k < n) {
      if (kept != nullptr) kept->push_back(code(k));
      out += text[k++];
    }
  }
  return out;
}

// The coloured and plain texts, colour codes taken only where `code` allows them.
template <typename Code>
ColouredText Build(std::string_view text, int fg, int bg, bool blinking, int ansiOn, bool literal,
                   const Code& code) {
  ColouredText out;
  out.coloured.reserve(text.size() + 32);
  AppendColour(out.coloured, fg, bg, blinking, ansiOn);
  std::vector<bool> plainCodes;  // for the second step, when not every character is a code
  if (text.find_first_of("*%") != std::string_view::npos) {
    out.plain = StripGroups(text, code, Code::kAll ? nullptr : &plainCodes);
  } else {
    out.plain = std::string(text);
    if constexpr (!Code::kAll) {
      for (std::size_t i = 0; i < text.size(); ++i) plainCodes.push_back(code(i));
    }
  }
  if (literal) {
    out.coloured += text;
    return out;
  }
  const auto markerAt = [&](std::size_t i) { return code(i) ? MarkerIndex(text[i]) : -1; };
  const auto prefixAt = [&](std::size_t i, char c) { return text[i] == c && code(i); };

  const std::size_t n = text.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> next(n, kNone);  // next occurrence of the same marker
  std::array<std::size_t, 7> last{};
  last.fill(kNone);
  for (std::size_t i = n; i-- > 0;) {
    const int m = markerAt(i);
    if (m < 0) continue;
    next[i] = last[m];
    last[m] = i;
  }
  std::vector<bool> closing(n, false);
  std::array<std::size_t, 7> pairs{};
  bool anyPair = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (closing[i]) {
      out.coloured += kReset;
      AppendColour(out.coloured, fg, bg, blinking, ansiOn);
      continue;
    }
    const int m = markerAt(i);
    if (m < 0 || next[i] == kNone) {
      out.coloured += text[i];
      continue;
    }
    anyPair = true;
    pairs[m] += 2;
    // The prefix characters were copied just before; they are not shown.
    int colour = kMarkers[m].colour;
    bool regionBlinks = false;
    if (i >= 2 && IsDoublePrefix(text[i - 2], text[i - 1]) && code(i - 2) && code(i - 1)) {
      out.coloured.resize(out.coloured.size() - 2);
      colour -= 8;
      regionBlinks = true;
    } else if (i >= 1 && prefixAt(i - 1, '*')) {
      out.coloured.pop_back();
      colour -= 8;
    } else if (i >= 1 && prefixAt(i - 1, '%')) {
      out.coloured.pop_back();
      regionBlinks = true;
    }
    closing[next[i]] = true;
    out.coloured += kReset;
    AppendColour(out.coloured, colour, bg, regionBlinks, ansiOn);
  }
  if (anyPair) out.plain = RemoveFirstMarkers(out.plain, pairs, Code::kAll ? nullptr : &plainCodes);
  return out;
}

}  // namespace

std::string StripColourCodes(std::string_view text) {
  return StripGroups(text, AllCodes{}, nullptr);
}

ColouredText BuildColouredText(std::string_view text, const ColouredTextOptions& o) {
  return Build(text, o.fg, o.bg, o.blink, o.ansiOn, o.literal, AllCodes{});
}

ColouredText BuildFormattedText(std::string_view text, std::span<const TextSpan> literal, int fg,
                                int bg, bool blink, int ansiOn) {
  return Build(text, fg, bg, blink, ansiOn, false, CodesOutside{literal});
}

namespace {

std::string InCase(std::string_view text, PrintOptions::LetterCase letterCase) {
  using Case = PrintOptions::LetterCase;
  return letterCase == Case::kUpper   ? UpperAscii(text)
         : letterCase == Case::kLower ? LowerAscii(text)
                                      : std::string(text);
}

// The text as the caller sees it with PrintOptions::literal: every character shown and counted.
ColouredText LiteralText(std::string text, const PrintOptions& o, int ansiOn) {
  ColouredText t;
  AppendColour(t.coloured, o.fg, o.bg, o.blink, ansiOn);
  t.coloured += text;
  t.plain = std::move(text);
  return t;
}

// PrintAt's steps from the place on: `build` gives the coloured and plain texts.
template <typename BuildText>
void Show(Door& door, const PrintOptions& o, const BuildText& build) {
  KitRoutine(door, Module::kDisplay, loc::kPrintAt, [&](LocationScope& scope) {
    CallRecord& r = door.record;
    int atRow = o.row != 0 ? o.row : r.cursorRow;
    int atCol = o.col != 0 ? o.col : r.cursorCol;
    scope.Pass(loc::kPrintAtText);
    // The build is pure: this step's code stays in force through it.
    ColouredText t = build();
    scope.Pass(loc::kPrintAtPlace);
    atRow = std::clamp(atRow, 1, 23);
    atCol = std::clamp(atCol, 1, 80);
    const std::size_t plainLength = t.plain.size();
    if (o.centre && plainLength <= 80) {
      atCol = std::max(1, (80 - static_cast<int>(plainLength)) / 2);
    }
    r.cursorRow = static_cast<Int>(atRow);
    r.cursorCol = static_cast<Int>(atCol);

    scope.Pass(loc::kPrintAtAnsi);
    std::string output;
    if (r.ansiCapable == -1) {
      const std::string& body = r.ansiOn == -1 ? t.coloured : t.plain;
      output.reserve(body.size() + 16);
      output += kEscape;
      output += '[';
      output += Decimal(atRow);
      output += ';';
      output += Decimal(atCol);
      output += 'f';
      output += body;
      output += kReset;
    } else {
      output = std::move(t.plain);
    }

    scope.Pass(loc::kPrintAtLocal);
    {
      const LocalOutput local = door.Local();
      local.screen.SetCursor(atRow, atCol);
      local.console.Write(output);
    }
    scope.Pass(loc::kPrintAtCaller);
    if (r.localMode == 0) {
      if (o.bell) output += '\a';
      door.io.line.Transmit(output);
    }

    scope.Pass(loc::kPrintAtCursor);
    r.cursorCol = static_cast<Int>(std::min<std::size_t>(80, atCol + plainLength));
    if (o.newline) NewLines(door, 1);
    door.Local().screen.SetColour(15, 0);
    r.literalOutput = 0;
  });
}

}  // namespace

void PrintAt(Door& door, std::string_view text, const PrintOptions& o) {
  Show(door, o, [&] {
    const int ansiOn = door.record.ansiOn;
    if (o.literal) return LiteralText(InCase(text, o.letterCase), o, ansiOn);
    return BuildColouredText(InCase(text, o.letterCase),
                             {.fg = o.fg,
                              .bg = o.bg,
                              .blink = o.blink,
                              .ansiOn = ansiOn,
                              .literal = door.record.literalOutput != 0});
  });
}

void PrintText(Door& door, std::string_view text, std::span<const TextSpan> literal,
               const PrintOptions& o) {
  Show(door, o, [&] {
    const int ansiOn = door.record.ansiOn;
    if (o.literal) return LiteralText(InCase(text, o.letterCase), o, ansiOn);
    return BuildFormattedText(InCase(text, o.letterCase), literal, o.fg, o.bg, o.blink, ansiOn);
  });
}

void PrintAt(Door& door, std::string_view text, int fg, int bg, int blink, int bell, int row,
             int col, int newline, int centre, int caseMode) {
  using Case = PrintOptions::LetterCase;
  PrintAt(door, text,
          {.fg = fg, .bg = bg, .blink = blink != 0, .bell = bell != 0, .row = row, .col = col,
           .newline = newline != 0, .centre = centre == 1,
           .letterCase = caseMode == 1    ? Case::kUpper
                         : caseMode == -1 ? Case::kLower
                                          : Case::kAsWritten});
}

void NewLines(Door& door, int count) {
  KitRoutine(door, Module::kDisplay, loc::kNewLines, [&](LocationScope&) {
    if (count < 1) return;
    CallRecord& r = door.record;
    // The line ended is the tracked one: after text that filled column 80 the console's cursor
    // has already gone on to the next row.
    platform::TextScreen& local = door.Local().screen;
    local.SetCursor(r.cursorRow, r.cursorCol);
    for (int i = 0; i < count; ++i) {
      if (r.localMode == 0) door.io.line.Transmit(kLineEnd);
      local.NewLine();
      int nextRow = r.cursorRow + 1;
      if (nextRow > 23) {
        nextRow = 23;
        // The caller's screen scrolls one line more, except after an input that ended on a
        // lone carriage return.
        if (r.lastInput != "\r" && r.localMode == 0) door.io.line.Transmit(kLineEnd);
      }
      r.cursorRow = static_cast<Int>(nextRow);
    }
    r.cursorCol = 1;
  });
}

}  // namespace tamarack
