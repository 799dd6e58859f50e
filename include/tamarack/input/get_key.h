// The input engine: GetKey reads the sysop's keyboard and the caller's line in one loop and
// merges both into one line of input, while it keeps the door's watches running.
#pragma once

#include <string>
#include <string_view>

#include "tamarack/base/door.h"

namespace tamarack {

// Finished screen lines one input keeps for backspacing back across a word wrap. A longer
// input joins its two oldest lines into the first slot, so nothing typed is lost.
inline constexpr int kInputLineSlots = 20;

// The key code of a local key: the first character's code plus 256 times the second's (so
// NUL + scan code gives scan code x 256); 0 for no key.
int KeyCode(std::string_view key);

// Waits for one line of input. The result is in door.record.lastInput: the typed text without
// its CR; "-1" when `timeoutSeconds` (0 = none, a negative value counts by its magnitude) ran
// out; "UP", "DOWN", "LEFT" or "RIGHT" in cursor-key mode; ESC when the sysop ends a chat.
// `maxLength` 0 = no limit; `autoReturn` 1 ends the input when it reaches `maxLength`; `echo`
// 1 shows what is typed in fg on bg; `prompt` is printed first at (row, col), 0 = tracked.
// Carrier loss, keyboard inactivity and used-up time end the door from inside the wait.
// The caller's BS and DEL both erase; the escape sequences of the caller's terminal (Delete's
// ESC [ 3 ~, Home, function keys) type nothing, and its cursor keys (ESC [ A to D) give the
// words in cursor-key mode.
void GetKey(Door& door, int maxLength, Long timeoutSeconds, int fg, int bg, int autoReturn,
            std::string prompt, int row, int col, int echo);

// GetKey's settings by name: GetKey(door, {.maxLength = 30, .timeoutSeconds = 60}).
struct LineInputOptions {
  int maxLength = 0;        // 0 = no limit
  Long timeoutSeconds = 0;  // 0 = none; "-1" is the input when it runs out
  int fg = 15;              // the echo's colour
  int bg = 0;
  bool autoReturn = false;  // end the input when it reaches maxLength
  std::string prompt = "";  // printed first at (row, col)
  int row = 0;              // 0 keeps the tracked row
  int col = 0;              // 0 keeps the tracked column
  bool echo = true;         // show what is typed
};
// Returns the line, as left in door.record.lastInput.
const std::string& GetKey(Door& door, const LineInputOptions& options);

}  // namespace tamarack
