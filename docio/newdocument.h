// Documents made the DOM way, by an implementation, with an element and an
// optional document type.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMImplementation.hpp>

namespace dz {

// The new document, with its element and, when given, the document type
// (null when the implementation makes no document). Throws the DOM's
// exceptions for bad names.
xercesc::DOMDocument *MakeDocument(xercesc::DOMImplementation *implementation, const XMLCh *namespaceURI,
                                   const XMLCh *name, xercesc::DOMDocumentType *type);

}  // namespace dz
