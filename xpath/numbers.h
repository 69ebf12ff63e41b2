// Conversions between XPath numbers (IEEE 754 doubles) and strings.
#pragma once

#include <cstddef>
#include <string>

namespace dz::xpath {

// string(n): NaN, Infinity, -Infinity; an integer as its exact decimal
// value, without a decimal point (negative zero as 0); otherwise plain
// decimal notation, never an exponent, with as few digits as tell the
// number apart from every other double.
std::u16string NumberToString(double n);

// number(s): optional whitespace, an optional minus, digits with an
// optional decimal point (or a point and digits), optional whitespace;
// anything else is NaN.
double StringToNumber(const char16_t *text, size_t length);
inline double StringToNumber(const std::u16string &s) { return StringToNumber(s.data(), s.size()); }

// round() as XPath defines it: halves go toward positive infinity, and
// numbers from -0.5 to -0 round to negative zero.
double RoundHalfUp(double n);

}  // namespace dz::xpath
