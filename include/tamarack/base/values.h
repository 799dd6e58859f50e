// Text and number helpers shared by every part of the kit: the numeric value of a text,
// rounding into 16- and 32-bit fields, trimming and case folding of a-z.
#pragma once

#include <string>
#include <string_view>

#include "tamarack/base/call_record.h"

namespace tamarack {

// The number at the start of a text: leading blanks skipped, an optional sign, digits, an
// optional decimal point with digits and an optional exponent, stopping at the first character
// that cannot continue it; 0 when the text does not start with a number.
double NumericValue(std::string_view text);

// Rounded to the nearest whole number, a half to the even neighbour, saturating at the field's
// limits.
Int RoundToInt(double value);
Long RoundToLong(double value);

inline Int IntValue(std::string_view text) {
  return RoundToInt(NumericValue(text));
}
inline Long LongValue(std::string_view text) {
  return RoundToLong(NumericValue(text));
}

// Blanks (spaces) removed at both ends, at the start, or at the end.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
std::string TrimRight(std::string_view text);

// Letters a-z (only those) turned to upper or lower case.
std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// Decimal digits with a leading "-" when negative, no blanks.
std::string Decimal(long long value);

// The last `n` characters (the whole text when shorter).
std::string_view Right(std::string_view text, std::size_t n);

}  // namespace tamarack
