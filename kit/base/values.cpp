// Text and number helpers.
#include "tamarack/base/values.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace tamarack {

// Reads the longest number at the start of the text and ignores the rest: "  12abc" gives 12. The
// accepted characters are collected in `number`, so strtod never sees forms such as "inf" or hex.
double NumericValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string number;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) number += text[i++];
  bool digits = false;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    number += text[i++];
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    number += text[i++];
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      number += text[i++];
      digits = true;
    }
  }
  // A lone sign or point, or text without a number, ends here as zero.
  if (!digits) return 0.0;
  // An exponent counts only when digits follow it.
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    // `j` looks ahead without committing, so "5E+" still reads as 5. The marker is stored as "e"
    // because strtod does not know the "d" form.
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) exponent += text[j++];
    bool expDigits = false;
    // The size limit stops collecting once the exponent holds eight characters, its "e" and sign
    // included.
    while (j < text.size() && text[j] >= '0' && text[j] <= '9' && exponent.size() < 8) {
      exponent += text[j++];
      expDigits = true;
    }
    if (expDigits) number += exponent;
  }
  const double value = std::strtod(number.c_str(), nullptr);
  // A value too large for a double, such as "1e999", becomes the largest finite one with its sign.
  return std::isfinite(value) ? value
                              : (value > 0 ? std::numeric_limits<double>::max()
                                           : std::numeric_limits<double>::lowest());
}

namespace {
template <typename T>
T RoundSaturating(double value) {
  if (std::isnan(value)) return 0;
  const double r = std::nearbyint(value);  // default rounding mode: half to even
  // The limits are tested before the cast, because casting a double outside T's range is
  // undefined.
  if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(r);
}
}  // namespace

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Int RoundToInt(double value) {
  return RoundSaturating<Int>(value);
}
Long RoundToLong(double value) {
  return RoundSaturating<Long>(value);
}

// Strips blanks only; tabs and line ends stay.
std::string TrimLeft(std::string_view text) {
  std::size_t b = 0;
  while (b < text.size() && text[b] == ' ') ++b;
  return std::string(text.substr(b));
}

std::string TrimRight(std::string_view text) {
  std::size_t e = text.size();
  while (e > 0 && text[e - 1] == ' ') --e;
  return std::string(text.substr(0, e));
}

std::string Trim(std::string_view text) {
  return TrimLeft(TrimRight(text));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    // Only a-z change, whatever the locale; bytes above 127 stay as they are.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return out;
}

std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  // Comparing sizes first spares the two copies when the lengths differ.
  return a.size() == b.size() && UpperAscii(a) == UpperAscii(b);
}

std::string Decimal(long long value) {
  return std::to_string(value);
}

// The result is a view into `text`, valid only as long as its characters. The size test also keeps
// the subtraction from wrapping when `n` is larger.
std::string_view Right(std::string_view text, std::size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

}  // namespace tamarack
