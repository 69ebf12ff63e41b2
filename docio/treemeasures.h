// Measures of a tree that take a walk of it: how deep it goes, and how deeply
// its elements nest. Both walk without recursion and stop at a limit.
#pragma once

#include <cstddef>

#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// The number of levels below `root` (0 for a leaf), counting only as far as
// `limit`: the result is min(depth, limit). Children only; an element's
// attributes add no level.
size_t SubtreeDepth(const xercesc::DOMNode *root, size_t limit);

// The number of elements nested in one another in the subtree of `root`
// (root included), counting only as far as `limit`. Entity references are
// written as references, so what they contain does not count.
size_t ElementNesting(const xercesc::DOMNode *root, size_t limit);

}  // namespace dz
