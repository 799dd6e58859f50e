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

// GetKey's settings by name, in the order a call usually gives them:
//   GetKey(door, {.prompt = "Your name? ", .maxLength = 30, .timeoutSeconds = 60}).
struct LineInputOptions {
  std::string prompt = "";  // printed first at (row, col), colour codes worked in
  int row = 0;              // 0 keeps the tracked row
  int col = 0;              // 0 keeps the tracked column
  int maxLength = 0;        // 0 = no limit
  bool autoReturn = false;  // the input ends when it reaches maxLength; else a key past it rings
  Long timeoutSeconds = 0;  // 0 = none; a negative value counts by its magnitude
  bool echo = true;         // show what is typed
  int fg = 15;              // the colour of the prompt and the echo
  int bg = 0;
};

// Waits for one line of input and returns it; it is also left in door.record.lastInput, which
// the next input overwrites. The line is the typed text without its CR; "-1" when
// `timeoutSeconds` ran out; "UP", "DOWN", "LEFT" or "RIGHT" in cursor-key mode; ESC when the
// sysop ends a chat. Carrier loss, keyboard inactivity and used-up time end the door from
// inside the wait. The caller's BS and DEL both erase; the escape sequences of the caller's
// terminal (Delete's ESC [ 3 ~, Home, function keys) type nothing, and its cursor keys
// (ESC [ A to D) give the words in cursor-key mode.
std::string GetKey(Door& door, const LineInputOptions& options = {});

// The same by position, the result in door.record.lastInput only: `autoReturn` 1 ends the
// input at `maxLength`, 0 refuses a key past it with the bell, any other value takes keys past
// it; `echo` 1 shows what is typed, any other value does not.
void GetKey(Door& door, int maxLength, Long timeoutSeconds, int fg, int bg, int autoReturn,
            std::string prompt, int row, int col, int echo);

}  // namespace tamarack
