// Namespace rules for the names of elements and attributes that Xerces lets
// through although the result could not be written as namespace-well-formed
// XML: the reserved "xml" and "xmlns" prefixes and namespaces. Each check
// throws the DOM's NAMESPACE_ERR before anything is made or changed; names
// that Xerces itself refuses are left for Xerces to refuse.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>

namespace dz {

// For a new element or attribute of namespace `uri` ("" or null: none) and
// qualified name `qname`. A name that is not an XML name is refused first,
// with INVALID_CHARACTER_ERR, as Xerces would.
//   - the namespace "http://www.w3.org/XML/1998/namespace" goes with the
//     prefix "xml" and no other, and the prefix "xml" with that namespace;
//   - an attribute is in "http://www.w3.org/2000/xmlns/" exactly when it is
//     named "xmlns" or has the prefix "xmlns";
//   - no element is in that namespace, has the prefix "xmlns" or is named
//     "xmlns".
void CheckNewName(xercesc::DOMDocument *document, const XMLCh *uri, const XMLCh *qname, bool attribute);

// For giving an existing element or attribute the prefix `prefix` ("" or
// null: none), by the same rules. Other node types are left to Xerces.
void CheckNewPrefix(const xercesc::DOMNode *node, const XMLCh *prefix);

// The local part of a qualified name (after its colon; the whole name when
// it has none).
const XMLCh *LocalPart(const XMLCh *qname);

}  // namespace dz
