#include "registry/session.h"

#include <xercesc/dom/DOMImplementation.hpp>
#include <xercesc/dom/DOMImplementationRegistry.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "registry/nodedommap.h"
#include "registry/release.h"

namespace dz {

using namespace xercesc;

CXercesDOM::CXercesDOM() {
  try {
    parser_ = new MeasuringParser;
    reporter_ = new DOMTreeErrorReporter;
    parser_->setErrorHandler(reporter_);
    // Untrusted text must not expand entities without bound ("billion laughs").
    parser_->setSecurityManager(&security_);
    DOMImplementation *impl = DOMImplementationRegistry::getDOMImplementation(u"Core");
    if (impl == nullptr) throw std::bad_alloc();
    document_ = impl->createDocument(nullptr, u"TemporaryDocument", nullptr, XMLPlatformUtils::fgMemoryManager);
    // Start from an empty document: drop the element createDocument made.
    if (DOMNode *element = document_->getFirstChild()) document_->removeChild(element)->release();
  } catch (...) {
    if (document_ != nullptr) document_->release();
    delete reporter_;
    delete parser_;
    throw;
  }
}

CXercesDOM::~CXercesDOM() {
  ReleaseDocument(document_);
  delete reporter_;
  delete parser_;
}

void CXercesDOM::ReplaceDocument(DOMDocument *document) {
  DOMDocument *old = document_;
  // The old document's entry and those of its free-standing nodes go with it.
  HeldNodes().RemoveSession(this);
  document_ = document;
  ReleaseDocument(old);
  HeldNodes().Add(document_, this);
}

// Every DOMNode operation acts on the current document.
const XMLCh *CXercesDOM::getNodeName() const { return document_->getNodeName(); }
const XMLCh *CXercesDOM::getNodeValue() const { return document_->getNodeValue(); }
DOMNode::NodeType CXercesDOM::getNodeType() const { return document_->getNodeType(); }
DOMNode *CXercesDOM::getParentNode() const { return document_->getParentNode(); }
DOMNodeList *CXercesDOM::getChildNodes() const { return document_->getChildNodes(); }
DOMNode *CXercesDOM::getFirstChild() const { return document_->getFirstChild(); }
DOMNode *CXercesDOM::getLastChild() const { return document_->getLastChild(); }
DOMNode *CXercesDOM::getPreviousSibling() const { return document_->getPreviousSibling(); }
DOMNode *CXercesDOM::getNextSibling() const { return document_->getNextSibling(); }
DOMNamedNodeMap *CXercesDOM::getAttributes() const { return document_->getAttributes(); }
DOMDocument *CXercesDOM::getOwnerDocument() const { return document_->getOwnerDocument(); }
DOMNode *CXercesDOM::cloneNode(bool deep) const { return document_->cloneNode(deep); }
DOMNode *CXercesDOM::insertBefore(DOMNode *n, DOMNode *r) { return document_->insertBefore(n, r); }
DOMNode *CXercesDOM::replaceChild(DOMNode *n, DOMNode *o) { return document_->replaceChild(n, o); }
DOMNode *CXercesDOM::removeChild(DOMNode *o) { return document_->removeChild(o); }
DOMNode *CXercesDOM::appendChild(DOMNode *n) { return document_->appendChild(n); }
bool CXercesDOM::hasChildNodes() const { return document_->hasChildNodes(); }
void CXercesDOM::setNodeValue(const XMLCh *v) { document_->setNodeValue(v); }
void CXercesDOM::normalize() { document_->normalize(); }
bool CXercesDOM::isSupported(const XMLCh *f, const XMLCh *v) const { return document_->isSupported(f, v); }
const XMLCh *CXercesDOM::getNamespaceURI() const { return document_->getNamespaceURI(); }
const XMLCh *CXercesDOM::getPrefix() const { return document_->getPrefix(); }
const XMLCh *CXercesDOM::getLocalName() const { return document_->getLocalName(); }
void CXercesDOM::setPrefix(const XMLCh *p) { document_->setPrefix(p); }
bool CXercesDOM::hasAttributes() const { return document_->hasAttributes(); }
bool CXercesDOM::isSameNode(const DOMNode *o) const { return document_->isSameNode(o); }
bool CXercesDOM::isEqualNode(const DOMNode *a) const { return document_->isEqualNode(a); }
void *CXercesDOM::setUserData(const XMLCh *k, void *d, DOMUserDataHandler *h) { return document_->setUserData(k, d, h); }
void *CXercesDOM::getUserData(const XMLCh *k) const { return document_->getUserData(k); }
const XMLCh *CXercesDOM::getBaseURI() const { return document_->getBaseURI(); }
short CXercesDOM::compareDocumentPosition(const DOMNode *o) const { return document_->compareDocumentPosition(o); }
const XMLCh *CXercesDOM::getTextContent() const { return document_->getTextContent(); }
void CXercesDOM::setTextContent(const XMLCh *t) { document_->setTextContent(t); }
const XMLCh *CXercesDOM::lookupPrefix(const XMLCh *u) const { return document_->lookupPrefix(u); }
bool CXercesDOM::isDefaultNamespace(const XMLCh *u) const { return document_->isDefaultNamespace(u); }
const XMLCh *CXercesDOM::lookupNamespaceURI(const XMLCh *p) const { return document_->lookupNamespaceURI(p); }
void *CXercesDOM::getFeature(const XMLCh *f, const XMLCh *v) const { return document_->getFeature(f, v); }
// Releases the current document, never the session; the library itself never
// calls it on a session.
void CXercesDOM::release() { document_->release(); }

}  // namespace dz
