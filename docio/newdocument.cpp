#include "docio/newdocument.h"

#include <xercesc/util/PlatformUtils.hpp>

namespace dz {

using namespace xercesc;

// A type that belongs to no document is put in only once the document and
// its element exist: Xerces would otherwise tie the type to a document that
// a bad name then destroys, leaving the type pointing at freed memory.
DOMDocument *MakeDocument(DOMImplementation *implementation, const XMLCh *namespaceURI, const XMLCh *name,
                          DOMDocumentType *type) {
  if (type == nullptr || type->getOwnerDocument() != nullptr)
    return implementation->createDocument(namespaceURI, name, type, XMLPlatformUtils::fgMemoryManager);
  DOMDocument *document =
      implementation->createDocument(namespaceURI, name, nullptr, XMLPlatformUtils::fgMemoryManager);
  if (document == nullptr) return nullptr;
  try {
    document->insertBefore(type, document->getFirstChild());
  } catch (...) {
    document->release();
    throw;
  }
  return document;
}

}  // namespace dz
