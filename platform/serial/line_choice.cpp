// Parsing TAMARACK_LINE and TAMARACK_HANDLE.
#include "platform/serial/line_choice.h"

#include <charconv>

namespace tamarack::platform {
namespace {

// Turns setting text into a LineChoice, a COM device path or a HandleMode. ParseLineChoice matches
// keywords on a lowercased copy but cuts values from the trimmed original, so paths and hosts keep
// their case. Text that fits no form comes back as kInvalid, with a message in a LineChoice,
// rather than as an exception.
constexpr std::string_view kComDevices[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  // ASCII letters only, one byte for one: the copy keeps its length, so a prefix matched in it can
  // be cut from the original at the same offset.
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A whole decimal number from 0 to `max`, or -1.
int Number(std::string_view s, int max) {
  int value = -1;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // from_chars stops at the first character it cannot use, so the end check rejects "5x"; "-5"
  // parses but fails the range check, and a number too big for int sets ec.
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value < 0 || value > max) {
    return -1;
  }
  return value;
}

int Descriptor(std::string_view s) {
  return Number(s, 1 << 30);
}

LineChoice Invalid(std::string_view origin, std::string_view value) {
  LineChoice c;
  c.kind = LineKind::kInvalid;
  c.problem = std::string(origin) + "=" + std::string(value) +
              " is not understood; use stdio, com, a device path, fd:N, telnet:N, "
              "tcp:HOST:PORT, telnet-tcp:HOST:PORT or unix:PATH";
  return c;
}

// "HOST:PORT" into `c`: the port after the last colon, the host before it ("[...]" unwrapped).
bool HostAndPort(std::string_view s, LineChoice& c) {
  // Splitting at the last colon lets a bare IPv6 address through: "::1:23" gives host "::1" and
  // port 23. Number accepts 0, so the port is tested again below.
  const std::size_t colon = s.rfind(':');
  if (colon == std::string_view::npos) return false;
  std::string_view host = s.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  c.port = Number(s.substr(colon + 1), 65535);
  c.host = std::string(host);
  return !host.empty() && c.port > 0 && host.find_first_of("[] \t") == std::string_view::npos;
}

// The keyword forms that take a value after their colon.
struct Prefixed {
  std::string_view prefix;
  LineKind kind;
};
constexpr Prefixed kPrefixed[] = {
    {"telnet-tcp:", LineKind::kTelnetTcp}, {"tcp:", LineKind::kTcp}, {"unix:", LineKind::kUnix},
    {"telnet:", LineKind::kTelnet},        {"fd:", LineKind::kRaw},
};

bool ParseRest(LineKind kind, std::string_view rest, LineChoice& c) {
  switch (kind) {
    case LineKind::kTcp:
    case LineKind::kTelnetTcp:
      return HostAndPort(rest, c);
    case LineKind::kUnix:
      c.path = std::string(rest);
      return !rest.empty();
    case LineKind::kTelnet:
      c.inFd = c.outFd = Descriptor(rest);
      return c.inFd >= 0;
    case LineKind::kRaw: {
      const std::size_t comma = rest.find(',');
      c.inFd = Descriptor(rest.substr(0, comma));
      // Without a comma one descriptor serves both ways; "3,4" reads 3 and writes 4, while "3,4,5"
      // fails because "4,5" is not a whole number.
      c.outFd = comma == std::string_view::npos ? c.inFd : Descriptor(rest.substr(comma + 1));
      return c.inFd >= 0 && c.outFd >= 0;
    }
    default:
      return false;
  }
}

}  // namespace

LineChoice ParseLineChoice(std::optional<std::string_view> value, std::string_view origin) {
  LineChoice c;
  if (!value) return c;
  const std::string_view v = TrimBlanks(*value);
  const std::string lower = Lower(v);
  if (v.empty() || lower == "stdio") return c;
  if (lower == "com") {
    c.kind = LineKind::kCom;
    return c;
  }
  // Prefixes go before the slash test, or "unix:/run/x" would be taken for a device path.
  for (const Prefixed& p : kPrefixed) {
    if (!lower.starts_with(p.prefix)) continue;
    c.kind = p.kind;
    // A failed parse may have filled part of c, so Invalid builds a fresh choice.
    return ParseRest(p.kind, v.substr(p.prefix.size()), c) ? c : Invalid(origin, v);
  }
  if (v.find('/') != std::string_view::npos) {
    c.kind = LineKind::kDevice;
    c.path = std::string(v);
    return c;
  }
  return Invalid(origin, v);
}

std::optional<std::string> ComDevicePath(int port) {
  if (port < 1 || port > 4) return std::nullopt;
  return std::string(kComDevices[port - 1]);
}

HandleMode ParseHandleMode(std::optional<std::string_view> value) {
  const std::string word = Lower(TrimBlanks(value.value_or("")));
  if (word.empty() || word == "raw") return HandleMode::kRaw;
  if (word == "telnet") return HandleMode::kTelnet;
  return HandleMode::kInvalid;
}

}  // namespace tamarack::platform
