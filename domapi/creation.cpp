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
DZ_EXPORT int32_t ZEPElementSetXML(uint64_t h, HostString *xml, HostString *parseErrors, HostString *exceptionText) {
  if (parseErrors == nullptr || exceptionText == nullptr) return DZ_E_FAILURE;
  DOMElement *element = Resolve<DOMElement>(h);
  if (element == nullptr) return DZ_E_NOT_SESSION;
  std::unique_ptr<char[]> text;
  Session *session = nullptr;
  try {
    text.reset(TextFromHostString(xml));
    session = HeldNodes().SessionOf(element);
  } catch (...) {
    return DZ_E_FAILURE;
  }
  return ReplaceElementFromText(session, h, element, text.get(), parseErrors, exceptionText);
}

DZ_EXPORT int32_t ZEPGetImplementation(uint64_t h, int32_t, uint64_t *out) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  Session *session = Resolve<Session>(h);
  if (session == nullptr) return DZ_E_GET_IMPLEMENTATION;
  return Guard(kUnguarded, [&] {
    *out = HandOut(session->Document()->getImplementation());
    return 0;
  });
}

DZ_EXPORT int32_t ZEPHasFeature(uint64_t h, uint8_t *out, HostString *feature, HostString *version) {
  return FlagResult<DOMImplementation>(DZ_E_HAS_FEATURE, h, out, [&](DOMImplementation *implementation) {
    InText f(feature), v(version);
    return implementation->hasFeature(f, v);
  });
}

// The new type belongs to no document until ZEPCreateDocument uses it.
DZ_EXPORT int32_t ZEPCreateDocumentType(uint64_t h, HostString *qualifiedName, HostString *publicId,
                                        HostString *systemId, uint64_t *out) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  DOMImplementation *implementation = Resolve<DOMImplementation>(h);
  if (implementation == nullptr) return DZ_E_CREATE_DOCUMENT_TYPE;
  return Guard(kTypeCodes, [&] {
    InText name(qualifiedName), publicText(publicId), systemText(systemId);
    DOMDocumentType *type = implementation->createDocumentType(name, publicText, systemText);
    try {
      *out = HandOut(type);
    } catch (...) {
      type->release();
      throw;
    }
    return 0;
  });
}

// Document type handle 0 means none. The output is the new session's handle;
// it stays 0 when the implementation makes no document.
DZ_EXPORT int32_t ZEPCreateDocument(uint64_t h, HostString *namespaceURI, HostString *qualifiedName,
                                    uint64_t typeHandle, uint64_t *out) {
  if (out == nullptr) return DZ_E_FAILURE;
  DOMImplementation *implementation = Resolve<DOMImplementation>(h);
  DOMDocumentType *type = typeHandle != 0 ? Resolve<DOMDocumentType>(typeHandle) : nullptr;
  *out = 0;
  if (implementation == nullptr) return DZ_E_CREATE_DOCUMENT;
  if (typeHandle != 0 && type == nullptr) return DZ_E_CREATE_DOCUMENT_DOCTYPE;
  return Guard(kDocumentCodes, [&] {
    InText uri(namespaceURI), name(qualifiedName);
    // The session is made first, so that nothing can fail between making
    // the document and handing it to the session.
    auto session = std::make_unique<Session>();
    DOMDocument *document = MakeDocument(implementation, uri, name, type);
    if (document == nullptr) return 0;
    *out = OpenSession(std::move(session), document, type, typeHandle);
    return 0;
  });
}
