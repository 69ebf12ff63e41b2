// Named node maps and node lists: map functions take the handle of a map,
// list functions the handle of a list; the node argument of a set function
// must be a node (a session stands for its document).
//
// Ownership: a node put into a map stops being free-standing; a node taken
// out of a map becomes free-standing under the session owning its document;
// a node a set function replaces keeps its handle and stays with its
// document. An attribute that leaves its element leaves the document's ID
// index. The record is updated only after the DOM call succeeded.
#include <xercesc/dom/impl/DOMAttrMapImpl.hpp>

#include "domapi/attrmap.h"
#include "domapi/frame.h"
#include "registry/heldnodes.h"
#include "registry/ownership.h"

using namespace dz;

namespace {

constexpr DomCodes kRemoveCodes{NO_MODIFICATION_ALLOWED_ERR, NOT_FOUND_ERR};
constexpr DomCodes kSetCodes{WRONG_DOCUMENT_ERR, NO_MODIFICATION_ALLOWED_ERR, INUSE_ATTRIBUTE_ERR, NAMESPACE_ERR};

bool Holds(const DOMNamedNodeMap *map, const DOMNode *node) {
  for (XMLSize_t i = 0, n = map->getLength(); i < n; ++i)
    if (map->item(i) == node) return true;
  return false;
}

// The DOM checks what an element's attribute map takes, but lets the entity
// and notation maps of a document type take any node, even one that a tree
// or another map holds. Those maps take only an entity or a notation that
// nothing holds (one taken out of a map before); anything else is refused as
// the attribute map refuses a node that is not an attribute.
void CheckFits(const DOMNamedNodeMap *map, const DOMNode *node) {
  if (dynamic_cast<const xercesc::DOMAttrMapImpl *>(map) != nullptr) return;
  const auto type = node->getNodeType();
  const bool fits = (type == DOMNode::ENTITY_NODE || type == DOMNode::NOTATION_NODE) && HeldNodes().Find(node) != nullptr;
  if (!fits) throw DOMException(HIERARCHY_REQUEST_ERR);
}

// map, node -> the node it replaced. Putting a node into the map that holds it
// already changes nothing (the DOM would mark the node as belonging to no
// owner while it stays in the map); an element's attribute map that is
// read-only, as its attributes then are, still refuses it.
// An attribute put into an element's map goes through PutAttribute (`byKey`:
// by namespace and local name), which keeps the map sound.
// `clear`: whether the output starts at 0.
template <class Set>
int32_t SetItem(int32_t code, int32_t nodeCode, uint64_t m, uint64_t n, uint64_t *out, bool clear, bool byKey,
                Set set) {
  if (out == nullptr) return DZ_E_FAILURE;
  if (clear) *out = 0;
  DOMNamedNodeMap *map = Resolve<DOMNamedNodeMap>(m);
  DOMNode *node = Resolve<DOMNode>(n);
  if (map == nullptr) return code;
  if (node == nullptr) return nodeCode;
  MarkChanged(node);  // a node of another document is refused unchanged
  return Guard(kSetCodes, [&] {
    if (Holds(map, node)) {
      if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE) RefuseReadOnly(node);
      return 0;
    }
    CheckFits(map, node);
    DOMElement *element = OwnerOfAttributeMap(map);
    auto *attr = element != nullptr ? NodeAs<xercesc::DOMAttr>(node) : nullptr;
    if (DOMNode *replaced = attr != nullptr ? PutAttribute(element, attr, byKey) : set(map, node)) {
      LeaveIdIndex(replaced);
      *out = HandOut(replaced);
    }
    PutIntoTree(node);
    return 0;
  });
}

// map, strings -> the node taken out, now free-standing (output cleared first).
template <class Remove>
int32_t RemoveItem(int32_t code, uint64_t m, uint64_t *out, Remove remove) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  DOMNamedNodeMap *map = Resolve<DOMNamedNodeMap>(m);
  if (map == nullptr) return code;
  return Guard(kRemoveCodes, [&] {
    DOMNode *removed = remove(map);
    MarkChanged(removed);  // out of the map, not yet released
    *out = HandOut(removed);
    HoldTakenOut(removed);
    return 0;
  });
}

}  // namespace

// ---- Named node maps ----------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetNamedNodeMapLength(uint64_t map, int32_t /*reserved*/, int32_t *length) {
  return IntResult<DOMNamedNodeMap>(DZ_E_GET_NAMED_NODE_MAP_LENGTH, map, length,
                                    [](DOMNamedNodeMap *m) { return m->getLength(); });
}
DZ_EXPORT int32_t ZEPGetNamedNodeMapItem(uint64_t map, uint32_t index, uint64_t *node) {
  return NodeResult<DOMNamedNodeMap>(DZ_E_GET_NAMED_NODE_MAP_ITEM, map, node,
                                     [&](DOMNamedNodeMap *m) { return m->item(index); });
}
DZ_EXPORT int32_t ZEPGetNamedItem(uint64_t map, HostString *name, uint64_t *node) {
  return NodeResult<DOMNamedNodeMap>(DZ_E_GET_NAMED_ITEM, map, node,
                                     [&](DOMNamedNodeMap *m) { return m->getNamedItem(InText(name)); });
}
// No node has an empty local name; Xerces would take one for the name of an
// attribute made without a namespace.
DZ_EXPORT int32_t ZEPGetNamedItemNS(uint64_t map, HostString *namespaceURI, HostString *localName, uint64_t *node) {
  return NodeResult<DOMNamedNodeMap>(DZ_E_GET_NAMED_ITEM_NS, map, node, [&](DOMNamedNodeMap *m) -> DOMNode * {
    InText u(namespaceURI), l(localName);
    return *l.get() == 0 ? nullptr : m->getNamedItemNS(u, l);
  });
}

// The snapshot of the map, one new handle each; on rejection the array is
// disposed of.
DZ_EXPORT int32_t ZEPGetArray(uint64_t map, int32_t /*reserved*/, HostArray *nodes) {
  if (nodes == nullptr) return DZ_E_FAILURE;
  DOMNamedNodeMap *m = Resolve<DOMNamedNodeMap>(map);
  if (m == nullptr) {
    DisposeHostOutput(nodes);
    return DZ_E_GET_ARRAY;
  }
  return Guard(kUnguarded, [&] { return OutNodeMap(nodes, m); });
}

DZ_EXPORT int32_t ZEPRemoveNamedItem(uint64_t map, HostString *name, uint64_t *removed) {
  return RemoveItem(DZ_E_REMOVE_NAMED_ITEM, map, removed,
                    [&](DOMNamedNodeMap *m) { return m->removeNamedItem(InText(name)); });
}
DZ_EXPORT int32_t ZEPRemoveNamedItemNS(uint64_t map, HostString *namespaceURI, HostString *localName,
                                       uint64_t *removed) {
  return RemoveItem(DZ_E_REMOVE_NAMED_ITEM_NS, map, removed, [&](DOMNamedNodeMap *m) {
    InText u(namespaceURI), l(localName);
    if (*l.get() == 0) throw DOMException(NOT_FOUND_ERR);  // see ZEPGetNamedItemNS
    return m->removeNamedItemNS(u, l);
  });
}

// The output is written only when a node was replaced: otherwise it keeps
// what the host put there, also on rejection.
DZ_EXPORT int32_t ZEPSetNamedItem(uint64_t map, uint64_t node, uint64_t *replaced) {
  return SetItem(DZ_E_SET_NAMED_ITEM, DZ_E_SET_NAMED_ITEM_NODE, map, node, replaced, false, false,
                 [](DOMNamedNodeMap *m, DOMNode *n) { return m->setNamedItem(n); });
}
DZ_EXPORT int32_t ZEPSetNamedItemNS(uint64_t map, uint64_t node, uint64_t *replaced) {
  return SetItem(DZ_E_SET_NAMED_ITEM_NS, DZ_E_SET_NAMED_ITEM_NS_NODE, map, node, replaced, true, true,
                 [](DOMNamedNodeMap *m, DOMNode *n) { return m->setNamedItemNS(n); });
}

// ---- Node lists ---------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetListLength(uint64_t list, int32_t /*reserved*/, int32_t *length) {
  return IntResult<DOMNodeList>(DZ_E_GET_LIST_LENGTH, list, length, [](DOMNodeList *l) { return l->getLength(); });
}
// An index past the end gives 0 and status 0.
DZ_EXPORT int32_t ZEPGetItem(uint64_t list, uint32_t index, uint64_t *node) {
  return NodeResult<DOMNodeList>(DZ_E_GET_NODE_LIST_ARRAY, list, node,
                                 [&](DOMNodeList *l) { return l->item(index); });
}

// The snapshot of the list, one new handle each. On rejection the array is
// left exactly as it was.
DZ_EXPORT int32_t ZEPGetNodeListArray(uint64_t list, int32_t /*reserved*/, HostArray *nodes) {
  if (nodes == nullptr) return DZ_E_FAILURE;
  DOMNodeList *l = Resolve<DOMNodeList>(list);
  if (l == nullptr) return DZ_E_GET_NODE_LIST_ARRAY;
  return Guard(kUnguarded, [&] { return OutNodeList(nodes, l); });
}
