// The edit field: a value model, the keys that change it, and the few bytes that show each
// change on the caller's screen.
#include "tamarack/input/edit_field.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "kit/input/key_source.h"
#include "tamarack/base/locations.h"
#include "tamarack/display/colour.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack {
namespace {

using End = FieldResult::End;
using Kind = input::InputKey::Kind;
namespace keys = platform::keys;

constexpr int kCtrlX = 24;
constexpr int kTab = 9;
constexpr int kEsc = 27;
constexpr int kLastColumn = 79;  // a field stops short of column 80, where terminals wrap
constexpr std::string_view kDateMask = "##/##/####";

// The keys that leave the field as it is.
struct Leaving {
  Kind kind;
  int code;
  End end;
};
constexpr Leaving kLeaving[] = {
    {Kind::kChar, kEsc, End::kEsc},
    {Kind::kChar, kTab, End::kTab},
    {Kind::kNamed, keys::kShiftTab, End::kBackTab},
    {Kind::kNamed, keys::kUp, End::kUp},
    {Kind::kNamed, keys::kDown, End::kDown},
};

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}
bool Digit(char c) {
  return c >= '0' && c <= '9';
}
bool Letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool MaskSlot(char m) {
  return m == '#' || m == 'A' || m == 'U' || m == 'X' || m == '!';
}

// `c` as mask position `m` takes it, or 0 when refused.
char ByMask(char m, char c) {
  switch (m) {
    case '#':
      return Digit(c) ? c : 0;
    case 'A':
      return Letter(c) ? c : 0;
    case 'U':
      return Letter(c) ? Upper(c) : 0;
    case '!':
      return Upper(c);
    default:
      return c;
  }
}

bool ValidDate(std::string_view v) {
  if (v.size() != kDateMask.size()) return false;
  const auto number = [&](std::size_t at, std::size_t n) {
    int x = 0;
    std::from_chars(v.data() + at, v.data() + at + n, x);
    return x;
  };
  const int month = number(0, 2), day = number(3, 2), year = number(6, 4);
  if (month < 1 || month > 12 || day < 1 || year < 1) return false;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

class Field {
 public:
  Field(Door& door, const EditFieldOptions& o)
      : door_(door),
        o_(o),
        mask_(o.kind == FieldKind::kDate && o.mask.empty() ? std::string(kDateMask) : o.mask),
        ansi_(door.record.ansiCapable == -1),
        insert_(o.insert && mask_.empty() && o.kind != FieldKind::kYesNo) {}

  FieldResult Run() {
    CallRecord& r = door_.record;
    PrintAt(door_, o_.prompt, {.row = o_.row, .col = o_.col});
    row_ = r.cursorRow;
    col_ = r.cursorCol;
    Limits();
    text_ = o_.initial.substr(0, maxLength_);
    cursor_ = text_.size();
    if (ansi_) {
      const ColourParts colour = AnsiColourParts(o_.fg, o_.bg, r.ansiOn);
      colour_ = colour.fore + colour.back;
      Caller(colour_);  // nothing of the field is shown yet (shown_ empty): every cell is drawn
    }
    Show();
    input::KeySource source(door_, o_.timeoutSeconds);
    for (;;) {
      const input::InputKey k = source.Next();
      if (k.kind == Kind::kTimeout) return Leave(End::kTimeout);
      if (k.kind == Kind::kHangUp) return Leave(End::kHangUp);
      for (const Leaving& l : kLeaving) {
        if (l.kind == k.kind && l.code == k.code) return Leave(l.end);
      }
      if (k.kind == Kind::kChar && k.code == keys::kEnter) {
        if (Valid()) return Leave(End::kEnter);
        Bell();
        continue;
      }
      if (!Apply(k)) Bell();
      Show();
    }
  }

 private:
  void Limits() {
    const int room = std::max(1, kLastColumn - col_ + 1);
    int maxLength = o_.maxLength;
    if (maxLength <= 0) maxLength = !mask_.empty() ? static_cast<int>(mask_.size()) : o_.width;
    if (o_.kind == FieldKind::kYesNo) maxLength = 1;
    if (maxLength <= 0) maxLength = room;
    if (!mask_.empty()) maxLength = std::min<int>(maxLength, static_cast<int>(mask_.size()));
    int width = o_.width > 0 ? o_.width : maxLength;
    maxLength_ = static_cast<std::size_t>(maxLength);
    // The cursor may stand after a full value's last cell, so a field without scrolling
    // keeps one more column free.
    width_ = static_cast<std::size_t>(std::clamp(width, 1, room));
  }

  // A character as the field's kind takes it at the end of the value, or 0.
  char ByKind(char c) const {
    switch (o_.kind) {
      case FieldKind::kUpper:
        return Upper(c);
      case FieldKind::kDigits:
        return Digit(c) ? c : 0;
      case FieldKind::kInteger:
        return Digit(c) || (c == '-' && o_.minValue < 0 && cursor_ == 0) ? c : 0;
      case FieldKind::kYesNo:
        return Upper(c) == 'Y' || Upper(c) == 'N' ? Upper(c) : 0;
      default:
        return c;
    }
  }

  // Changes the value for one key; false when the key is refused.
  bool Apply(const input::InputKey& k) {
    const bool chr = k.kind == Kind::kChar;
    if (chr && k.code == keys::kBackspace) return Backspace();
    if (chr && k.code == kCtrlX) {
      text_.clear();
      cursor_ = 0;
      return true;
    }
    if (chr && k.code >= 32) return Type(static_cast<char>(k.code));
    if (chr || !ansi_) return true;  // other controls, and moves a plain caller cannot see
    switch (k.code) {
      case keys::kLeft:
        if (cursor_ > 0) --cursor_;
        return true;
      case keys::kRight:
        if (cursor_ < text_.size()) ++cursor_;
        return true;
      case keys::kHome:
        cursor_ = 0;
        return true;
      case keys::kEnd:
        cursor_ = text_.size();
        return true;
      case keys::kDel:
        if (!mask_.empty() || cursor_ >= text_.size()) return mask_.empty();
        text_.erase(cursor_, 1);
        return true;
      case keys::kIns:
        if (mask_.empty() && o_.kind != FieldKind::kYesNo) insert_ = !insert_;
        return true;
      default:
        return true;
    }
  }

  bool Type(char c) {
    if (!ansi_) cursor_ = text_.size();
    if (o_.kind == FieldKind::kYesNo) {
      const char yn = ByKind(c);
      if (yn == 0) return false;
      text_.assign(1, yn);
      cursor_ = 1;
      return true;
    }
    if (!mask_.empty()) {
      const std::size_t size = text_.size();
      std::size_t p = cursor_;
      // Fixed characters are stepped over, and put in place at the end of the value.
      while (p < mask_.size() && !MaskSlot(mask_[p])) {
        if (p >= text_.size()) text_.push_back(mask_[p]);
        ++p;
      }
      const char m = p < mask_.size() ? ByMask(mask_[p], c) : 0;
      if (m == 0 || p >= maxLength_) {
        text_.resize(size);
        return false;
      }
      if (p < text_.size()) {
        text_[p] = m;
      } else {
        text_.push_back(m);
      }
      cursor_ = p + 1;
      return true;
    }
    const char t = ByKind(c);
    if (t == 0) return false;
    if (insert_ || cursor_ >= text_.size()) {
      if (text_.size() >= maxLength_) return false;
      text_.insert(cursor_, 1, t);
    } else {
      text_[cursor_] = t;
    }
    ++cursor_;
    return true;
  }

  bool Backspace() {
    if (!ansi_) cursor_ = text_.size();
    if (cursor_ == 0) return true;
    if (!mask_.empty() && cursor_ < text_.size()) {
      --cursor_;  // inside a masked value Backspace steps back over what is there
      return true;
    }
    text_.erase(--cursor_, 1);
    // A masked value loses the fixed characters before the erased one with it.
    while (!mask_.empty() && !text_.empty() && !MaskSlot(mask_[text_.size() - 1])) {
      text_.pop_back();
    }
    if (!mask_.empty()) cursor_ = std::min(cursor_, text_.size());
    return true;
  }

  bool Valid() const {
    if (text_.empty()) return !o_.required;
    switch (o_.kind) {
      case FieldKind::kDate:
        return ValidDate(text_);
      case FieldKind::kInteger: {
        long v = 0;
        const auto [end, ec] = std::from_chars(text_.data(), text_.data() + text_.size(), v);
        if (ec != std::errc() || end != text_.data() + text_.size()) return false;
        return o_.minValue >= o_.maxValue || (v >= o_.minValue && v <= o_.maxValue);
      }
      default:
        return mask_.empty() || text_.size() == mask_.size();
    }
  }

  // The cell text_[i] shows.
  char Cell(std::size_t i) const {
    if (i < text_.size()) return o_.password != 0 ? o_.password : text_[i];
    if (i < mask_.size() && !MaskSlot(mask_[i])) return mask_[i];
    return ' ';
  }

  // Brings the caller's screen (and the local one) to the value: only the cells that differ,
  // and a cursor move only where the cursor is not already where it belongs.
  void Show() {
    if (!ansi_) {
      ShowPlain();
      return;
    }
    before_ = at_;
    // The window onto a value longer than the field follows the cursor.
    const std::size_t last = maxLength_ > width_ ? width_ - 1 : width_;
    if (cursor_ < offset_) offset_ = cursor_;
    if (cursor_ > offset_ + last) offset_ = cursor_ - last;
    std::string want(width_, ' ');
    for (std::size_t i = 0; i < width_; ++i) want[i] = Cell(offset_ + i);
    std::string out;
    std::size_t first = 0;
    if (shown_.size() == width_) {
      while (first < width_ && shown_[first] == want[first]) ++first;
    }
    if (first < width_) {
      std::size_t end = width_;
      if (shown_.size() == width_) {
        while (end > first && shown_[end - 1] == want[end - 1]) --end;
      }
      MoveTo(out, first);
      out.append(want, first, end - first);
      at_ = end;
      shown_ = want;
    }
    MoveTo(out, cursor_ - offset_);
    Caller(out);
  }

  // Cursor moves within the row: backspaces or a few cells written again for short moves,
  // ESC [ n D / C for longer ones.
  void MoveTo(std::string& out, std::size_t cell) {
    if (cell == at_) return;
    if (cell < at_) {
      const std::size_t n = at_ - cell;
      out += n <= 3 ? std::string(n, '\b') : "\x1b[" + std::to_string(n) + "D";
    } else {
      const std::size_t n = cell - at_;
      if (n <= 3 && cell <= shown_.size()) {
        out.append(shown_, at_, n);
      } else {
        out += "\x1b[" + std::to_string(n) + "C";
      }
    }
    at_ = cell;
  }

  // A plain caller's line: erased back to where it differs, then the rest typed.
  void ShowPlain() {
    std::string want;
    for (std::size_t i = 0; i < text_.size(); ++i) want += Cell(i);
    before_ = at_;
    std::size_t same = 0;
    while (same < want.size() && same < shown_.size() && want[same] == shown_[same]) ++same;
    std::string out;
    for (std::size_t i = same; i < shown_.size(); ++i) out += "\b \b";
    out.append(want, same);
    shown_ = want;
    at_ = want.size();
    Caller(out);
  }

  // Bytes for both screens: the local one is put at the field's place and colour first, as a
  // status-bar redraw or a sysop key may have moved it.
  void Caller(std::string_view bytes) {
    if (bytes.empty()) return;
    const LocalOutput local = door_.Local();
    local.screen.SetCursor(row_, col_ + static_cast<int>(before_));
    local.console.Write(colour_);
    local.console.Write(bytes);
    if (door_.record.localMode == 0) door_.io.line.Transmit(bytes);
  }

  void Bell() {
    if (door_.record.localMode == 0) door_.io.line.Transmit("\a");
  }

  FieldResult Leave(End end) {
    CallRecord& r = door_.record;
    if (ansi_) {
      // The reset goes out with the cursor left after the value's last shown cell.
      before_ = at_;
      std::string out;
      const std::size_t endCell = std::min(text_.size() - std::min(text_.size(), offset_), width_);
      MoveTo(out, endCell);
      out += "\x1b[0m";
      Caller(out);
    }
    door_.Local().screen.SetColour(15, 0);
    r.cursorRow = static_cast<Int>(row_);
    r.cursorCol = static_cast<Int>(std::min(80, col_ + static_cast<int>(at_)));
    if (end == End::kEnter && o_.newline) NewLines(door_, 1);
    return FieldResult{.value = text_, .end = end};
  }

  Door& door_;
  const EditFieldOptions& o_;
  const std::string mask_;
  const bool ansi_;
  bool insert_;
  int row_ = 1, col_ = 1;  // the field's first cell
  std::size_t width_ = 1, maxLength_ = 1;
  std::string text_;
  std::size_t cursor_ = 0;  // in text_
  std::size_t offset_ = 0;  // text_'s first shown character
  std::string colour_;      // the field's colour sequence (ANSI)
  std::string shown_;       // the cells on the caller's screen (plain: the echoed value)
  std::size_t at_ = 0;      // the caller's cursor, as a cell of the field
  std::size_t before_ = 0;  // at_ before the bytes being sent (where the local cursor goes)
};

}  // namespace

FieldResult EditField(Door& door, const EditFieldOptions& options) {
  return KitRoutine(door, Module::kCore, loc::kGetKey,
                    [&](LocationScope&) { return Field(door, options).Run(); });
}

}  // namespace tamarack
