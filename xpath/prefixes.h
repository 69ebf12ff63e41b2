// Namespace prefixes of an expression, resolved from the namespace
// declarations in the context's document: a prefix names the URI of the
// first declaration of it in document order (so a prefix declared twice
// with different URIs resolves to the first), and `xml` is always bound to
// the XML namespace. The default declaration (xmlns="...") is found under
// the prefix `xmlns`. The walk stops once every prefix is found.
#pragma once

#include <string>
#include <vector>

#include "xpath/nodes.h"

namespace dz::xpath {

// The URIs of `prefixes`, in order. Throws Error (DZ_XPATH_SYNTAX) naming
// the first prefix the document does not declare.
std::vector<std::u16string> ResolvePrefixes(const std::vector<std::u16string> &prefixes, Node document);

}  // namespace dz::xpath
