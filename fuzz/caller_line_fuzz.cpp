// libFuzzer target: the caller's bytes from the wire to the typed line. Two settings bytes, then
// the telnet stream. The stream goes through the telnet core whole and in pieces (which must
// agree, and whose data must come back through the core's own sending), through the caller's
// keys (UTF-8 folding and line ends on the line, escape sequences in the input engine) into
// GetKey on a door on fakes. Every typed line holds printable characters only; when
// no word wrap can come in, the lines are what the keys spell, whole escape sequences typing
// nothing.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/serial/charset_line.h"
#include "platform/serial/telnet_core.h"
#include "tamarack/base/run_door.h"
#include "tamarack/input/get_key.h"
#include "tests/support/fake_services.h"

namespace {

using namespace tamarack;

// A broken invariant is a finding; its line says which.
void Check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "caller_line_fuzz.cpp:%d: check failed\n", line);
  std::abort();
}

constexpr std::size_t kPieceSizes[] = {1, 3, 16, 4096};
constexpr std::int64_t kGapsMs[] = {0, 40, 999, 1000};  // 1000: an escape sequence's gap
constexpr int kMaxLengths[] = {0, 1, 8, 100};
constexpr std::size_t kColumns = 80;

struct Settings {
  bool utf8, cursorKeys, autoReturn, echo;
  int maxLength;
  std::size_t pieceSize;
  std::uint8_t gaps;  // two bits a piece, in turn
};

Settings Decode(std::uint8_t a, std::uint8_t b) {
  return Settings{.utf8 = (a & 1) != 0,
                  .cursorKeys = (a & 2) != 0,
                  .autoReturn = (a & 4) != 0,
                  .echo = (a & 8) != 0,
                  .maxLength = kMaxLengths[(a >> 4) & 3],
                  .pieceSize = kPieceSizes[a >> 6],
                  .gaps = b};
}

// The lines GetKey gives for keys without an ESC among them, and a final Enter, while no word
// wrap takes a line apart (a backspace then takes back the wrapped line before it erases);
// nothing when one may.
std::optional<std::vector<std::string>> ExpectedLines(std::string_view keys, const Settings& s) {
  // Without echo the cursor stands still until a backspace moves it back, into the row above.
  if (!s.echo && keys.find_first_of("\b\x7f") != std::string_view::npos) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  const auto end = [&](std::string text) {
    lines.push_back(std::move(text));
    line.clear();
  };
  for (const char ch : std::string(keys) + "\r") {
    const int k = static_cast<unsigned char>(ch);
    if (s.cursorKeys && (k == 'H' || k == 'P' || k == 'K' || k == 'M')) {
      end(k == 'H' ? "UP" : k == 'P' ? "DOWN" : k == 'K' ? "LEFT" : "RIGHT");
    } else if (k == 8 || k == 127) {
      if (!line.empty()) line.pop_back();
    } else if (k == 13) {
      end(line);
    } else if (k > 31 && k < 127) {
      const auto limit = static_cast<std::size_t>(s.maxLength);
      if (limit > 0 && line.size() >= limit) continue;  // refused with a bell
      line.push_back(ch);
      // Echoed from column 1, the character before column 80 moves the cursor there.
      if (s.echo && line.size() >= kColumns - 1) return std::nullopt;
      if (s.autoReturn && limit > 0 && line.size() >= limit) end(line);
    }
  }
  return lines;
}

// The keys with every escape sequence taken out, when each ESC starts a whole one (ESC [, at
// most 16 parameter bytes and a final byte, the Linux console's ESC [ [ and a final byte, or
// ESC O and a final byte); in cursor-key mode a cursor key's plain sequence becomes its letter.
// Nothing when an ESC starts no whole one.
std::optional<std::string> WithoutSequences(std::string_view keys, bool cursorKeys) {
  constexpr std::string_view kFinals = "ABDC", kLetters = "HPKM";
  std::string out;
  for (std::size_t at = 0; at < keys.size();) {
    if (keys[at] != '\x1b') {
      out.push_back(keys[at++]);
      continue;
    }
    if (at + 1 >= keys.size() || (keys[at + 1] != '[' && keys[at + 1] != 'O')) return std::nullopt;
    std::size_t end = at + 2;
    if (keys[at + 1] == '[' && end < keys.size() && keys[end] == '[') {
      ++end;
    } else if (keys[at + 1] == '[') {
      while (end < keys.size() && end - at - 2 < 16 && keys[end] >= 0x20 && keys[end] <= 0x3F) {
        ++end;
      }
    }
    if (end >= keys.size() || keys[end] < 0x40 || keys[end] > 0x7E) return std::nullopt;
    const std::size_t cursor = kFinals.find(keys[end]);
    if (cursorKeys && end == at + 2 && cursor != std::string_view::npos) {
      out.push_back(kLetters[cursor]);
    }
    at = end + 1;
  }
  return out;
}

// The typed part of a line: in cursor-key mode a cursor word ends the line after what the line
// table held.
std::string_view Typed(std::string_view line, bool cursorKeys) {
  if (!cursorKeys) return line;
  for (const std::string_view word : {"UP", "DOWN", "LEFT", "RIGHT"}) {
    if (line.ends_with(word)) return line.substr(0, line.size() - word.size());
  }
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2 || size > 4096) return 0;
  const Settings s = Decode(data[0], data[1]);
  const std::string_view wire(reinterpret_cast<const char*>(data + 2), size - 2);

  // The telnet core: whole and in pieces alike, replies included.
  platform::TelnetCore whole, cut;
  whole.Start();
  cut.Start();
  std::string received, receivedInPieces;
  whole.Receive(wire, received);
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < wire.size(); at += s.pieceSize) {
    const std::size_t before = receivedInPieces.size();
    cut.Receive(wire.substr(at, s.pieceSize), receivedInPieces);
    pieces.push_back(receivedInPieces.substr(before));
  }
  Check(received == receivedInPieces);
  Check(whole.TakeReplies() == cut.TakeReplies());
  // The data goes through a core's sending and another's receiving as it is, 0xFF and line
  // ends included.
  {
    platform::TelnetCore sender, receiver;
    std::string sent, back;
    sender.Send(received, sent);
    receiver.Receive(sent, back);
    Check(back == received);
  }

  // The caller's conventions: the keys the kit reads, no LF among them.
  platform::CallerKeys conventions(s.utf8);
  std::string keys;
  for (const char ch : received) {
    if (ch == '\0') continue;  // the lines give no NUL (0 is "nothing waiting")
    if (const auto key = conventions.Push(static_cast<std::uint8_t>(ch))) keys.push_back(*key);
  }
  Check(keys.find('\n') == std::string::npos);
  // One Enter for each CR, CR NUL and CR LF (telnet's line ends among them) and each lone LF.
  {
    std::size_t ends = 0;
    char before = 0;
    for (const char ch : received) {
      if (ch == '\0') continue;
      if (ch == '\r' || (ch == '\n' && before != '\r')) ++ends;
      before = ch;
    }
    Check(static_cast<std::size_t>(std::count(keys.begin(), keys.end(), '\r')) == ends);
  }
  // The door's PC characters as UTF-8, whole and in pieces alike, and typed back as they were.
  {
    std::string printable, utf8InPieces;
    for (const char ch : received) {
      const auto c = static_cast<unsigned char>(ch);
      if ((c >= 32 && c < 127) || c >= 128) printable.push_back(ch);
    }
    const std::string utf8 = platform::PcToUtf8(printable);
    for (std::size_t at = 0; at < printable.size(); at += s.pieceSize + 8) {
      utf8InPieces += platform::PcToUtf8(std::string_view(printable).substr(at, s.pieceSize + 8));
    }
    Check(utf8 == utf8InPieces);
    platform::CallerKeys back(true);
    std::string typed;
    for (const char ch : utf8) {
      if (const auto key = back.Push(static_cast<std::uint8_t>(ch))) typed.push_back(*key);
    }
    Check(typed == printable);
  }

  // The input engine on the caller's line: each piece a read of its own, a final Enter after a
  // pause that ends any escape sequence.
  testing::FakeParts parts;
  auto inner = std::make_unique<platform::RecordingLine>(parts.clock);
  platform::RecordingLine& line = *inner;
  platform::CharsetLine charset(parts.system, std::move(inner),
                                s.utf8 ? platform::Charset::kUtf8 : platform::Charset::kCp437);
  Door door(Services{parts.clock, parts.screen, parts.console, parts.view, parts.keyboard, charset,
                     parts.system});
  testing::SetRemoteCallerRecord(door.record);
  door.record.cursorKeyMode = s.cursorKeys ? 1 : 0;
  // The pauses take at most 69 minutes, and keys that type nothing are no activity.
  door.record.minutesLeft = door.record.minutesLeftNow = 600;
  door.record.keyboardTimeoutSeconds = 3 * 3600;
  parts.screen.SetScrollArea(1, 23);
  charset.Open({});
  // The door's first screen goes out before the caller types at it: what came before it would
  // be dropped as type-ahead.
  charset.Transmit("\x1B[2J");
  std::int64_t pausesMs = 0;  // after the first piece
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::int64_t pause = kGapsMs[(s.gaps >> (2 * (i % 4))) & 3];
    line.Receive(pieces[i], pause);
    if (i > 0) pausesMs += pause;
  }
  line.Receive("\r", 2000);
  std::vector<std::string> lines;
  const int exitCode = RunDoor(door, [&](Door& d) {
    while (line.NextEventMs()) {
      Check(lines.size() <= keys.size() + 1);  // every line takes at least one key
      GetKey(d, {.maxLength = s.maxLength, .autoReturn = s.autoReturn, .echo = s.echo, .fg = 7});
      lines.push_back(d.record.lastInput);
    }
  });
  Check(exitCode == 0);
  for (const std::string& text : lines) {
    const std::string_view typed = Typed(text, s.cursorKeys);
    if (s.maxLength > 0) Check(typed.size() <= static_cast<std::size_t>(s.maxLength));
    for (const char ch : typed) Check(ch >= 32 && ch < 127);
  }
  // Whole escape sequences type nothing (a cursor key its word), when no pause of a second can
  // come inside one: all of the caller's bytes come within a second (the pieces between two
  // keys may be bytes that give none).
  std::optional<std::string> plain = WithoutSequences(keys, s.cursorKeys);
  if (plain && keys.find('\x1b') != std::string::npos && pausesMs >= 1000) plain.reset();
  if (plain) {
    if (const auto expected = ExpectedLines(*plain, s)) Check(lines == *expected);
  }
  return 0;
}
