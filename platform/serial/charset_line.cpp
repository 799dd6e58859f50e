// The caller's character conventions over any line.
#include "platform/serial/charset_line.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "platform/screen/cp437.h"
#include "platform/serial/descriptor_line.h"

namespace tamarack::platform {
namespace {

// What each of the door's bytes becomes: itself, or its glyph in UTF-8 (1 to 3 bytes).
struct Utf8Out {
  char bytes[kUtf8Growth];
  std::uint8_t size;
};
static_assert(sizeof(Utf8Out) == kUtf8Growth + 1);

// The controls the door and ANSI use, which the caller's terminal must see as they are.
constexpr bool PassesAsControl(int code) {
  switch (code) {
    case 0:   // NUL: padding, never shown
    case 7:   // BEL
    case 8:   // BS
    case 9:   // TAB
    case 10:  // LF
    case 12:  // FF: the clear screen of a caller without ANSI
    case 13:  // CR
    case 27:  // ESC: starts every escape sequence
      return true;
    default:
      return false;
  }
}

std::array<Utf8Out, 256> MakeTable() {
  std::array<Utf8Out, 256> table{};
  for (int code = 0; code < 256; ++code) {
    Utf8Out& out = table[static_cast<std::size_t>(code)];
    if (PassesAsControl(code) || (code >= 0x20 && code < 0x7F)) {
      out.bytes[0] = static_cast<char>(code);
      out.size = 1;
      continue;
    }
    const std::string_view glyph = Cp437ToUtf8(static_cast<std::uint8_t>(code));
    std::copy(glyph.begin(), glyph.end(), out.bytes);
    out.size = static_cast<std::uint8_t>(glyph.size());
  }
  return table;
}

const std::array<Utf8Out, 256>& Table() {
  static const std::array<Utf8Out, 256> table = MakeTable();
  return table;
}

// Eight bytes that are all printable ASCII (32-126), so pass as they are.
bool Printable8(std::uint64_t x) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  const std::uint64_t below32 = (x - kOnes * 0x20) & ~x & kHigh;
  const std::uint64_t del = x ^ (kOnes * 0x7F);
  const std::uint64_t isDel = (del - kOnes) & ~del & kHigh;
  return ((x & kHigh) | below32 | isDel) == 0;
}

// Caller's bytes ReadChar goes through in one call when none of them gives the kit a byte,
// so that a flood of what is dropped cannot hold the kit's watches away.
constexpr int kDroppedPerRead = 4096;

// The door's bytes translated in one go, at most.
constexpr std::size_t kTranslateChunk = 64 * 1024;

// Bytes of type-ahead dropped at most before the first screen: a caller who floods the line
// cannot hold the door there.
constexpr std::size_t kTypeAheadCap = 1u << 20;

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

}  // namespace

std::size_t PcToUtf8(std::string_view pc, char* out) {
  const std::array<Utf8Out, 256>& table = Table();
  const char* p = pc.data();
  const char* const end = p + pc.size();
  char* o = out;
  // Each byte has kUtf8Growth bytes of room. While another byte follows, its room takes the
  // fourth byte of a whole entry, so entries go as one word; the last bytes go as they are.
  const auto word = [&](char c) {
    const Utf8Out& g = table[static_cast<unsigned char>(c)];
    std::memcpy(o, &g, sizeof g);
    o += g.size;
  };
  const auto exact = [&](char c) {
    const Utf8Out& g = table[static_cast<unsigned char>(c)];
    std::memcpy(o, g.bytes, kUtf8Growth);
    o += g.size;
  };
  // Eight bytes at a time: printable ASCII goes as it is, anything else through the table.
  for (; end - p > 8; p += 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    if (Printable8(x)) {
      std::memcpy(o, p, 8);
      o += 8;
      continue;
    }
    for (int i = 0; i < 8; ++i) word(p[i]);
  }
  for (; p < end; ++p) exact(*p);
  return static_cast<std::size_t>(o - out);
}

std::string PcToUtf8(std::string_view pc) {
  std::string out(pc.size() * kUtf8Growth, '\0');
  out.resize(PcToUtf8(pc, out.data()));
  return out;
}

bool AsksDetection(const std::optional<std::string>& value) {
  return value && EqualsIgnoringCase(*value, "auto");
}

Charset ParseCharset(const std::optional<std::string>& value, std::string& problem) {
  problem.clear();
  if (!value || value->empty() || EqualsIgnoringCase(*value, "cp437") || AsksDetection(value)) {
    return Charset::kCp437;
  }
  if (EqualsIgnoringCase(*value, "utf-8") || EqualsIgnoringCase(*value, "utf8")) {
    return Charset::kUtf8;
  }
  problem = "TAMARACK_CHARSET=" + *value +
            " is not understood; use cp437, utf-8 or auto. The caller gets the PC bytes (cp437)";
  return Charset::kCp437;
}

CharsetLine::CharsetLine(System& system, std::unique_ptr<SerialLine> line, Charset charset,
                         std::string problem, bool detect)
    : LineWrapper(std::move(line)),
      system_(system),
      charset_(charset),
      problem_(std::move(problem)),
      in_(charset == Charset::kUtf8),
      detect_(detect) {}

void CharsetLine::UseCharset(Charset charset) {
  charset_ = charset;
  detect_ = false;
  in_.SetUtf8(charset == Charset::kUtf8);
}

void CharsetLine::Open(const LineSettings& settings) {
  if (!problem_.empty()) {
    TellAboutLine(system_, notices_, "the caller's line: " + problem_);
    problem_.clear();
  }
  line_->Open(settings);
}

std::vector<std::string> CharsetLine::TakeNotices() {
  std::vector<std::string> notices = std::exchange(notices_, {});
  for (std::string& notice : line_->TakeNotices()) notices.push_back(std::move(notice));
  return notices;
}

void CharsetLine::DropTypeAhead() {
  if (!line_->IsOpen()) return;
  for (std::size_t n = 0; n < kTypeAheadCap; ++n) {
    const int byte = line_->ReadChar();
    if (byte == 0) break;
    // Through the folding all the same, so that the LF of a CR dropped here is no Enter later.
    in_.Push(static_cast<std::uint8_t>(byte));
  }
  in_.DropHalfCharacter();  // nor does the rest of a character begun here make a key
}

int CharsetLine::ReadChar() {
  while (!unread_.empty()) {
    const auto byte = static_cast<std::uint8_t>(unread_.front());
    unread_.erase(0, 1);
    if (const auto key = in_.Push(byte)) return *key;
  }
  for (int n = 0; n < kDroppedPerRead; ++n) {
    const int byte = line_->ReadChar();
    if (byte == 0) return 0;
    if (const auto key = in_.Push(static_cast<std::uint8_t>(byte))) return *key;
  }
  return 0;
}

void CharsetLine::Transmit(std::string_view bytes) {
  if (!screenStarted_ && !bytes.empty() && line_->IsOpen()) {
    DropTypeAhead();
    screenStarted_ = true;
  }
  if (charset_ == Charset::kCp437) {
    line_->Transmit(bytes);
  } else {
    if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(kTranslateChunk * kUtf8Growth);
    // In pieces, so that the translation needs no more room than one piece takes.
    do {
      const std::string_view piece = bytes.substr(0, kTranslateChunk);
      bytes.remove_prefix(piece.size());
      line_->Transmit(std::string_view(buffer_.get(), PcToUtf8(piece, buffer_.get())));
    } while (!bytes.empty());
  }
}

std::unique_ptr<SerialLine> WithCharset(System& system, std::unique_ptr<SerialLine> line) {
  std::string problem;
  const std::optional<std::string> value = system.GetEnv("TAMARACK_CHARSET");
  const Charset charset = ParseCharset(value, problem);
  return std::make_unique<CharsetLine>(system, std::move(line), charset, std::move(problem),
                                       AsksDetection(value));
}

}  // namespace tamarack::platform
