// Menus: a hot-key menu from a file, and a light-bar menu moved with the cursor keys.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tamarack/base/door.h"

namespace tamarack {

// One choice of a menu: the key that takes it and its text.
struct MenuItem {
  char key = 0;
  std::string text;
};

// How a menu's wait ended, and the choice made.
struct MenuChoice {
  enum class End { kChosen, kEsc, kTimeout, kHangUp };
  End end = End::kChosen;
  int index = -1;  // kChosen: the item's place in the list
  char key = 0;    // kChosen: its key (upper-cased)
};

// Reads a menu file found as PathFor finds it. Each line is one of:
//   "K text"  an item: its key (any printable character but a blank), one blank, its text;
//   " text"   a line shown as it is (a title, a separator), starting with a blank;
//   ""        an empty line, shown empty.
// Items and shown lines keep their order: a shown line is an item with key 0. A missing or
// unreadable file is the kit's run-time failure (53 for a missing one), as for ShowFile.
std::vector<MenuItem> ReadMenuFile(Door& door, std::string_view dosName);

// HotKeyMenu's settings by name.
struct HotKeyMenuOptions {
  // Printed after the items, where the key is typed.
  std::string prompt = "Your choice: ";
  // Colours of the keys and of the texts (ANSI callers).
  int keyFg = 14;
  int fg = 7;
  // Esc leaves the menu with End::kEsc.
  bool esc = true;
  // Seconds to wait at most, 0 = no limit of its own (the door's limits always hold).
  Long timeoutSeconds = 0;
};

// Shows a menu file's lines ("[K] text" for an item) and waits for one of its keys (either
// case), with the door's watches running in the wait. For ANSI and plain callers alike.
MenuChoice HotKeyMenu(Door& door, std::string_view dosName, const HotKeyMenuOptions& options = {});

// LightBarMenu's settings by name: LightBarMenu(door, items, {.row = 5, .col = 30}).
struct LightBarOptions {
  int row = 0;       // the first item's row; 0 keeps the tracked row
  int col = 0;       // the items' column; 0 keeps the tracked column
  int initial = 0;   // the item the bar starts on
  bool wrap = true;  // Down on the last item goes to the first, Up on the first to the last
  int fg = 7;        // the items
  int bg = 0;
  int barFg = 15;  // the item under the bar
  int barBg = 1;
  int keyFg = 14;  // the key letter of an item off the bar
  // Printed below the items for plain callers, who choose by key.
  std::string prompt = "Your choice: ";
  bool esc = true;  // Esc leaves with End::kEsc
  Long timeoutSeconds = 0;
};

// A menu of `items` (each with a key) drawn at (row, col): for ANSI callers a bar moved with
// Up, Down, Home and End and taken with Enter, or an item taken at once by its key; plain
// callers get the items listed as "K) text" and choose by key. Only the two items the bar
// leaves and reaches are drawn again on a move.
MenuChoice LightBarMenu(Door& door, const std::vector<MenuItem>& items,
                        const LightBarOptions& options = {});

}  // namespace tamarack
