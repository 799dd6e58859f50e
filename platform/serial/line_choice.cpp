// Parsing TAMARACK_LINE.
#include "platform/serial/line_choice.h"

#include <charconv>

namespace tamarack::platform {
namespace {

constexpr std::string_view kComDevices[] = {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2", "/dev/ttyS3"};

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A whole decimal descriptor number, or -1.
int Descriptor(std::string_view s) {
  int value = -1;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (s.empty() || ec != std::errc() || end != s.data() + s.size() || value < 0) return -1;
  return value;
}

LineChoice Invalid(std::string_view value) {
  LineChoice c;
  c.kind = LineKind::kInvalid;
  c.problem = "TAMARACK_LINE=" + std::string(value) +
              " is not understood; use stdio, com, a device path, fd:N or telnet:N";
  return c;
}

}  // namespace

LineChoice ParseLineChoice(std::optional<std::string_view> value) {
  LineChoice c;
  if (!value) return c;
  const std::string_view v = TrimBlanks(*value);
  const std::string lower = Lower(v);
  if (v.empty() || lower == "stdio") return c;
  if (lower == "com") {
    c.kind = LineKind::kCom;
    return c;
  }
  if (lower.starts_with("telnet:")) {
    c.kind = LineKind::kTelnet;
    c.inFd = c.outFd = Descriptor(v.substr(7));
    return c.inFd < 0 ? Invalid(v) : c;
  }
  if (lower.starts_with("fd:")) {
    const std::string_view fds = v.substr(3);
    const std::size_t comma = fds.find(',');
    c.kind = LineKind::kRaw;
    c.inFd = Descriptor(fds.substr(0, comma));
    c.outFd = comma == std::string_view::npos ? c.inFd : Descriptor(fds.substr(comma + 1));
    return c.inFd < 0 || c.outFd < 0 ? Invalid(v) : c;
  }
  if (v.find('/') != std::string_view::npos) {
    c.kind = LineKind::kDevice;
    c.path = std::string(v);
    return c;
  }
  return Invalid(v);
}

std::optional<std::string> ComDevicePath(int port) {
  if (port < 1 || port > 4) return std::nullopt;
  return std::string(kComDevices[port - 1]);
}

}  // namespace tamarack::platform
