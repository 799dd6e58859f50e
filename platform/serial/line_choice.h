// What TAMARACK_LINE (or the door's --line= word) names as the caller's line: the door's
// standard I/O, a COM port, a device path, an inherited raw descriptor or telnet socket, or a
// listener to connect to; and how TAMARACK_HANDLE says to speak on the DOOR32.SYS handle.
// Parsing only; nothing opens.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tamarack::platform {

enum class LineKind { kStdio, kCom, kDevice, kRaw, kTelnet, kTcp, kTelnetTcp, kUnix, kInvalid };

struct LineChoice {
  LineKind kind = LineKind::kStdio;
  std::string path;     // kDevice; kUnix: the socket's path
  int inFd = -1;        // kRaw, kTelnet
  int outFd = -1;       // kRaw, kTelnet (the same descriptor unless "fd:R,W")
  std::string host;     // kTcp, kTelnetTcp: as written, without the brackets of "[::1]"
  int port = 0;         // kTcp, kTelnetTcp: 1 to 65535
  std::string problem;  // kInvalid: the message for the sysop
};

// Unset or blank = stdio; "stdio"; "com"; a path containing '/'; "fd:N" or "fd:R,W";
// "telnet:N"; "tcp:HOST:PORT" and "telnet-tcp:HOST:PORT" (HOST a name, an IPv4 address or an
// IPv6 one, bracketed or not: the port follows the last colon); "unix:PATH". Keywords ignore
// case and surrounding blanks. `origin` names where the value was given, for the message of
// one that is not understood ("TAMARACK_LINE" or "--line").
LineChoice ParseLineChoice(std::optional<std::string_view> value,
                           std::string_view origin = "TAMARACK_LINE");

// The device of COM port `port` under TAMARACK_LINE=com, or nothing for a port outside 1-4.
std::optional<std::string> ComDevicePath(int port);

// TAMARACK_HANDLE: unset, blank or "raw" = raw bytes; "telnet"; anything else is not
// understood. Case and surrounding blanks are ignored.
enum class HandleMode { kRaw, kTelnet, kInvalid };
HandleMode ParseHandleMode(std::optional<std::string_view> value);

}  // namespace tamarack::platform
