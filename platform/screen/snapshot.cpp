// Text and HTML snapshots of the emulated screen.
#include "platform/screen/snapshot.h"

#include <array>
#include <utility>

#include "platform/files.h"
#include "platform/screen/cp437.h"

namespace tamarack::platform {
namespace {

// The PC's 16 text colours as a colour display shows them.
constexpr std::array<const char*, 16> kPalette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// Compares the glyph, not the raw code, and leaves quotes alone because the result only ever lands
// in element text, never inside an attribute.
void AppendEscaped(std::string& out, std::uint8_t ch) {
  const char32_t u = Cp437ToUnicode(ch);
  if (u == '&') {
    out += "&amp;";
  } else if (u == '<') {
    out += "&lt;";
  } else if (u == '>') {
    out += "&gt;";
  } else {
    AppendUtf8(out, u);
  }
}

// Opens a span that the caller must close. Bits 0-3 pick the text colour, bits 4-6 the background,
// bit 7 blinking: 0x9E gives colour 14 on background 1, blinking.
std::string Style(std::uint8_t attr) {
  std::string s = "<span style=\"color:";
  s += kPalette[attr & 15];
  s += ";background:";
  s += kPalette[(attr >> 4) & 7];
  s += (attr & 128) ? "\" class=\"blink\">" : "\">";
  return s;
}

}  // namespace

std::string SnapshotText(const TextScreen& screen) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    // Only the glyph counts here, so coloured blanks at the end go too; an all-blank row ends at 0
    // and leaves a bare newline.
    int last = kScreenCols;
    while (last > 0 && Cp437ToUnicode(screen.At(r, last).ch) == ' ') --last;
    for (int c = 1; c <= last; ++c) AppendUtf8(out, Cp437ToUnicode(screen.At(r, c).ch));
    out += '\n';
  }
  return out;
}

std::string SnapshotHtml(const TextScreen& screen) {
  std::string out =
      "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Local screen</title>\n"
      "<style>pre{display:inline-block;margin:0;padding:0.5em;background:#000;"
      "font-family:monospace;line-height:1.2}"
      ".blink{animation:blink 1s step-end infinite}"
      "@keyframes blink{50%{color:transparent}}</style></head>\n<body><pre>";
  for (int r = 1; r <= kScreenRows; ++r) {
    int c = 1;
    while (c <= kScreenCols) {
      const std::uint8_t attr = screen.At(r, c).attr;
      out += Style(attr);
      // Starts on the cell whose attribute was just read, so each pass takes at least one cell and
      // the outer loop ends.
      for (; c <= kScreenCols && screen.At(r, c).attr == attr; ++c) {
        AppendEscaped(out, screen.At(r, c).ch);
      }
      out += "</span>";
    }
    if (r < kScreenRows) out += '\n';
  }
  out += "</pre></body></html>\n";
  return out;
}

SnapshotView::SnapshotView(std::filesystem::path path, std::unique_ptr<ScreenView> inner)
    : path_(std::move(path)), inner_(inner ? std::move(inner) : std::make_unique<NoView>()) {}

void SnapshotView::Refresh(const TextScreen& screen) {
  // Keeps a pointer, not a copy: the screen must outlive Restore, and the files show its contents
  // at that moment.
  last_ = &screen;
  inner_->Refresh(screen);
}

void SnapshotView::Restore() {
  // Caught separately, so a failing inner view doesn't cost the snapshots.
  try {
    inner_->Restore();
  } catch (...) {
  }
  if (last_ == nullptr) return;
  // Runs on every ending, after the door's own error handling: nothing may escape from here.
  try {
    WriteFileBytes(path_, SnapshotText(*last_));
  } catch (...) {
  }
  try {
    std::filesystem::path html = path_;
    // Appends to the whole name instead of replacing an extension: "a.txt" becomes "a.txt.html".
    html += ".html";
    WriteFileBytes(html, SnapshotHtml(*last_));
  } catch (...) {
  }
}

}  // namespace tamarack::platform
