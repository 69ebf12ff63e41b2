// Changes to documents, as the XPath engine needs to learn of them.
//
// The engine keeps, per document, the state it built from that document's
// tree (xpath/documentview.h) and reuses it while the document is unchanged.
// Every export that can change a document's tree, names or values calls
// MarkChanged with any node of that document BEFORE it changes anything, and
// the next evaluation on the document builds its state afresh. Marking before
// the change means the old state is never torn down after nodes it maps have
// been released. A change that then fails has only cost a rebuild.
//
// Whole documents that are released (loading, document creation, closing a
// session) need no call: the release hook of registry/release.h drops their
// state.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// `node`: any node of the document about to change (a document node stands
// for itself); null, or a node of no document, does nothing. Cheap when the
// engine holds nothing for the document. Never throws.
void MarkChanged(const xercesc::DOMNode *node) noexcept;

}  // namespace dz
