// The DOM implementation, its features, and documents and document types
// made the DOM way. A new document is wrapped at once in a new session,
// whose handle stands for the document everywhere.
//
// A document type made here belongs to no document until a document is
// created with it; its handle then moves to that document's group, so that
// releasing the document turns it into a tombstone. A type never used is
// released when its last handle is closed (ZEPNodeClose).
#include <memory>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "domapi/frame.h"
#include "registry/nodedommap.h"
#include "registry/release.h"

using namespace dz;
using xercesc::DOMDocument;
using xercesc::DOMDocumentType;

namespace {

constexpr DomCodes kTypeCodes{INVALID_CHARACTER_ERR, NAMESPACE_ERR, NOT_SUPPORTED_ERR};
constexpr DomCodes kDocumentCodes{INVALID_CHARACTER_ERR, NAMESPACE_ERR, WRONG_DOCUMENT_ERR, NOT_SUPPORTED_ERR};

// The new document, with its element and, when given, the document type.
// A type that belongs to no document is put in only once the document and
// its element exist: Xerces would otherwise tie the type to a document that
// a bad name then destroys, leaving the type pointing at freed memory.
DOMDocument *MakeDocument(DOMImplementation *implementation, const XMLCh *namespaceURI, const XMLCh *name,
                          DOMDocumentType *type) {
  if (type == nullptr || type->getOwnerDocument() != nullptr)
    return implementation->createDocument(namespaceURI, name, type, xercesc::XMLPlatformUtils::fgMemoryManager);
  DOMDocument *document =
      implementation->createDocument(namespaceURI, name, nullptr, xercesc::XMLPlatformUtils::fgMemoryManager);
  if (document == nullptr) return nullptr;
  try {
    document->insertBefore(type, document->getFirstChild());
  } catch (...) {
    document->release();
    throw;
  }
  return document;
}

}  // namespace

DZ_EXPORT int32_t ZEPGetImplementation(uint64_t h, int32_t, uint64_t *out) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  CXercesDOM *session = Resolve<CXercesDOM>(h);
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
    auto session = std::make_unique<CXercesDOM>();
    DOMDocument *document = MakeDocument(implementation, uri, name, type);
    if (document == nullptr) return 0;
    try {
      // The type is part of the document now: its handle goes with it.
      if (type != nullptr) Registry().Rehome(type, document);
      session->ReplaceDocument(document);
      *out = HandOut(session.get());
    } catch (...) {
      // Out of memory: the document and its type are given up.
      if (type != nullptr) Registry().TombstoneHandle(typeHandle);
      HeldNodes().RemoveSession(session.get());
      if (session->Document() != document) ReleaseDocument(document);
      throw;  // the session releases its document
    }
    session.release();
    return 0;
  });
}
