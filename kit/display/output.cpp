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
#include <vector>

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
std::string RemoveFirstMarkers(const std::string& plain, std::array<std::size_t, 7> pairs) {
  std::string out;
  out.reserve(plain.size());
  for (char c : plain) {
    const int m = MarkerIndex(c);
    if (m >= 0 && pairs[m] > 0) {
      --pairs[m];
      continue;
    }
    out += c;
  }
  return out;
}

}  // namespace

std::string StripColourCodes(std::string_view text) {
  // A left-to-right scan: at each position a three-character group, then a two-character
  // group now standing there, is removed; what lies behind the position is final.
  std::string out;
  out.reserve(text.size());
  const std::size_t n = text.size();
  std::size_t k = 0;
  while (k < n) {
    if (k + 2 < n && IsDoublePrefix(text[k], text[k + 1]) && IsMarker(text[k + 2])) k += 3;
    if (k + 1 < n && IsPrefix(text[k]) && IsMarker(text[k + 1])) k += 2;
    if (k < n) out += text[k++];
  }
  return out;
}

ColouredText BuildColouredText(std::string_view text, const ColouredTextOptions& o) {
  const int fg = o.fg, bg = o.bg, ansiOn = o.ansiOn;
  const bool blinking = o.blink;
  ColouredText out;
  out.coloured.reserve(text.size() + 32);
  AppendColour(out.coloured, fg, bg, blinking, ansiOn);
  if (text.find_first_of("*%") != std::string_view::npos) {
    out.plain = StripColourCodes(text);
  } else {
    out.plain = std::string(text);
  }
  if (o.literal) {
    out.coloured += text;
    return out;
  }

  const std::size_t n = text.size();
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> next(n, kNone);  // next occurrence of the same marker
  std::array<std::size_t, 7> last{};
  last.fill(kNone);
  for (std::size_t i = n; i-- > 0;) {
    const int m = MarkerIndex(text[i]);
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
    const int m = MarkerIndex(text[i]);
    if (m < 0 || next[i] == kNone) {
      out.coloured += text[i];
      continue;
    }
    anyPair = true;
    pairs[m] += 2;
    // The prefix characters were copied just before; they are not shown.
    int colour = kMarkers[m].colour;
    bool regionBlinks = false;
    if (i >= 2 && IsDoublePrefix(text[i - 2], text[i - 1])) {
      out.coloured.resize(out.coloured.size() - 2);
      colour -= 8;
      regionBlinks = true;
    } else if (i >= 1 && text[i - 1] == '*') {
      out.coloured.pop_back();
      colour -= 8;
    } else if (i >= 1 && text[i - 1] == '%') {
      out.coloured.pop_back();
      regionBlinks = true;
    }
    closing[next[i]] = true;
    out.coloured += kReset;
    AppendColour(out.coloured, colour, bg, regionBlinks, ansiOn);
  }
  if (anyPair) out.plain = RemoveFirstMarkers(out.plain, pairs);
  return out;
}

void PrintAt(Door& door, std::string_view text, const PrintOptions& o) {
  using Case = PrintOptions::LetterCase;
  KitRoutine(door, Module::kDisplay, loc::kPrintAt, [&](LocationScope& scope) {
    CallRecord& r = door.record;
    int atRow = o.row != 0 ? o.row : r.cursorRow;
    int atCol = o.col != 0 ? o.col : r.cursorCol;
    scope.Pass(loc::kPrintAtText);
    const std::string cased = o.letterCase == Case::kUpper   ? UpperAscii(text)
                              : o.letterCase == Case::kLower ? LowerAscii(text)
                                                             : std::string(text);
    // The build is pure: this step's code stays in force through it.
    ColouredText t = BuildColouredText(cased, {.fg = o.fg,
                                               .bg = o.bg,
                                               .blink = o.blink,
                                               .ansiOn = r.ansiOn,
                                               .literal = r.literalOutput != 0});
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
