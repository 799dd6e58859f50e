// The numeric value of a text and its rounding into the record's fields.
#include "tamarack/base/values.h"

#include <gtest/gtest.h>

namespace {

// Reading stops at the first character that can't continue the number, and text with no number at
// its start gives 0. Leading blanks are skipped but a tab is not, so "\t5" is 0. An exponent may
// use e, E or d, and one without digits is dropped: "2e" is 2.
TEST(Values, NumericValue) {
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"45", 45},     {"  45 minutes", 45}, {"letters", 0}, {"", 0},       {"-12", -12},
      {"+7", 7},      {"3.75", 3.75},       {".5", 0.5},    {"1e3", 1000}, {"1E+2x", 100},
      {"2e", 2},      {"12abc", 12},        {"- 5", 0},     {"0012", 12},  {"\t5", 0},
      {"1.5.3", 1.5}, {"7-8", 7},           {"1d2", 100},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(tamarack::NumericValue(c.text), c.value) << c.text;
}

// Ties go to the even neighbour, and results outside the 16-bit or 32-bit range stop at its limit
// instead of wrapping. So "32768" gives 32767 as an Int but stays 32768 as a Long.
TEST(Values, RoundsHalfToEvenAndSaturates) {
  const struct {
    const char* text;
    int asInt;
    long asLong;
  } cases[] = {
      {"2.5", 2, 2},
      {"3.5", 4, 4},
      {"-2.5", -2, -2},
      {"0.5", 0, 0},
      {"32767", 32767, 32767},
      {"32768", 32767, 32768},
      {"-40000", -32768, -40000},
      {"1e12", 32767, 2147483647},
      {"-1e300", -32768, -2147483648L},
      {"1e999", 32767, 2147483647},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tamarack::IntValue(c.text), c.asInt) << c.text;
    EXPECT_EQ(tamarack::LongValue(c.text), c.asLong) << c.text;
  }
}

TEST(Values, TextHelpers) {
  EXPECT_EQ(tamarack::Trim("  a b  "), "a b");
  EXPECT_EQ(tamarack::Trim("\ta\t"), "\ta\t");  // blanks only
  // Bytes above 127 pass through unchanged.
  EXPECT_EQ(tamarack::UpperAscii("abz\x84\xe1"), "ABZ\x84\xe1");
  EXPECT_TRUE(tamarack::EqualsIgnoringAsciiCase("Jane Doe", "JANE doe"));
  EXPECT_FALSE(tamarack::EqualsIgnoringAsciiCase("Jane", "Jane "));
  EXPECT_EQ(tamarack::Right("DOOR.SYS", 3), "SYS");
  EXPECT_EQ(tamarack::Right("SYS", 8), "SYS");
}

}  // namespace
