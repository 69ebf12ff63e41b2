// Putting nodes into a document node, checked whole before anything moves.
//
// Xerces checks the one element and the one document type a document may
// hold per node, as it moves them: a fragment of [comment, element] put into
// a document that has an element moves the comment, then fails. It takes the
// document's own element, moved within the document, for a second one, and
// it lets whitespace text in, which a later edit can make into text after
// the document element.
#pragma once

#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// Prepares putting `child` (a node, or a fragment's children) into `parent`
// before `reference` (null: at the end), or in place of `old` (replacing;
// `reference` is then null). For a document parent it refuses, before
// anything changes: a text or CDATA child, and a second element or document
// type counting what the call leaves and brings (HIERARCHY_REQUEST_ERR); a
// reference or old child that is not the document's (NOT_FOUND_ERR). It then
// takes out the document's own element or document type when the call moves
// it within the document, so that Xerces puts it back in its new place. For
// any other parent it does nothing: Xerces checks every child of a fragment
// before it moves any.
void PrepareInsertion(xercesc::DOMNode *parent, xercesc::DOMNode *child, const xercesc::DOMNode *reference,
                      const xercesc::DOMNode *old);

}  // namespace dz
