// Number formatting for Xalan-C: the one file of libdazirazi_xalanfix.so.
//
// Xalan turns a number into text with NumberToDOMString(double): when it
// compiles a number literal of an expression, and whenever an evaluation
// takes a number as a string (string(), concat(), comparisons with strings).
// Xalan's own version prints into a fixed buffer of 101 bytes, which every
// value of 1e90 and more overruns, ending the process: an expression with a
// long number literal was enough.
//
// This library defines the function with the same output and a buffer large
// enough for any double. Xalan makes every one of its own calls to it through
// its procedure linkage table, and every program or library that runs Xalan
// here (the XPath oracle of the tests, tests/oracle/xalanoracle.h) names this
// library before Xalan among the libraries it needs, so the dynamic linker
// binds those calls here. The definition lives in a library of its own because
// Xalan can never be unloaded: a binding from Xalan into a library that is
// unloaded would keep that library in memory.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <xalanc/PlatformSupport/DOMStringHelper.hpp>

namespace XALAN_CPP_NAMESPACE {

namespace {

void AppendAscii(XalanDOMString &result, const char *text, size_t length) {
  XalanDOMChar wide[400];
  for (size_t i = 0; i < length; ++i) wide[i] = static_cast<XalanDOMChar>(static_cast<unsigned char>(text[i]));
  result.append(wide, static_cast<XalanDOMString::size_type>(length));
}

}  // namespace

// Same text as Xalan's: NaN, Infinity, -Infinity, 0, an integer without a
// fraction, otherwise the shortest of "%.10f" to "%.35f" that reads back as
// the same value, without trailing zeros and with '.' as the separator.
__attribute__((visibility("default"))) XalanDOMString &NumberToDOMString(double value, XalanDOMString &result) {
  if (std::isnan(value)) {
    AppendAscii(result, "NaN", 3);
  } else if (std::isinf(value)) {
    if (value > 0)
      AppendAscii(result, "Infinity", 8);
    else
      AppendAscii(result, "-Infinity", 9);
  } else if (value == 0) {
    AppendAscii(result, "0", 1);
  } else if (std::fabs(value) < 9.2233720368547758e18 && static_cast<double>(static_cast<int64_t>(value)) == value) {
    char digits[32];
    const int length = std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(value));
    AppendAscii(result, digits, static_cast<size_t>(length));
  } else {
    // Sign, 309 integer digits, separator, 35 decimals and the NUL fit.
    char buffer[400];
    int written = 0;
    for (int decimals = 10; decimals <= 35; ++decimals) {
      written = std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
      if (std::atof(buffer) == value) break;
    }
    if (written <= 0 || written >= static_cast<int>(sizeof buffer)) {
      AppendAscii(result, "NaN", 3);  // cannot happen for a finite double
      return result;
    }
    // Drop trailing zeros of the fraction, and the separator when nothing of
    // the fraction is left; a locale may print another separator than '.'.
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    int last = written - 1;
    while (last > 0 && buffer[last] == '0') --last;
    const int end = digit(buffer[last]) ? last + 1 : last;
    for (int i = last; i > 0; --i) {
      if (!digit(buffer[i])) {
        buffer[i] = '.';
        break;
      }
    }
    AppendAscii(result, buffer, static_cast<size_t>(end));
  }
  return result;
}

}  // namespace XALAN_CPP_NAMESPACE
