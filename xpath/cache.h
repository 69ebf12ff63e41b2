// Compiled expressions, kept by their text so that a host repeating a query
// compiles it once. Bounded (the least recently used goes first) and shared
// by every thread; a compiled expression is never changed once made.
#pragma once

#include <memory>
#include <string>

#include "xpath/ast.h"

namespace dz::xpath {

// The compiled form of `text`, from the cache or compiled now (and kept).
// Throws what Compile throws; failures are not kept.
std::shared_ptr<const Expression> CompiledExpression(const std::u16string &text);

}  // namespace dz::xpath
