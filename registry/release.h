// The one place where the library gives DOM memory back. Every release first
// turns the handles of what is released into tombstones, so that no handle
// can reach freed memory.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// Releases a whole document (null: nothing) with every node, list and map in it.
void ReleaseDocument(xercesc::DOMDocument *document);

// Releases a node that is outside any tree, with its subtree. Returns false
// (and releases nothing) when the node still has a parent or owner element.
bool ReleaseDetachedNode(xercesc::DOMNode *node);

// Releases a document type that belongs to no document (made by the DOM
// implementation and never used for a document), with the handles of its
// lists and maps; any other node is left alone and false returned. For the
// close of the type's last handle: nothing else can reach such a type.
bool ReleaseUnusedDocumentType(xercesc::DOMNode *node);

// Registers a hook called before any document is released (the XPath engine
// keeps per-document state).
using DocumentReleaseHook = void (*)(const xercesc::DOMDocument *);
void SetDocumentReleaseHook(DocumentReleaseHook hook);

}  // namespace dz
