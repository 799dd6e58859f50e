// The call record's fields by name, in declared order, for tools and tests that list or
// compare whole records. The table is expanded from the same list as the struct.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>
#include <variant>

#include "tamarack/base/call_record.h"

namespace tamarack {

struct CallRecordField {
  std::string_view name;
  std::variant<Int CallRecord::*, Long CallRecord::*, Text CallRecord::*> member;
};

// The number of rows in call_record_list.h.
inline constexpr std::size_t kCallRecordFieldCount = 0
#define TAMARACK_FIELD(type, name, start) +1
#include "tamarack/base/call_record_list.h"
#undef TAMARACK_FIELD
    ;

inline constexpr std::array<CallRecordField, kCallRecordFieldCount> kCallRecordFields{{
#define TAMARACK_FIELD(type, name, start) {#name, &CallRecord::name},
#include "tamarack/base/call_record_list.h"
#undef TAMARACK_FIELD
}};

namespace call_record_detail {

// The checker and the tests dereference every member: no row may lack one.
consteval bool EveryRowNamesAMember() {
  for (const CallRecordField& f : kCallRecordFields) {
    if (f.name.empty()) return false;
    if (std::visit([](auto member) { return member == nullptr; }, f.member)) return false;
  }
  return true;
}
static_assert(EveryRowNamesAMember(), "a call-record field row has no name or no member");

}  // namespace call_record_detail
}  // namespace tamarack
