/*
 * Keeps an element's Xerces attribute map consistent by checking for clashes before each change
 * and restoring its order afterwards. AttributeByName and AttributeByKey scan the map item by
 * item, so they still give correct answers while the map is out of order. PutAttribute,
 * PrepareAttributeByKey and SetPrefix use those scans to refuse a name or key clash before
 * touching anything. They then make the change through Xerces and end with Resort, which puts back
 * the by-name order that Xerces' own look-up relies on. MapParts is only a way to reach the map's
 * protected vector and owner.
 */
#include "domapi/attrmap.h"

#include <algorithm>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>
#include <xercesc/dom/impl/DOMNodeVector.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

#include "domapi/frame.h"
#include "domapi/qnames.h"

namespace dz {

using xercesc::DOMAttr;
using xercesc::DOMAttrMapImpl;
using xercesc::DOMElement;
using xercesc::DOMException;
using xercesc::DOMNode;
using xercesc::XMLString;

namespace {

// The map's own vector and owner, which Xerces keeps to its subclasses.
struct MapParts : DOMAttrMapImpl {
  // The pointer-to-member is named through the derived class, which reads the protected field of a
  // plain DOMAttrMapImpl without ever treating the object as a MapParts.
  static xercesc::DOMNodeVector *Nodes(const DOMAttrMapImpl *map) { return map->*(&MapParts::fNodes); }
  static DOMNode *Owner(const DOMAttrMapImpl *map) { return map->*(&MapParts::fOwnerNode); }
};

const DOMAttrMapImpl *MapOf(const DOMElement *element) {
  return static_cast<const DOMAttrMapImpl *>(element->getAttributes());
}

// "" and none are one namespace.
bool SameUri(const XMLCh *a, const XMLCh *b) { return XMLString::equals(a, b); }

const XMLCh *KeyLocal(const DOMNode *attr) {
  const XMLCh *local = attr->getLocalName();
  // An attribute made by name only has a null local name, so its whole node name acts as its local
  // name: createAttribute("a:b") is keyed as (no namespace, "a:b").
  return local != nullptr ? local : attr->getNodeName();
}

[[noreturn]] void Throw(DOMException::ExceptionCode code) { throw DOMException(code); }

// Puts the element's attributes back in the order of their names, which
// Xerces' look-up by name relies on. Equal names keep their order.
void Resort(const DOMElement *element) {
  const DOMAttrMapImpl *map = MapOf(element);
  xercesc::DOMNodeVector *nodes = map != nullptr ? MapParts::Nodes(map) : nullptr;
  if (nodes == nullptr) return;
  std::vector<DOMNode *> items;
  for (XMLSize_t i = 0, n = nodes->size(); i < n; ++i) items.push_back(nodes->elementAt(i));
  const auto byName = [](const DOMNode *a, const DOMNode *b) {
    return XMLString::compareString(a->getNodeName(), b->getNodeName()) < 0;
  };
  // Checking first leaves the vector untouched in the usual case where the order still holds.
  if (std::is_sorted(items.begin(), items.end(), byName)) return;
  // The sort is stable so that equal names keep their order, and setElementAt writes the items
  // back in place without changing the size.
  std::stable_sort(items.begin(), items.end(), byName);
  for (XMLSize_t i = 0; i < items.size(); ++i) nodes->setElementAt(items[i], i);
}

}  // namespace

DOMAttr *AttributeByName(const DOMElement *element, const XMLCh *qname) {
  const DOMAttrMapImpl *map = MapOf(element);
  if (map == nullptr || qname == nullptr) return nullptr;
  // A linear scan is used instead of getNamedItem, because the map may be out of order here.
  for (XMLSize_t i = 0, n = map->getLength(); i < n; ++i) {
    DOMNode *attr = map->item(i);
    if (XMLString::equals(attr->getNodeName(), qname)) return static_cast<DOMAttr *>(attr);
  }
  return nullptr;
}

DOMAttr *AttributeByKey(const DOMElement *element, const XMLCh *uri, const XMLCh *local) {
  const DOMAttrMapImpl *map = MapOf(element);
  if (map == nullptr || local == nullptr || *local == 0) return nullptr;
  for (XMLSize_t i = 0, n = map->getLength(); i < n; ++i) {
    DOMNode *attr = map->item(i);
    if (SameUri(attr->getNamespaceURI(), uri) && XMLString::equals(KeyLocal(attr), local))
      return static_cast<DOMAttr *>(attr);
  }
  return nullptr;
}

DOMElement *OwnerOfAttributeMap(const xercesc::DOMNamedNodeMap *map) {
  const auto *attributes = dynamic_cast<const DOMAttrMapImpl *>(map);
  if (attributes == nullptr) return nullptr;
  DOMNode *owner = MapParts::Owner(attributes);
  if (owner == nullptr || owner->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
  auto *element = static_cast<DOMElement *>(owner);
  // The owner is returned only when its current attribute map is this very map.
  return element->getAttributes() == map ? element : nullptr;
}

DOMAttr *PutAttribute(DOMElement *element, DOMAttr *attr, bool byKey) {
  RefuseReadOnly(element);
  if (attr->getOwnerDocument() != element->getOwnerDocument()) Throw(DOMException::WRONG_DOCUMENT_ERR);
  if (attr->getOwnerElement() != nullptr) Throw(DOMException::INUSE_ATTRIBUTE_ERR);
  // An attribute made by name only has the same attribute for its name and
  // its key, and Xerces' namespace-aware setting would mistake it.
  if (attr->getLocalName() == nullptr) byKey = false;
  DOMAttr *byName = AttributeByName(element, attr->getNodeName());
  DOMAttr *sameKey = AttributeByKey(element, attr->getNamespaceURI(), KeyLocal(attr));
  DOMAttr *replaced = byKey ? sameKey : byName;
  // For example, with byKey true, take an attribute p:x in namespace u while the element already
  // has "p:x" in another namespace: byName is that attribute, replaced is null, so the clash is
  // refused.
  if ((byName != nullptr && byName != replaced) || (sameKey != nullptr && sameKey != replaced))
    Throw(DOMException::NAMESPACE_ERR);
  DOMAttr *previous = byKey ? element->setAttributeNodeNS(attr) : element->setAttributeNode(attr);
  // Resort only costs a sortedness check when Xerces left the order intact.
  Resort(element);
  return previous;
}

DOMAttr *PrepareAttributeByKey(DOMElement *element, const XMLCh *uri, const XMLCh *qname) {
  RefuseReadOnly(element);
  CheckNewName(element->getOwnerDocument(), uri, qname, true);
  DOMAttr *existing = AttributeByKey(element, uri, LocalPart(qname));
  DOMAttr *byName = AttributeByName(element, qname);
  if (byName != nullptr && byName != existing) Throw(DOMException::NAMESPACE_ERR);
  // When both the key and the name already match, nothing needs renaming; the caller only sets the
  // value.
  if (existing == nullptr || XMLString::equals(existing->getNodeName(), qname)) return existing;
  // Only a new prefix is left to give: the key (and so the local name) is
  // the same.
  const XMLCh *local = LocalPart(qname);
  // LocalPart gave qname itself, so the name has no prefix and the existing one is removed.
  if (local == qname) {
    existing->setPrefix(nullptr);
  } else {
    // For "p:x", local points at "x" and local - 1 at the colon, so the copied prefix is "p".
    std::vector<XMLCh> prefix(qname, local - 1);
    prefix.push_back(0);
    existing->setPrefix(prefix.data());
  }
  Resort(element);
  return existing;
}

void SetPrefix(DOMNode *node, const XMLCh *prefix) {
  CheckNewPrefix(node, prefix);
  auto *attr = node->getNodeType() == DOMNode::ATTRIBUTE_NODE ? static_cast<DOMAttr *>(node) : nullptr;
  DOMElement *element = attr != nullptr ? attr->getOwnerElement() : nullptr;
  // Only a namespace-made attribute on an element can clash; a name-only attribute has a null
  // local name.
  if (element != nullptr && attr->getLocalName() != nullptr) {
    std::vector<XMLCh> name;
    // The prospective name is built here: prefix "p" with local "x" gives "p:x", while a null or
    // empty prefix gives just "x".
    if (prefix != nullptr && *prefix != 0) {
      name.assign(prefix, prefix + XMLString::stringLen(prefix));
      name.push_back(xercesc::chColon);
    }
    const XMLCh *local = attr->getLocalName();
    name.insert(name.end(), local, local + XMLString::stringLen(local));
    name.push_back(0);
    DOMAttr *other = AttributeByName(element, name.data());
    if (other != nullptr && other != attr) Throw(DOMException::NAMESPACE_ERR);
  }
  node->setPrefix(prefix);
  // A new prefix changes the node name, so the element's map must be put back in order.
  if (element != nullptr) Resort(element);
}

}  // namespace dz
