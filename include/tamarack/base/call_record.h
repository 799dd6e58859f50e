// The call record: the one record of caller, line and door state that every part of the
// door shares. Fields keep their declared order; all start empty or 0.
#pragma once

#include <cstdint>
#include <string>

namespace tamarack {

using Int = std::int16_t;   // "int": 16-bit signed
using Long = std::int32_t;  // "long": 32-bit signed
using Text = std::string;   // byte string in the PC character set

// The record's fields are listed, with what each holds, in call_record_list.h.
struct CallRecord {
#define TAMARACK_FIELD(type, name, start) type name = start;
#include "tamarack/base/call_record_list.h"
#undef TAMARACK_FIELD
};

// The two shared texts start-up builds.
inline constexpr char kLineEnd[] = "\r\n";
inline constexpr char kEscape[] = "\x1b";

}  // namespace tamarack
