// Ownership: who keeps each node the host holds a handle to, and the steps
// that move a node from one keeper to another. Every export that attaches,
// detaches or releases a node, or opens or closes a session, makes one call
// here; nothing else changes the record of held nodes or gives back the
// memory of a node a handle may name.
//
// The states of a node
//   in a tree   It has a parent, is an element's attribute, or is a session's
//               document. Its document keeps it; closing a handle of it only
//               drops a reference.
//   held        It is outside any tree, made by the library (a factory, a
//               clone, an import) or taken out of a tree by it (a replaced
//               child or attribute, a node removed from a map), and recorded
//               in the held-nodes record under the session owning its
//               document. Closing a handle of it releases it with its
//               subtree; its session's close releases it with the document.
//   loose type  A document type made by the implementation, of no document
//               yet. Released when its last handle is closed; once a document
//               is made with it, it is in that document's tree.
//   released    Its memory is given back. Every handle that named it, or
//               anything inside it (attributes, children, their lists and
//               maps), is a tombstone: it resolves to nothing and may only
//               be closed.
//
// The rules every step keeps
//   1. Handles are buried (made tombstones) before the memory they name is
//      given back, so no handle can ever reach freed memory.
//   2. The record changes only after the DOM call that moves the node
//      succeeded: a call that fails leaves every node in its state.
//   3. A handle rebound to a new node is rebound before the old node's
//      subtree is buried, so it survives the burial.
//   4. A node with a parent or an owner element is never released here: the
//      DOM would leave its parent pointing at freed memory.
//   5. Each step takes the registry's and the record's mutexes one at a time
//      for its own duration, never one inside the other, and never calls back
//      into the host.
#pragma once

#include <cstdint>
#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include "registry/session.h"

namespace dz {

using xercesc::DOMDocument;
using xercesc::DOMNode;

// ---- Sessions ---------------------------------------------------------------

// A new session with an empty document, handed out (one reference); 0 when
// it could not be built or recorded, with nothing left behind.
uint64_t OpenSession();

// Hands out `session` holding `document`, a new document made with the
// document type `type` (null: none) of handle `typeHandle`; the type's handle
// now goes with the document. Throws, leaving nothing behind (the document
// and the type released, the type's handle a tombstone), when the host
// cannot take one more handle.
uint64_t OpenSession(std::unique_ptr<Session> session, DOMDocument *document, const DOMNode *type,
                     uint64_t typeHandle);

// Makes `document` the session's document. The old document is released with
// every node the session held; their handles become tombstones.
void ReplaceDocument(Session &session, DOMDocument *document);

// Destroys the session at the first close that finds it holding its document
// (every other copy of the handle is then a tombstone); otherwise drops one
// reference.
void CloseSession(uint64_t handle);

// ---- Closing handles ----------------------------------------------------------

// Drops one reference of a node handle (a session handle: as the close of its
// last reference). A held node is released with its subtree; a loose
// document type when its last reference goes.
void CloseNode(uint64_t handle);

// Drops one reference of a list, map or implementation handle: they belong to
// their nodes, or to the process. The last reference of a session handle
// takes the session with it.
void CloseReference(uint64_t handle);

// ---- Nodes ----------------------------------------------------------------

// Hands out a node made for the session's document (null: 0): it is held for
// the session. When the handle cannot be made the node is released again and
// the exception passed on.
uint64_t HandOutNew(Session &session, DOMNode *node);

// `node` went into a tree: it is no longer held. `wasLooseType`: it was a
// loose document type, whose handles now go with its new document.
void PutIntoTree(const DOMNode *node, bool wasLooseType = false);

// An attribute taken out of its element leaves its document's ID index (the
// DOM's map operations leave it indexed, and the index would go on naming it
// after it is released). Nothing for any other node.
void LeaveIdIndex(DOMNode *node);

// `node` was taken out of its tree and the host gets it: it leaves its
// document's ID index (an attribute) and is held for the session owning its
// document. Nothing for a node that still has a parent.
void HoldTakenOut(DOMNode *node);

// The handles of what the DOM is about to release: the subtree of `node`; the
// children of an attribute (what setting its value replaces), nothing for any
// other node.
void Bury(const DOMNode *node);
void BuryValue(const DOMNode *node);

// Consumes one reference of the handle of `node`, just taken out of its tree;
// with the last one the node is released with its subtree.
void DropRemoved(DOMNode *node);

// Releases a node outside any tree that the host holds no claim on (an
// attribute removed by its node, a copy that could not be placed).
void ReleaseUnheld(DOMNode *node);

// `fresh` took the place of `old` in the tree: the handle `handle` now names
// `fresh`, and `old` is released with its subtree.
void ReplaceBehindHandle(uint64_t handle, DOMNode *fresh, DOMNode *old);

// Releases a whole document (null: nothing) with every node, list and map in it.
void ReleaseDocument(DOMDocument *document);

// Registers a hook called before any document is released, for what is kept
// per document elsewhere.
using DocumentReleaseHook = void (*)(const DOMDocument *);
void SetDocumentReleaseHook(DocumentReleaseHook hook);

}  // namespace dz
