// XPath's number and string conversions, where the Recommendation's corner
// cases live.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "xpath/error.h"
#include "xpath/numbers.h"

namespace {

using dz::xpath::NumberToString;
using dz::xpath::RoundHalfUp;
using dz::xpath::StringToNumber;

// Every NaN case is checked with std::isnan, because NaN compares unequal to everything, itself
// included.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Negative zero prints as "0", and no value ever uses an exponent. 1e21 and 1e100 print every
// integer digit of the double actually stored. Fractions print the shortest digits that read back
// as the same double, such as 0.30000000000000004 for 0.1 + 0.2.
TEST(XPathNumbers, ToString) {
  const std::pair<double, const char *> cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {1, "1"},
      {-12, "-12"},
      {0.5, "0.5"},
      {-2.25, "-2.25"},
      {1.0 / 3, "0.3333333333333333"},
      {0.1 + 0.2, "0.30000000000000004"},
      {1e-7, "0.0000001"},
      {123456.789, "123456.789"},
      {1e21, "1000000000000000000000"},
      {1e100, "10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469985856815104"},
      {kInf, "Infinity"},
      {-kInf, "-Infinity"},
      {kNaN, "NaN"},
  };
  for (const auto &[number, text] : cases) EXPECT_EQ(dz::xpath::Utf8(NumberToString(number)), text) << number;
  // The smallest double: 5e-324, never with an exponent.
  EXPECT_EQ(dz::xpath::Utf8(NumberToString(5e-324)), "0." + std::string(323, '0') + "5");
}

// Only optional XML whitespace around an optional '-', digits and at most one '.' with at least
// one digit makes a number. A '+', an exponent, "Infinity", hex or an inner space gives NaN.
TEST(XPathNumbers, FromString) {
  const std::pair<const char16_t *, double> cases[] = {
      {u" 12 ", 12},      {u"\t-3.5\n", -3.5}, {u".5", 0.5},         {u"5.", 5},       {u"-0", -0.0},
      {u"007", 7},        {u"1e3", kNaN},      {u"+1", kNaN},        {u"", kNaN},      {u" ", kNaN},
      {u"-", kNaN},       {u".", kNaN},        {u"1 2", kNaN},       {u"Infinity", kNaN}, {u"0x10", kNaN},
      {u"\u00a012", kNaN},  // only XML whitespace is skipped
  };
  for (const auto &[text, number] : cases) {
    const double got = StringToNumber(text);
    if (std::isnan(number)) {
      EXPECT_TRUE(std::isnan(got)) << dz::xpath::Utf8(text);
    } else {
      EXPECT_EQ(got, number) << dz::xpath::Utf8(text);
      // EXPECT_EQ treats -0.0 and 0.0 as equal, so the sign bit check is what holds "-0" to
      // negative zero.
      EXPECT_EQ(std::signbit(got), std::signbit(number)) << dz::xpath::Utf8(text);
    }
  }
  // Beyond the range of doubles.
  EXPECT_EQ(StringToNumber(u"1" + std::u16string(400, u'0')), kInf);
  // Too many digits overflow to an infinity of the matching sign, and a fraction too small for any
  // double reads as 0.
  EXPECT_EQ(StringToNumber(u"-1" + std::u16string(400, u'0')), -kInf);
  EXPECT_EQ(StringToNumber(u"0." + std::u16string(400, u'0') + u"1"), 0);
}

// Halves go up, so -2.5 gives -2, and results in (-0.5, 0) keep a negative zero. In double
// arithmetic 0.49999999999999994 + 0.5 rounds to 1.0, and 2^52 + 1 + 0.5 ties to the even 2^52 +
// 2. The expected values therefore rule out computing floor(x + 0.5).
TEST(XPathNumbers, RoundHalvesTowardPositiveInfinity) {
  const std::pair<double, double> cases[] = {
      {2.5, 3}, {-2.5, -2}, {-0.5, -0.0}, {-0.2, -0.0}, {0.49999999999999994, 0}, {1.4, 1}, {-1.6, -2},
      {4503599627370497.0, 4503599627370497.0}, {kInf, kInf}, {-kInf, -kInf},
  };
  for (const auto &[in, out] : cases) {
    EXPECT_EQ(RoundHalfUp(in), out) << in;
    EXPECT_EQ(std::signbit(RoundHalfUp(in)), std::signbit(out)) << in;
  }
  EXPECT_TRUE(std::isnan(RoundHalfUp(kNaN)));
  EXPECT_TRUE(std::signbit(RoundHalfUp(-0.0)));
}

}  // namespace
