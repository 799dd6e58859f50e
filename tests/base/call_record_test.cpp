// The call record and its table of fields: every field starts empty or 0, and the table walks
// the record's members once each, in declared order, as the checker prints them.
#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <string_view>
#include <type_traits>
#include <variant>

#include "tamarack/base/call_record_fields.h"

namespace tamarack {
namespace {

static_assert(std::is_aggregate_v<CallRecord>);

// Where a field lives inside `r`.
std::size_t OffsetIn(const CallRecord& r, const CallRecordField& f) {
  return std::visit(
      [&](auto member) {
        return static_cast<std::size_t>(reinterpret_cast<const char*>(&(r.*member)) -
                                        reinterpret_cast<const char*>(&r));
      },
      f.member);
}

TEST(CallRecord, EveryFieldStartsEmptyOrZero) {
  const CallRecord r;
  for (const CallRecordField& f : kCallRecordFields) {
    std::visit(
        [&](auto member) {
          using T = std::remove_cvref_t<decltype(r.*member)>;
          EXPECT_EQ(r.*member, T{}) << f.name;
        },
        f.member);
  }
}

TEST(CallRecord, TableHoldsEachMemberOnceInDeclaredOrder) {
  const CallRecord r;
  std::set<std::string_view> names;
  std::size_t previous = 0;
  for (std::size_t i = 0; i < kCallRecordFields.size(); ++i) {
    const CallRecordField& f = kCallRecordFields[i];
    EXPECT_TRUE(names.insert(f.name).second) << f.name << " twice";
    const std::size_t at = OffsetIn(r, f);
    if (i > 0) {
      EXPECT_GT(at, previous) << f.name << " out of declared order";
    }
    previous = at;
  }
  EXPECT_EQ(names.size(), kCallRecordFieldCount);
}

TEST(CallRecord, DesignatedInitialisersAndCopiesKeepEveryField) {
  const CallRecord r{.userName = "JOE CALLER", .dropFileType = 3, .minutesLeft = 45};
  const CallRecord copy = r;
  EXPECT_EQ(copy.userName, "JOE CALLER");
  EXPECT_EQ(copy.dropFileType, 3);
  EXPECT_EQ(copy.minutesLeft, 45);
  EXPECT_EQ(copy.userAlias, "");
  EXPECT_EQ(copy.cursorCol, 0);
}

}  // namespace
}  // namespace tamarack
