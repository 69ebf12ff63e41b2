// Characters of XPath text (UTF-16).
#pragma once

namespace dz::xpath {

// XML white space, as the lexer, number conversion and the string functions
// read it.
inline bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// The two halves of a surrogate pair.
inline bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace dz::xpath
