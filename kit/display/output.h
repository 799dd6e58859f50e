// The output engine: PrintAt writes a text to the caller and the local screen at once, with
// positioning, colour and in-line colour codes; NewLines ends lines on both.
#pragma once

#include <string>
#include <string_view>

#include "kit/core/door.h"

namespace tamarack {

void PrintAt(Door& door, std::string_view text, int fg, int bg, int blink, int bell, int row,
             int col, int newline, int centre, int caseMode);
void NewLines(Door& door, int count);

}  // namespace tamarack
