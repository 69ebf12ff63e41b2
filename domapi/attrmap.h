// An element's attribute map kept sound around Xerces.
//
// Xerces keeps an element's attributes sorted by qualified name and finds
// them by name by halving; a change of name (a new prefix) leaves the order
// behind, and the namespace-aware calls can add an attribute whose name, or
// whose namespace and local name, another attribute already has. Every
// change of the attributes goes through here: the clashes are refused before
// anything changes, and the order is restored after a change of name.
//
// An attribute's namespace key is its namespace URI ("" and none alike) and
// local name; an attribute made without a namespace (by name only) has none
// and its whole name as its local name, which is how Xerces finds it by
// namespace. No two attributes of an element share a name or a key.
#pragma once

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

namespace dz {

// The attribute of `element` of that qualified name, or of that namespace
// key (an empty local name finds nothing); null when there is none.
xercesc::DOMAttr *AttributeByName(const xercesc::DOMElement *element, const XMLCh *qname);
xercesc::DOMAttr *AttributeByKey(const xercesc::DOMElement *element, const XMLCh *uri, const XMLCh *local);

// The element whose attribute map `map` is; null for any other map.
xercesc::DOMElement *OwnerOfAttributeMap(const xercesc::DOMNamedNodeMap *map);

// Puts a free attribute of the element's document on the element, as
// setAttributeNode (byKey false: it replaces the attribute of its name) or
// setAttributeNodeNS (byKey true: the attribute of its namespace key; an
// attribute made by name only goes by name) do, and returns the attribute it
// replaced. Refuses, with the DOM's code and before anything changes: a
// read-only element (NO_MODIFICATION_ALLOWED_ERR), an attribute of another
// document (WRONG_DOCUMENT_ERR), an attribute of another element
// (INUSE_ATTRIBUTE_ERR), and one that would share its name or its key with
// an attribute it does not replace (NAMESPACE_ERR).
xercesc::DOMAttr *PutAttribute(xercesc::DOMElement *element, xercesc::DOMAttr *attr, bool byKey);

// Sets the attribute of `uri` and `qname` on the element: an attribute of that
// key takes the name's prefix and the value, else a new attribute is added.
// The name is checked as for a new attribute (CheckNewName); a name another
// attribute already has is refused with NAMESPACE_ERR. `forget` is called
// with the existing attribute just before its value is replaced.
template <class Forget>
void SetAttributeByKey(xercesc::DOMElement *element, const XMLCh *uri, const XMLCh *qname, const XMLCh *value,
                       Forget forget);

// Gives an attribute, or any other node, a new prefix; an attribute of an
// element is refused (NAMESPACE_ERR) when its new name is another
// attribute's, and its element's map is put back in order.
void SetPrefix(xercesc::DOMNode *node, const XMLCh *prefix);

// ---- implementation ----------------------------------------------------------

// The part of SetAttributeByKey before the value: returns the existing
// attribute, renamed, or null when a new one is to be added.
xercesc::DOMAttr *PrepareAttributeByKey(xercesc::DOMElement *element, const XMLCh *uri, const XMLCh *qname);

template <class Forget>
void SetAttributeByKey(xercesc::DOMElement *element, const XMLCh *uri, const XMLCh *qname, const XMLCh *value,
                       Forget forget) {
  if (xercesc::DOMAttr *existing = PrepareAttributeByKey(element, uri, qname)) {
    forget(existing);
    existing->setValue(value);
  } else {
    element->setAttributeNS(uri, qname, value);
  }
}

}  // namespace dz
