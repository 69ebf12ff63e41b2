#include "domapi/qnames.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/dom/impl/DOMDocumentImpl.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUniDefs.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace dz {

using xercesc::DOMException;
using xercesc::DOMNode;
using xercesc::XMLString;
using xercesc::XMLUni;

namespace {

[[noreturn]] void Refuse() { throw DOMException(DOMException::NAMESPACE_ERR); }

bool Empty(const XMLCh *s) { return s == nullptr || *s == 0; }

bool Is(const XMLCh *s, const XMLCh *what) { return !Empty(s) && XMLString::equals(s, what); }

// The rules shared by new names and new prefixes. `prefix` is null for none;
// `unprefixedXmlns`: an attribute whose whole name is "xmlns".
void CheckReserved(const XMLCh *uri, const XMLCh *prefix, bool attribute, bool unprefixedXmlns) {
  const bool xmlUri = Is(uri, XMLUni::fgXMLURIName);
  const bool xmlnsUri = Is(uri, XMLUni::fgXMLNSURIName);
  if (xmlUri != Is(prefix, XMLUni::fgXMLString)) Refuse();
  const bool xmlnsName = Is(prefix, XMLUni::fgXMLNSString) || unprefixedXmlns;
  if (attribute ? xmlnsUri != xmlnsName : xmlnsUri || xmlnsName) Refuse();
}

}  // namespace

const XMLCh *LocalPart(const XMLCh *qname) {
  const int colon = XMLString::indexOf(qname, xercesc::chColon);
  return colon < 0 ? qname : qname + colon + 1;
}

void CheckNewName(xercesc::DOMDocument *document, const XMLCh *uri, const XMLCh *qname, bool attribute) {
  if (qname == nullptr || !static_cast<xercesc::DOMDocumentImpl *>(document)->isXMLName(qname))
    throw DOMException(DOMException::INVALID_CHARACTER_ERR);
  const int colon = XMLString::indexOf(qname, xercesc::chColon);
  if (colon != XMLString::lastIndexOf(qname, xercesc::chColon)) Refuse();  // Xerces refuses it too
  if (colon < 0) {
    const bool xmlns = XMLString::equals(qname, XMLUni::fgXMLNSString);
    CheckReserved(uri, nullptr, attribute, xmlns);
    // An element of no prefix may not be named "xmlns" either.
    if (!attribute && xmlns) Refuse();
    return;
  }
  if (colon == 0 || qname[colon + 1] == 0) Refuse();
  XMLCh prefix[16];
  const bool shortPrefix = colon < 15;
  if (shortPrefix) {
    XMLString::copyNString(prefix, qname, static_cast<XMLSize_t>(colon));
    prefix[colon] = 0;
  }
  // A prefix as long as this is neither "xml" nor "xmlns".
  CheckReserved(uri, shortPrefix ? prefix : u"-", attribute, false);
}

void CheckNewPrefix(const DOMNode *node, const XMLCh *prefix) {
  const auto type = node->getNodeType();
  if (type != DOMNode::ELEMENT_NODE && type != DOMNode::ATTRIBUTE_NODE) return;
  const XMLCh *uri = node->getNamespaceURI();
  if (Empty(uri)) return;  // Xerces refuses a prefix for a node of no namespace
  if (!Empty(prefix) && XMLString::indexOf(prefix, xercesc::chColon) >= 0) Refuse();
  const bool attribute = type == DOMNode::ATTRIBUTE_NODE;
  const bool unprefixedXmlns = attribute && Empty(prefix) && XMLString::equals(node->getLocalName(),
                                                  XMLUni::fgXMLNSString);
  CheckReserved(uri, Empty(prefix) ? nullptr : prefix, attribute, unprefixedXmlns);
}

}  // namespace dz
