// A whole query: an expression evaluated from a context node to the nodes it
// selects, in document order.
#pragma once

#include <vector>

#include <xercesc/dom/DOMNode.hpp>

#include "xpath/nodes.h"

namespace dz::xpath {

// Evaluates `expression` from `context` in `document` (a document node).
// `context` null means the document's element. A context that its
// document's tree does not reach (free-standing, inside a fragment, an
// unused document type), or that the data model has no place for (an entity
// reference, a document type), fails with DZ_XPATH_ERROR before anything is
// compiled. In a document without an element the expression is compiled and
// its prefixes resolved, so that errors in it are still reported, but
// nothing is selected. Throws Error (and std::bad_alloc).
//
// Reads the tree and keeps nothing of it: queries on different documents may
// run on different threads at once.
std::vector<Node> Select(const xercesc::DOMNode *document, const xercesc::DOMNode *context, const XMLCh *expression);

}  // namespace dz::xpath
