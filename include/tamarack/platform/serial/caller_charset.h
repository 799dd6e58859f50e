// The caller's character set, on a line that translates it (TAMARACK_CHARSET): what the kit's
// terminal detection asks and decides.
#pragma once

#include <string_view>

#include "tamarack/platform/serial/serial_line.h"

namespace tamarack::platform {

// The PC character set as it is, or UTF-8 translated to and from it.
enum class Charset { kCp437, kUtf8 };

// A line whose caller's character set can be told and changed (the real platform's caller line;
// a test's RecordingLine has none).
class CallerCharset {
 public:
  virtual ~CallerCharset() = default;
  // The character set the door's bytes are sent in and the caller's keys are read from.
  virtual Charset CharsetInUse() const = 0;
  // True while the sysop's TAMARACK_CHARSET=auto waits for the terminal's answer.
  virtual bool CharsetToDetect() const = 0;
  // From now on the caller's character set is `charset` (and it is decided).
  virtual void UseCharset(Charset charset) = 0;
  // Bytes the kit read from the line (as ReadChar gave them under cp437) that are the caller's
  // keys after all: ReadChar gives them again, read in the character set then in use, before
  // anything that arrived after them.
  virtual void Unread(std::string_view bytes) = 0;
};

// The caller's character set of `line`, or null when the line has none to change.
inline CallerCharset* CharsetOf(SerialLine& line) {
  return dynamic_cast<CallerCharset*>(&line);
}

}  // namespace tamarack::platform
