// Menus: the file's lines, the hot-key menu, and the light bar.
#include "tamarack/input/menu.h"

#include <algorithm>

#include "kit/input/key_source.h"
#include "tamarack/base/kit_files.h"
#include "tamarack/base/locations.h"
#include "tamarack/display/error_report.h"
#include "tamarack/display/output.h"
#include "tamarack/input/hot_keys.h"
#include "tamarack/platform/screen/pc_keys.h"

namespace tamarack {
namespace {

namespace keys = platform::keys;
using Kind = input::InputKey::Kind;

// Turns a list of items into one MenuChoice, by a single key or by a bar moved with the cursor
// keys. ReadMenuFile makes the items from a text file, and HotKeyMenu prints them and leaves the
// wait to GetHotKey. LightBarMenu draws its items in place and runs its own key loop, but falls
// back to a printed list and GetHotKey when the caller has no ANSI. Keys match items in either
// case, and the key reported is upper case.
char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// The item `key` takes (either case), or -1.
int ItemFor(const std::vector<MenuItem>& items, char key) {
  // Key 0 marks a line that cannot be chosen, so it is skipped; of two items with the same key the
  // first wins.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].key != 0 && Upper(items[i].key) == Upper(key)) return static_cast<int>(i);
  }
  return -1;
}

std::string KeysOf(const std::vector<MenuItem>& items, bool esc) {
  std::string keys;
  for (const MenuItem& item : items) {
    if (item.key != 0) keys += item.key;
  }
  if (esc) keys += '\x1b';
  return keys;
}

MenuChoice FromHotKey(const std::vector<MenuItem>& items, const HotKey& k) {
  switch (k.end) {
    case HotKey::End::kTimeout:
      return {.end = MenuChoice::End::kTimeout};
    case HotKey::End::kHangUp:
      return {.end = MenuChoice::End::kHangUp};
    default:
      break;
  }
  // Esc is tested before the lookup because KeysOf adds it to the accepted keys without there
  // being an item for it.
  if (k.key == '\x1b') return {.end = MenuChoice::End::kEsc};
  const int i = ItemFor(items, k.key);
  return {.end = MenuChoice::End::kChosen, .index = i, .key = Upper(k.key)};
}

}  // namespace

// The first character is the key, the second is dropped as a separator and the rest is the text:
// "Q Quit" gives key Q and "Quit". A line that is empty or starts with a blank becomes a text line
// with key 0, less that blank.
std::vector<MenuItem> ReadMenuFile(Door& door, std::string_view dosName) {
  return KitRoutine(door, Module::kCore, loc::kShowFile, [&](LocationScope&) {
    std::vector<MenuItem> items;
    for (std::string& line : ReadLinesOrFail(door.PathFor(dosName))) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == ' ') {
        items.push_back({0, line.empty() ? line : line.substr(1)});
      } else {
        items.push_back({line[0], line.size() > 2 ? line.substr(2) : std::string()});
      }
    }
    return items;
  });
}

MenuChoice HotKeyMenu(Door& door, std::string_view dosName, const HotKeyMenuOptions& o) {
  const std::vector<MenuItem> items = ReadMenuFile(door, dosName);
  return KitRoutine(door, Module::kCore, loc::kGetKey, [&](LocationScope&) {
    for (const MenuItem& item : items) {
      if (item.key != 0) {
        PrintAt(door, std::string("[") + item.key + "] ", {.fg = o.keyFg});
        door.record.literalOutput = 1;
        PrintAt(door, item.text, {.fg = o.fg, .newline = true});
      } else {
        door.record.literalOutput = 1;
        PrintAt(door, item.text, {.fg = o.fg, .newline = true});
      }
    }
    const HotKey k = GetHotKey(door, KeysOf(items, o.esc),
                               {.prompt = o.prompt, .timeoutSeconds = o.timeoutSeconds});
    return FromHotKey(items, k);
  });
}

MenuChoice LightBarMenu(Door& door, const std::vector<MenuItem>& items, const LightBarOptions& o) {
  return KitRoutine(door, Module::kCore, loc::kGetKey, [&](LocationScope&) {
    CallRecord& r = door.record;
    const int row = o.row != 0 ? o.row : r.cursorRow;
    const int col = o.col != 0 ? o.col : r.cursorCol;
    const int count = static_cast<int>(items.size());
    // An empty list must leave here as well: further down, count - 1 would be -1, an upper bound
    // below the lower one for the clamp.
    if (r.ansiCapable != -1 || count == 0) {
      // Plain callers: the list, then a key.
      for (const MenuItem& item : items) {
        r.literalOutput = 1;
        PrintAt(door, std::string(1, item.key) + ") " + item.text, {.newline = true});
      }
      return FromHotKey(items, GetHotKey(door, KeysOf(items, o.esc),
                                         {.prompt = o.prompt, .timeoutSeconds = o.timeoutSeconds}));
    }
    std::size_t width = 0;
    // The 4 is the key, ")" and a blank, plus one blank after the longest text: with "Files" as
    // the longest, each row is 9 wide. Equal widths let a redraw cover the old bar completely.
    for (const MenuItem& item : items) width = std::max(width, item.text.size() + 4);
    const auto draw = [&](int i, bool bar) {
      const MenuItem& item = items[static_cast<std::size_t>(i)];
      std::string text = std::string(1, item.key) + ") " + item.text;
      text.resize(width, ' ');
      r.literalOutput = 1;
      if (bar) {
        PrintAt(door, text, {.fg = o.barFg, .bg = o.barBg, .row = row + i, .col = col});
      } else {
        // Without the bar the key has its own colour, so the row goes out in two prints, the
        // second continuing where the first ended.
        PrintAt(door, text.substr(0, 1), {.fg = o.keyFg, .bg = o.bg, .row = row + i, .col = col});
        r.literalOutput = 1;
        PrintAt(door, text.substr(1), {.fg = o.fg, .bg = o.bg});
      }
    };
    int at = std::clamp(o.initial, 0, count - 1);
    for (int i = 0; i < count; ++i) draw(i, i == at);
    input::KeySource source(door, o.timeoutSeconds);
    const auto leave = [&](MenuChoice choice) {
      // The bar may have left the cursor on any row, so it is set to the menu's last one, at most
      // 23, before the line end; four items from row 5 give row 8.
      r.cursorRow = static_cast<Int>(std::min(23, row + count - 1));
      NewLines(door, 1);
      return choice;
    };
    for (;;) {
      const input::InputKey k = source.Next();
      if (k.kind == Kind::kTimeout) return leave({.end = MenuChoice::End::kTimeout});
      if (k.kind == Kind::kHangUp) return leave({.end = MenuChoice::End::kHangUp});
      int to = at;
      if (k.kind == Kind::kNamed) {
        // With four items, Up on the first goes to index 3 when wrapping and stays at 0 otherwise.
        // Other named keys leave `to` equal to `at`, and nothing is redrawn.
        if (k.code == keys::kUp) to = at > 0 ? at - 1 : (o.wrap ? count - 1 : 0);
        if (k.code == keys::kDown) to = at < count - 1 ? at + 1 : (o.wrap ? 0 : at);
        if (k.code == keys::kHome) to = 0;
        if (k.code == keys::kEnd) to = count - 1;
      } else if (k.code == keys::kEnter) {
        return leave({.end = MenuChoice::End::kChosen,
                      .index = at,
                      .key = Upper(items[static_cast<std::size_t>(at)].key)});
      } else if (k.code == keys::kEsc) {
        if (o.esc) return leave({.end = MenuChoice::End::kEsc});
      } else if (const int i = ItemFor(items, static_cast<char>(k.code)); i >= 0) {
        // An item's own key chooses at once, without Enter; the bar is moved first so that the
        // screen shows what was taken.
        if (i != at) {
          draw(at, false);
          draw(i, true);
        }
        return leave({.end = MenuChoice::End::kChosen,
                      .index = i,
                      .key = Upper(items[static_cast<std::size_t>(i)].key)});
      }
      if (to != at) {
        draw(at, false);
        draw(to, true);
        at = to;
      }
    }
  });
}

}  // namespace tamarack
