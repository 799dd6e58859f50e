// What TAMARACK_LINE names as the caller's line: the door's standard I/O, a COM port, a device
// path, an inherited raw descriptor or an inherited telnet socket. Parsing only; nothing opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamarack::platform {

enum class LineKind { kStdio, kCom, kDevice, kRaw, kTelnet, kInvalid };

struct LineChoice {
  LineKind kind = LineKind::kStdio;
  std::string path;     // kDevice
  int inFd = -1;        // kRaw, kTelnet
  int outFd = -1;       // kRaw, kTelnet (the same descriptor unless "fd:R,W")
  std::string problem;  // kInvalid: the message for the sysop
};

// Unset or blank = stdio; "stdio"; "com"; a path containing '/'; "fd:N" or "fd:R,W";
// "telnet:N". Keywords ignore case and surrounding blanks.
LineChoice ParseLineChoice(std::optional<std::string_view> value);

// The device of COM port `port` under TAMARACK_LINE=com, or nothing for a port outside 1-4.
std::optional<std::string> ComDevicePath(int port);

}  // namespace tamarack::platform
