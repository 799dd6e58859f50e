// DOOR32.SYS: the eleven-line text drop file (type 11) of the boards that hand a door an open
// connection; never written back, since no board reads it after the door.
#pragma once

#include <string_view>

#include "kit/dropfiles/common.h"
#include "tamarack/base/door.h"

namespace tamarack {

// Lines 1 and 2: how the caller is connected and the descriptor the board hands over, for the
// caller's line to use (also in the record's door32CommType and door32Handle).
struct Door32Connection {
  Int commType = 0;  // 0 local, 1 serial, 2 telnet, as written (0 is no sign of a local call)
  Long handle = 0;   // the comm or socket handle; -1 (Synchronet, ENiGMA) or 0 when there is none
};

// The fields of a DOOR32.SYS's bytes, and the connection its first two lines give.
//  - The caller's name is the alias of line 7, or the real name of line 6 when line 7 is
//    empty: the board puts there the name the sysop wants doors to use. userAlias keeps line 7.
//  - The call is never local: connectRate is the baud rate of line 3 as written, since boards
//    write comm type 0 (line 1) for callers on line too.
//  - Line 9 holds seconds, not minutes, when line 4 names WWIV.
//  - Emulation (line 10): 1 to 4 (ANSI, Avatar, RIP, MaxGfx) or the word ANSI turn ANSI on;
//    0, ASCII and anything else leave it off.
Door32Connection ParseDoor32Sys(CallRecord& r, std::string_view bytes, const ReadContext& at);

// Reads dropFilePath into the call record; location 140.
Door32Connection ReadDoor32Sys(Door& door);

}  // namespace tamarack
