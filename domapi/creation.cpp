// Element replacement, the DOM implementation and its features, and documents
// and document types made the DOM way. A new document is wrapped at once in a
// new session, whose handle stands for the document everywhere.
//
// A document type made here belongs to no document until a document is
// created with it; its handle then moves to that document's group, so that
// releasing the document turns it into a tombstone. A type never used is
// released when its last handle is closed (ZEPNodeClose).
#include <memory>

#include "docio/newdocument.h"
#include "docio/setxml.h"
#include "domapi/frame.h"
#include "registry/heldnodes.h"
#include "registry/ownership.h"

using namespace dz;
using xercesc::DOMDocument;
using xercesc::DOMDocumentType;

namespace {

constexpr DomCodes kTypeCodes{INVALID_CHARACTER_ERR, NAMESPACE_ERR, NOT_SUPPORTED_ERR};
constexpr DomCodes kDocumentCodes{INVALID_CHARACTER_ERR, NAMESPACE_ERR, WRONG_DOCUMENT_ERR, NOT_SUPPORTED_ERR};

}  // namespace

// The text is parsed by the parser of the session that owns the element's
// document; the handle moves to the new element.
DZ_EXPORT int32_t ZEPElementSetXML(uint64_t element, HostString *xml, HostString *parseErrors,
                                   HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  DOMElement *e = Resolve<DOMElement>(element);
  if (e == nullptr) return DZ_E_NOT_SESSION;
  std::unique_ptr<char[]> text;
  Session *session = nullptr;
  try {
    text.reset(TextFromHostString(xml));
    session = HeldNodes().SessionOf(e);
  } catch (...) {
    return DZ_E_FAILURE;
  }
  return ReplaceElementFromText(session, element, e, text.get(), parseErrors, exceptionText);
}

DZ_EXPORT int32_t ZEPGetImplementation(uint64_t session, int32_t /*reserved*/, uint64_t *implementation) {
  if (implementation == nullptr) return DZ_E_FAILURE;
  *implementation = 0;
  Session *s = Resolve<Session>(session);
  if (s == nullptr) return DZ_E_GET_IMPLEMENTATION;
  return Guard(kUnguarded, [&] {
    *implementation = HandOut(s->Document()->getImplementation());
    return 0;
  });
}

DZ_EXPORT int32_t ZEPHasFeature(uint64_t implementation, uint8_t *result, HostString *feature, HostString *version) {
  return FlagResult<DOMImplementation>(DZ_E_HAS_FEATURE, implementation, result, [&](DOMImplementation *impl) {
    InText f(feature), v(version);
    return impl->hasFeature(f, v);
  });
}

// The new type belongs to no document until ZEPCreateDocument uses it.
DZ_EXPORT int32_t ZEPCreateDocumentType(uint64_t implementation, HostString *qualifiedName, HostString *publicId,
                                        HostString *systemId, uint64_t *documentType) {
  if (documentType == nullptr) return DZ_E_FAILURE;
  *documentType = 0;
  DOMImplementation *impl = Resolve<DOMImplementation>(implementation);
  if (impl == nullptr) return DZ_E_CREATE_DOCUMENT_TYPE;
  return Guard(kTypeCodes, [&] {
    InText name(qualifiedName), publicText(publicId), systemText(systemId);
    DOMDocumentType *type = impl->createDocumentType(name, publicText, systemText);
    try {
      *documentType = HandOut(type);
    } catch (...) {
      ReleaseUnheld(type);
      throw;
    }
    return 0;
  });
}

// Document type handle 0 means none. The output is the new session's handle;
// it stays 0 when the implementation makes no document.
DZ_EXPORT int32_t ZEPCreateDocument(uint64_t implementation, HostString *namespaceURI, HostString *qualifiedName,
                                    uint64_t documentType, uint64_t *session) {
  if (session == nullptr) return DZ_E_FAILURE;
  DOMImplementation *impl = Resolve<DOMImplementation>(implementation);
  DOMDocumentType *type = documentType != 0 ? Resolve<DOMDocumentType>(documentType) : nullptr;
  *session = 0;
  if (impl == nullptr) return DZ_E_CREATE_DOCUMENT;
  if (documentType != 0 && type == nullptr) return DZ_E_CREATE_DOCUMENT_DOCTYPE;
  return Guard(kDocumentCodes, [&] {
    InText uri(namespaceURI), name(qualifiedName);
    // The session is made first, so that nothing can fail between making
    // the document and handing it to the session.
    auto owner = std::make_unique<Session>();
    DOMDocument *document = MakeDocument(impl, uri, name, type);
    if (document == nullptr) return 0;
    *session = OpenSession(std::move(owner), document, type, documentType);
    return 0;
  });
}
