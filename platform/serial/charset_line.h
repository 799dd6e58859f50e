// The caller's character conventions on top of any line: TAMARACK_CHARSET=utf-8 translates
// what the door sends from the PC character set to UTF-8 and folds what the caller types back;
// on every line, CR, LF, CR LF and CR NUL from the caller arrive as one CR.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/caller_keys.h"
#include "platform/serial/line_wrapper.h"
#include "tamarack/platform/serial/caller_charset.h"
#include "tamarack/platform/serial/serial_line.h"
#include "tamarack/platform/system.h"

namespace tamarack::platform {

// The door's bytes in the PC character set into UTF-8, each byte on its own. NUL, BEL, BS,
// TAB, LF, FF, CR, ESC and 32-126 pass as they are, so escape sequences (ESC and bytes 32-126)
// pass whole; every other code, 1-31 and 127 included, becomes the glyph the local screen
// shows for it (inside a sequence such a byte ends it on the local console as well).
// Writes to `out`, which has room for kUtf8Growth times `pc.size()` bytes; returns the length.
inline constexpr std::size_t kUtf8Growth = 3;
std::size_t PcToUtf8(std::string_view pc, char* out);
std::string PcToUtf8(std::string_view pc);


// TAMARACK_CHARSET: unset, empty or "cp437" = the PC bytes; "utf-8" (or "utf8", any case) =
// UTF-8; "auto" = cp437 until start-up has asked the terminal (AsksDetection). Anything else is
// cp437, and `problem` says so.
Charset ParseCharset(const std::optional<std::string>& value, std::string& problem);
// True for TAMARACK_CHARSET=auto (any case).
bool AsksDetection(const std::optional<std::string>& value);

// The caller's line with the caller's character conventions: every call goes to `line`, whose
// event is the one the kit sees, and the bytes are translated as described above. With cp437
// the door's bytes pass untouched; only the line ends are folded. Whatever the caller typed
// before the first byte of the door's first screen is dropped: nothing shown yet can have
// been answered (a board's own type-ahead, the Enter of its menu choice). Telnet commands
// among it are still answered, by the line below.
class CharsetLine final : public LineWrapper, public CallerCharset {
 public:
  // `problem`, when not empty, goes to standard error at the first Open; `detect`: the charset
  // waits for the terminal's answer (TAMARACK_CHARSET=auto).
  CharsetLine(System& system, std::unique_ptr<SerialLine> line, Charset charset,
              std::string problem = {}, bool detect = false);

  void Open(const LineSettings& settings) override;
  int ReadChar() override;
  std::vector<std::string> TakeNotices() override;
  void Transmit(std::string_view bytes) override;
  bool Utf8() const override { return charset_ == Charset::kUtf8; }
  bool InputReady() override { return !unread_.empty() || line_->InputReady(); }

  Charset CharsetInUse() const override { return charset_; }
  bool CharsetToDetect() const override { return detect_; }
  void UseCharset(Charset charset) override;
  void Unread(std::string_view bytes) override { unread_.insert(0, bytes); }

 private:
  // Reads and drops what the caller has typed so far, before the first screen.
  void DropTypeAhead();

  System& system_;
  Charset charset_;
  std::string problem_;
  CallerKeys in_;
  std::unique_ptr<char[]> buffer_;  // translated output, reused
  bool screenStarted_ = false;      // the door has sent the caller a byte since the first Open
  bool detect_ = false;             // TAMARACK_CHARSET=auto, not decided yet
  std::string unread_;              // the caller's bytes given back (Unread), read first
  std::vector<std::string> notices_;
};

// `line` as TAMARACK_CHARSET asks: always wrapped, so that the caller's line ends are folded.
std::unique_ptr<SerialLine> WithCharset(System& system, std::unique_ptr<SerialLine> line);

}  // namespace tamarack::platform
