/*
 * Converts between XPath numbers and their string forms, and rounds them. NumberToString prints an
 * integral value with printf. It prints any other value by taking the shortest round-trip
 * scientific form from to_chars and moving the decimal point into place. StringToNumber checks the
 * number grammar by hand, copies the accepted ASCII characters into a narrow string and hands it
 * to from_chars.
 */
#include "xpath/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "xpath/text.h"

namespace dz::xpath {

namespace {

// Every string passed in is ASCII, so widening one unit at a time is exact.
std::u16string Widen(const std::string &s) { return std::u16string(s.begin(), s.end()); }

}  // namespace

std::u16string NumberToString(double n) {
  if (std::isnan(n)) return u"NaN";
  if (std::isinf(n)) return n > 0 ? u"Infinity" : u"-Infinity";
  // Negative zero also compares equal to 0, so it prints as 0.
  if (n == 0) return u"0";
  if (n == std::floor(n)) {
    // An integer: its exact decimal value.
    char digits[400];
    // The largest double has 309 integer digits, so 400 bytes hold any value with its sign.
    std::snprintf(digits, sizeof digits, "%.0f", n);
    return Widen(digits);
  }
  // The shortest significand that reads back as n: [-]d[.ddd]e[+-]xx.
  char buffer[40];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, n, std::chars_format::scientific);
  std::string s(buffer, written.ptr);
  const bool negative = s[0] == '-';
  if (negative) s.erase(0, 1);
  const size_t e = s.find('e');
  const int exponent = std::atoi(s.c_str() + e + 1);
  std::string digits;
  for (size_t i = 0; i < e; ++i)
    if (s[i] != '.') digits += s[i];
  // The value is 0.digits * 10^(exponent + 1).
  const int point = exponent + 1;  // digits before the decimal point
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
  } else if (static_cast<size_t>(point) >= digits.size()) {
    out = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
  }
  return Widen(negative ? "-" + out : out);
}

double StringToNumber(const char16_t *text, size_t length) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  size_t i = 0;
  while (i < length && IsSpace(text[i])) ++i;
  std::string number;
  if (i < length && text[i] == u'-') number += text[i++];
  size_t digits = 0;
  while (i < length && text[i] >= u'0' && text[i] <= u'9') number += static_cast<char>(text[i++]), ++digits;
  if (i < length && text[i] == u'.') {
    number += text[i++];
    while (i < length && text[i] >= u'0' && text[i] <= u'9') number += static_cast<char>(text[i++]), ++digits;
  }
  // Digits on either side of the point count, so ".5" and "5." are numbers, while "-" and "."
  // alone are NaN.
  if (digits == 0) return kNaN;
  while (i < length && IsSpace(text[i])) ++i;
  if (i != length) return kNaN;
  double value = kNaN;
  const auto read = std::from_chars(number.data(), number.data() + number.size(), value);
  // from_chars leaves value as NaN when the result is out of range, so the text decides it: a 1
  // followed by 400 zeros gives Infinity, while "0." followed by 400 zeros and a 1 gives 0.
  if (read.ec == std::errc::result_out_of_range) {
    // Too large in magnitude when a digit before the point is not 0; too
    // small otherwise.
    const bool negative = number[0] == '-';
    const size_t whole = number.find_first_not_of('0', negative ? 1 : 0);
    const bool large = whole != std::string::npos && number[whole] != '.';
    value = large ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  }
  return value;
}

double RoundHalfUp(double n) {
  if (std::isnan(n) || std::isinf(n)) return n;
  if (n < 0 && n >= -0.5) return -0.0;
  if (n == 0) return n;  // keeps the sign of zero
  const double down = std::floor(n);
  // Example: 2.5 has floor 2 and a difference of 0.5, giving 3; -2.5 has floor -3 and a difference
  // of 0.5, giving -2.
  return n - down >= 0.5 ? down + 1 : down;
}

}  // namespace dz::xpath
