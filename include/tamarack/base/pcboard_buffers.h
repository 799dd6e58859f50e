// The PCBoard record buffers, kept from reading to writing so that every byte the door does
// not change is written back as read.
#pragma once

#include <string>

namespace tamarack {

struct PcboardBuffers {
  std::string pcboardSys;  // PCBOARD.SYS record 1 as read (128 bytes; the writers put it in place)
  std::string usersSys;    // USERS.SYS record 1 as read (258 bytes; the writers put it in place)
};

}  // namespace tamarack
