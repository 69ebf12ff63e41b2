// Changes to documents, as what the library keeps per document needs to
// learn of them.
//
// The library keeps, per document, measures of its tree (below) taken by a
// walk or by the parser, and reuses them while the document is unchanged.
// Every export that can change a document's tree, names or values calls
// MarkChanged with any node of that document BEFORE it changes anything, and
// the next use measures afresh. A change that then fails has only cost a
// new walk.
//
// Whole documents that are released (loading, document creation, closing a
// session) need no call: the release hook of registry/ownership.h drops what
// is kept for them.
#pragma once

#include <cstddef>
#include <functional>

#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// `node`: any node of the document about to change (a document node stands
// for itself); null, or a node of no document, does nothing. Cheap when the
// library keeps nothing for the document. Never throws.
void MarkChanged(const xercesc::DOMNode *node) noexcept;

// A measure of a whole document's tree that takes a walk of it, taken once
// and kept until the document changes or is released.
enum class Measure { Depth, ElementNesting };

// The kept value of `which` for `document` (a document node), or, when none
// is kept, measure()'s value, kept from now on. Only for work that reads the
// tree: a measure taken by an export that then changes the document would be
// kept past the change.
size_t KeptMeasure(const xercesc::DOMNode *document, Measure which, const std::function<size_t()> &measure);

// Keeps `value` as the measure `which` of `document`, known without a walk
// (the parser that built the document took it). Never throws: a measure that
// cannot be kept is taken again when needed.
void KeepMeasure(const xercesc::DOMNode *document, Measure which, size_t value) noexcept;

}  // namespace dz
