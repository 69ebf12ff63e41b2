// Document factories and queries: the first handle must be a session, which
// stands for the document it holds at the time of the call. Every node made
// here (and every imported copy) is handed out free-standing: the session
// holds it until it is put into a tree, and closing its handle before that
// releases it. Query results are nodes of the tree and are not held.
#include <initializer_list>

#include <xercesc/dom/DOM.hpp>

#include "docio/deepstack.h"
#include "domapi/frame.h"
#include "domapi/qnames.h"
#include "registry/ownership.h"

using namespace dz;
using xercesc::DOMDocument;

namespace {

constexpr DomCodes kNameCodes{INVALID_CHARACTER_ERR};
constexpr DomCodes kCDataCodes{NOT_SUPPORTED_ERR};
constexpr DomCodes kNameSupportCodes{INVALID_CHARACTER_ERR, NOT_SUPPORTED_ERR};
constexpr DomCodes kImportCodes{NOT_SUPPORTED_ERR};
constexpr DomCodes kNamespaceCodes{INVALID_CHARACTER_ERR, NAMESPACE_ERR, NOT_SUPPORTED_ERR};

// session [, strings] -> a new free-standing node (output cleared first). A
// null host string among `required` is rejected with `nullCode` after the
// session check and before any text is converted.
template <class Make>
int32_t Create(int32_t code, uint64_t handle, uint64_t *out, DomCodes codes, Make make,
               std::initializer_list<HostString *> required = {}, int32_t nullCode = 0) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  Session *session = Resolve<Session>(handle);
  if (session == nullptr) return code;
  for (HostString *text : required)
    if (IsNullString(text)) return nullCode;
  return Guard(codes, [&] {
    *out = HandOutNew(*session, make(session->Document()));
    return 0;
  });
}

// session -> a node of its document that the host receives like any other.
template <class Get>
int32_t Query(int32_t code, uint64_t handle, uint64_t *out, Get get) {
  return NodeResult<Session>(code, handle, out, [&](Session *s) { return get(s->Document()); });
}

// session -> a host array with one new handle per matching element.
template <class Search>
int32_t ArrayResult(int32_t code, uint64_t handle, HostArray *out, Search search) {
  return NodeArrayResult<Session>(code, handle, out, [&](Session *s) { return search(s->Document()); });
}

}  // namespace

// ---- Queries ------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetDocumentElement(uint64_t session, int32_t /*reserved*/, uint64_t *element) {
  return Query(DZ_E_GET_DOCUMENT_ELEMENT, session, element, [](DOMDocument *d) { return d->getDocumentElement(); });
}
DZ_EXPORT int32_t ZEPGetDocType(uint64_t session, int32_t /*reserved*/, uint64_t *docType) {
  return Query(DZ_E_GET_DOC_TYPE, session, docType, [](DOMDocument *d) { return d->getDoctype(); });
}
DZ_EXPORT int32_t ZEPGetElementById(uint64_t session, HostString *elementId, uint64_t *element) {
  return Query(DZ_E_GET_ELEMENT_BY_ID, session, element,
               [&](DOMDocument *d) { return d->getElementById(InText(elementId)); });
}
DZ_EXPORT int32_t ZEPGetElementsByTagName(uint64_t session, HostString *tagName, HostArray *elements) {
  return ArrayResult(DZ_E_GET_ELEMENTS_BY_TAG_NAME, session, elements,
                     [&](DOMDocument *d) { return d->getElementsByTagName(InText(tagName)); });
}
DZ_EXPORT int32_t ZEPGetElementsByTagNameList(uint64_t session, HostString *tagName, uint64_t *list) {
  return CollectionResult<Session>(DZ_E_GET_ELEMENTS_BY_TAG_NAME, session, list,
                    [&](DOMDocument *d) { return d->getElementsByTagName(InText(tagName)); });
}
DZ_EXPORT int32_t ZEPGetElementsByTagNameNS(uint64_t session, HostString *namespaceURI, HostString *localName,
                                            uint64_t *list) {
  return CollectionResult<Session>(DZ_E_GET_ELEMENTS_BY_TAG_NAME_NS, session, list,
                                   [&](DOMDocument *d) {
                                     return d->getElementsByTagNameNS(InText(namespaceURI), InText(localName));
                                   });
}
DZ_EXPORT int32_t ZEPGetElementsByTagNameNSArray(uint64_t session, HostString *namespaceURI, HostString *localName,
                                                 HostArray *elements) {
  return ArrayResult(DZ_E_GET_ELEMENTS_BY_TAG_NAME, session, elements,
                     [&](DOMDocument *d) {
                       return d->getElementsByTagNameNS(InText(namespaceURI), InText(localName));
                     });
}

// ---- Factories: each new node starts free-standing -----------------------------

DZ_EXPORT int32_t ZEPCreateElement(uint64_t session, HostString *tagName, uint64_t *element) {
  return Create(DZ_E_CREATE_ELEMENT, session, element, kNameCodes,
                [&](DOMDocument *d) { return d->createElement(InText(tagName)); }, {tagName}, DZ_E_CREATE_ELEMENT_NAME);
}
DZ_EXPORT int32_t ZEPCreateDocumentFragment(uint64_t session, uint64_t *fragment) {
  return Create(DZ_E_CREATE_DOCUMENT_FRAGMENT, session, fragment, kUnguarded,
                [](DOMDocument *d) { return d->createDocumentFragment(); });
}
DZ_EXPORT int32_t ZEPCreateTextNode(uint64_t session, HostString *data, uint64_t *text) {
  return Create(DZ_E_CREATE_TEXT_NODE, session, text, kUnguarded,
                [&](DOMDocument *d) { return d->createTextNode(InText(data)); });
}
DZ_EXPORT int32_t ZEPCreateComment(uint64_t session, HostString *data, uint64_t *comment) {
  return Create(DZ_E_CREATE_COMMENT, session, comment, kUnguarded,
                [&](DOMDocument *d) { return d->createComment(InText(data)); });
}
DZ_EXPORT int32_t ZEPCreateCDATASection(uint64_t session, HostString *data, uint64_t *section) {
  return Create(DZ_E_CREATE_CDATA_SECTION, session, section, kCDataCodes,
                [&](DOMDocument *d) { return d->createCDATASection(InText(data)); });
}
// A null target is rejected; null data is empty data.
DZ_EXPORT int32_t ZEPCreateProcessingInstruction(uint64_t session, HostString *target, HostString *data, uint64_t *pi) {
  return Create(DZ_E_CREATE_PI, session, pi, kNameSupportCodes,
                [&](DOMDocument *d) { return d->createProcessingInstruction(InText(target), InText(data)); },
                {target}, DZ_E_CREATE_PI_TARGET);
}
// A handle that is not a session shares the null-name code: the function has
// no other code of its own.
DZ_EXPORT int32_t ZEPCreateAttribute(uint64_t session, HostString *name, uint64_t *attr) {
  return Create(DZ_E_CREATE_ATTRIBUTE, session, attr, kNameCodes,
                [&](DOMDocument *d) { return d->createAttribute(InText(name)); }, {name}, DZ_E_CREATE_ATTRIBUTE);
}
DZ_EXPORT int32_t ZEPCreateEntityReference(uint64_t session, HostString *name, uint64_t *reference) {
  return Create(DZ_E_CREATE_ENTITY_REFERENCE, session, reference, kNameSupportCodes,
                [&](DOMDocument *d) { return d->createEntityReference(InText(name)); }, {name},
                DZ_E_CREATE_ATTRIBUTE);
}
// Namespace URI and qualified name are both required (one code for either);
// an empty namespace URI is passed on as it is. Names that could not be
// written as XML (the reserved prefixes and namespaces bound otherwise) are
// namespace errors.
DZ_EXPORT int32_t ZEPCreateElementNS(uint64_t session, HostString *namespaceURI, HostString *qualifiedName,
                                     uint64_t *element) {
  return Create(DZ_E_CREATE_ELEMENT_NS, session, element, kNamespaceCodes,
                [&](DOMDocument *d) {
                  InText u(namespaceURI), n(qualifiedName);
                  CheckNewName(d, u, n, false);
                  return d->createElementNS(u, n);
                },
                {namespaceURI, qualifiedName},
                DZ_E_CREATE_ELEMENT_NS_NAME);
}
DZ_EXPORT int32_t ZEPCreateAttributeNS(uint64_t session, HostString *namespaceURI, HostString *qualifiedName,
                                       uint64_t *attr) {
  return Create(DZ_E_CREATE_ATTRIBUTE_NS, session, attr, kNamespaceCodes,
                [&](DOMDocument *d) {
                  InText u(namespaceURI), n(qualifiedName);
                  CheckNewName(d, u, n, true);
                  return d->createAttributeNS(u, n);
                },
                {namespaceURI, qualifiedName},
                DZ_E_CREATE_ATTRIBUTE_NS_NAME);
}

// A copy of a node of any document (a session stands for its document) made
// for the session's document; the source is left as it was.
DZ_EXPORT int32_t ZEPImportNode(uint64_t session, uint64_t node, uint8_t deep, uint64_t *copy) {
  if (copy == nullptr) return DZ_E_FAILURE;
  *copy = 0;
  Session *s = Resolve<Session>(session);
  DOMNode *source = Resolve<DOMNode>(node);
  if (s == nullptr) return DZ_E_INSERT_BEFORE_PARENT;
  if (source == nullptr) return DZ_E_INSERT_BEFORE_CHILD;
  return Guard(kImportCodes, [&] {
    DOMDocument *document = s->Document();
    DOMNode *imported = deep != 0 ? RunWithDeepStack(source, [&] { return document->importNode(source, true); })
                              : document->importNode(source, false);
    *copy = HandOutNew(*s, imported);
    return 0;
  });
}
