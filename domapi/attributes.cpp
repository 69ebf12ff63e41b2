// Element attributes: the first handle must be an element (a session never
// is); attribute-node arguments must be attributes.
//
// Ownership: an attribute put onto an element stops being free-standing; an
// attribute that ZEPSetAttributeNode(NS) pushes out leaves the document's ID
// index and becomes free-standing under the session owning the element's
// document; ZEPRemoveAttributeNode releases the attribute at once. The DOM
// itself releases the attribute that removeAttribute(NS) takes away and the
// text children that setAttribute(NS) replaces, so their handles become
// tombstones just before the call, once a read-only element has been
// refused. The record is updated only after the DOM call succeeded.
#include <xercesc/dom/DOMAttr.hpp>

#include "domapi/attrmap.h"
#include "domapi/frame.h"
#include "registry/ownership.h"

using namespace dz;
using xercesc::DOMAttr;

namespace {

constexpr DomCodes kSetCodes{INVALID_CHARACTER_ERR, NO_MODIFICATION_ALLOWED_ERR};
constexpr DomCodes kSetNSCodes{INVALID_CHARACTER_ERR, NO_MODIFICATION_ALLOWED_ERR, NAMESPACE_ERR};
constexpr DomCodes kSetNodeCodes{WRONG_DOCUMENT_ERR, NO_MODIFICATION_ALLOWED_ERR, INUSE_ATTRIBUTE_ERR, NAMESPACE_ERR};
constexpr DomCodes kRemoveCodes{NO_MODIFICATION_ALLOWED_ERR};
constexpr DomCodes kRemoveNodeCodes{NO_MODIFICATION_ALLOWED_ERR, NOT_FOUND_ERR};

// element -> a host array with one new handle per matching descendant.
template <class Search>
int32_t ArrayResult(int32_t code, uint64_t h, HostArray *out, Search search) {
  return NodeArrayResult<DOMElement>(code, h, out, search);
}

// element, attribute -> the attribute it replaced (output cleared first).
// Setting an attribute the element already carries changes nothing unless the
// element is read-only (the DOM would mark the attribute as belonging to no
// element while it stays in the map). `byKey`: by namespace and local name
// (see PutAttribute).
int32_t SetNode(int32_t code, int32_t attrCode, uint64_t h, uint64_t a, uint64_t *out, bool byKey) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  DOMElement *element = Resolve<DOMElement>(h);
  DOMAttr *attr = Resolve<DOMAttr>(a);
  if (element == nullptr) return code;
  if (attr == nullptr) return attrCode;
  MarkChanged(element);
  return Guard(kSetNodeCodes, [&] {
    if (attr->getOwnerElement() == element) {
      RefuseReadOnly(element);
      return 0;
    }
    if (DOMAttr *replaced = PutAttribute(element, attr, byKey)) {
      *out = HandOut(replaced);
      HoldTakenOut(replaced);
    }
    PutIntoTree(attr);
    return 0;
  });
}

}  // namespace

// ---- Reading --------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetTagName(uint64_t element, int32_t /*reserved*/, HostString *tagName) {
  return StringResult<DOMElement>(DZ_E_GET_TAG_NAME, element, tagName, [](DOMElement *e) { return e->getTagName(); });
}
DZ_EXPORT int32_t ZEPGetAttribute(uint64_t element, HostString *name, HostString *value) {
  return StringResult<DOMElement>(DZ_E_GET_ATTRIBUTE, element, value,
                                  [&](DOMElement *e) { return e->getAttribute(InText(name)); });
}
// Look-ups by namespace go through AttributeByKey: Xerces takes an empty
// local name for the name of any attribute made without a namespace.
DZ_EXPORT int32_t ZEPGetAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName,
                                    HostString *value) {
  return StringResult<DOMElement>(DZ_E_GET_ATTRIBUTE_NS, element, value, [&](DOMElement *e) -> const XMLCh * {
    const DOMAttr *attr = AttributeByKey(e, InText(namespaceURI), InText(localName));
    return attr != nullptr ? attr->getValue() : u"";
  });
}
DZ_EXPORT int32_t ZEPGetAttributeNode(uint64_t element, HostString *name, uint64_t *attr) {
  return NodeResult<DOMElement>(DZ_E_GET_ATTRIBUTE_NODE, element, attr,
                                [&](DOMElement *e) { return e->getAttributeNode(InText(name)); });
}
DZ_EXPORT int32_t ZEPGetAttributeNodeNS(uint64_t element, HostString *namespaceURI, HostString *localName,
                                        uint64_t *attr) {
  return NodeResult<DOMElement>(DZ_E_GET_ATTRIBUTE_NODE_NS, element, attr,
                                [&](DOMElement *e) {
                                  return AttributeByKey(e, InText(namespaceURI), InText(localName));
                                });
}
DZ_EXPORT int32_t ZEPHasAttribute(uint64_t element, HostString *name, uint8_t *result) {
  return FlagResult<DOMElement>(DZ_E_HAS_ATTRIBUTE, element, result,
                                [&](DOMElement *e) { return e->hasAttribute(InText(name)); });
}
DZ_EXPORT int32_t ZEPHasAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName,
                                    uint8_t *result) {
  return FlagResult<DOMElement>(DZ_E_HAS_ATTRIBUTE_NS, element, result,
                                [&](DOMElement *e) {
                                  return AttributeByKey(e, InText(namespaceURI), InText(localName)) != nullptr;
                                });
}

// ---- Searching the element's descendants ----------------------------------------

DZ_EXPORT int32_t ZEPElementGetElementsByTagNameArray(uint64_t element, HostString *tagName, HostArray *elements) {
  return ArrayResult(DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME, element, elements,
                     [&](DOMElement *e) { return e->getElementsByTagName(InText(tagName)); });
}
DZ_EXPORT int32_t ZEPElementGetElementsByTagName(uint64_t element, HostString *tagName, uint64_t *list) {
  return CollectionResult<DOMElement>(DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME, element, list,
                    [&](DOMElement *e) { return e->getElementsByTagName(InText(tagName)); });
}
DZ_EXPORT int32_t ZEPElementGetElementsByTagNameNSArray(uint64_t element, HostString *namespaceURI,
                                                        HostString *localName, HostArray *elements) {
  return ArrayResult(DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME_NS, element, elements,
                     [&](DOMElement *e) {
                       return e->getElementsByTagNameNS(InText(namespaceURI), InText(localName));
                     });
}
DZ_EXPORT int32_t ZEPElementGetElementsByTagNameNS(uint64_t element, HostString *namespaceURI, HostString *localName,
                                                   uint64_t *list) {
  return CollectionResult<DOMElement>(DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME_NS, element, list,
                                      [&](DOMElement *e) {
                                        return e->getElementsByTagNameNS(InText(namespaceURI), InText(localName));
                                      });
}

// ---- Setting and removing by name -------------------------------------------------

DZ_EXPORT int32_t ZEPSetAttribute(uint64_t element, HostString *name, HostString *value) {
  return Action<DOMElement>(DZ_E_SET_ATTRIBUTE, element, kSetCodes, [&](DOMElement *e) {
    InText n(name), v(value);
    RefuseReadOnly(e);
    BuryValue(e->getAttributeNode(n));
    e->setAttribute(n, v);
  });
}
// An existing attribute of the namespace and local name keeps its node (and
// handles) and takes the new prefix and value.
DZ_EXPORT int32_t ZEPSetAttributeNS(uint64_t element, HostString *namespaceURI, HostString *qualifiedName,
                                    HostString *value) {
  return Action<DOMElement>(DZ_E_SET_ATTRIBUTE_NS, element, kSetNSCodes, [&](DOMElement *e) {
    InText u(namespaceURI), n(qualifiedName), v(value);
    SetAttributeByKey(e, u, n, v, BuryValue);
  });
}
DZ_EXPORT int32_t ZEPRemoveAttribute(uint64_t element, HostString *name) {
  return Action<DOMElement>(DZ_E_REMOVE_ATTRIBUTE, element, kRemoveCodes, [&](DOMElement *e) {
    InText n(name);
    RefuseReadOnly(e);
    Bury(e->getAttributeNode(n));
    e->removeAttribute(n);
  });
}
DZ_EXPORT int32_t ZEPRemoveAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName) {
  return Action<DOMElement>(DZ_E_REMOVE_ATTRIBUTE_NS, element, kRemoveCodes, [&](DOMElement *e) {
    InText u(namespaceURI), l(localName);
    RefuseReadOnly(e);
    DOMAttr *attr = AttributeByKey(e, u, l);
    if (attr == nullptr) return;
    Bury(attr);
    e->removeAttributeNS(u, l);
  });
}

// ---- Attribute nodes ----------------------------------------------------------------

DZ_EXPORT int32_t ZEPSetAttributeNode(uint64_t element, uint64_t attr, uint64_t *replaced) {
  return SetNode(DZ_E_SET_ATTRIBUTE, DZ_E_SET_ATTRIBUTE_NODE_ATTR, element, attr, replaced, false);
}
DZ_EXPORT int32_t ZEPSetAttributeNodeNS(uint64_t element, uint64_t attr, uint64_t *replaced) {
  return SetNode(DZ_E_SET_ATTRIBUTE_NODE_NS, DZ_E_SET_ATTRIBUTE_NODE_NS_ATTR, element, attr, replaced, true);
}

// The attribute is released at once; its handle may afterwards only be closed.
DZ_EXPORT int32_t ZEPRemoveAttributeNode(uint64_t element, uint64_t attr) {
  DOMElement *e = Resolve<DOMElement>(element);
  DOMAttr *a = Resolve<DOMAttr>(attr);
  if (e == nullptr) return DZ_E_REMOVE_ATTRIBUTE_NODE;
  if (a == nullptr) return DZ_E_REMOVE_ATTRIBUTE_NODE_ATTR;
  MarkChanged(e);
  return Guard(kRemoveNodeCodes, [&] {
    e->removeAttributeNode(a);
    ReleaseUnheld(a);
    return 0;
  });
}
