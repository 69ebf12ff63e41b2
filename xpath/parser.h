// Compiles XPath 1.0 text into an expression tree (xpath/ast.h).
#pragma once

#include <string>

#include "xpath/ast.h"

namespace dz::xpath {

// How deeply parentheses, predicates, function arguments and unary minus
// may nest; deeper expressions are refused rather than risking the stack.
inline constexpr int kMaxNesting = 200;

// The compiled form of `text`. Throws Error: DZ_XPATH_SYNTAX for text that
// is not an expression (with the offset and what was expected), an unknown
// function or a wrong number of arguments, or nesting beyond kMaxNesting;
// DZ_XPATH_ERROR for a variable reference (there are no variables).
Expression Compile(const std::u16string &text);

}  // namespace dz::xpath
