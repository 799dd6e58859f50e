// Local screen primitives (first cut).
#include "kit/display/screen_primitives.h"

namespace tamarack {

void BigText(Door&, std::string_view, std::string_view, int, int, int) {}

int MakeAttribute(int fg, int bg) {
  return platform::PackAttribute(fg, bg);
}

std::pair<int, int> SplitAttribute(int attr) {
  return {(attr & 15) + ((attr & 128) ? 16 : 0), (attr >> 4) & 7};
}

std::pair<int, int> LocalBackspace(Door& door) {
  return {door.io.screen.CursorRow(), door.io.screen.CursorCol()};
}

}  // namespace tamarack
