// The PCBoard record buffers, kept from reading to writing so that every byte the door does
// not change is written back as read.
#pragma once

#include <string>

namespace tamarack {

struct PcboardBuffers {
  std::string pcboardSys;  // PCBOARD.SYS as read (the 128-byte record and anything after it)
  std::string usersSys;    // USERS.SYS as read (the 258-byte record and anything after it)
};

}  // namespace tamarack
