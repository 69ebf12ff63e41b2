// CXercesDOM: a document session. It owns its parser, its error reporter and
// its current document, and is itself a DOMNode that passes every DOMNode
// operation on to the current document.
#pragma once

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include "docio/errorreporter.h"
#include "docio/measuringparser.h"

namespace dz {

using xercesc::DOMDocument;
using xercesc::DOMNode;

class CXercesDOM : public DOMNode {
 public:
  // A session with its own parser and reporter and an empty document (no
  // children). Throws when the XML runtime cannot build them.
  CXercesDOM();
  ~CXercesDOM() override;
  CXercesDOM(const CXercesDOM &) = delete;
  CXercesDOM &operator=(const CXercesDOM &) = delete;

  DOMDocument *Document() const { return document_; }
  DOMNode *DocumentNode() const { return document_; }
  MeasuringParser &Parser() { return *parser_; }
  DOMTreeErrorReporter &Reporter() { return *reporter_; }

  // Makes `document` the session's document, releasing the old one and moving
  // the session's record of held nodes and every handle of the old document to
  // their proper state (handles of the old document become tombstones).
  void ReplaceDocument(DOMDocument *document);

  // DOMNode, forwarded to the current document.
  const XMLCh *getNodeName() const override;
  const XMLCh *getNodeValue() const override;
  NodeType getNodeType() const override;
  DOMNode *getParentNode() const override;
  xercesc::DOMNodeList *getChildNodes() const override;
  DOMNode *getFirstChild() const override;
  DOMNode *getLastChild() const override;
  DOMNode *getPreviousSibling() const override;
  DOMNode *getNextSibling() const override;
  xercesc::DOMNamedNodeMap *getAttributes() const override;
  DOMDocument *getOwnerDocument() const override;
  DOMNode *cloneNode(bool deep) const override;
  DOMNode *insertBefore(DOMNode *newChild, DOMNode *refChild) override;
  DOMNode *replaceChild(DOMNode *newChild, DOMNode *oldChild) override;
  DOMNode *removeChild(DOMNode *oldChild) override;
  DOMNode *appendChild(DOMNode *newChild) override;
  bool hasChildNodes() const override;
  void setNodeValue(const XMLCh *nodeValue) override;
  void normalize() override;
  bool isSupported(const XMLCh *feature, const XMLCh *version) const override;
  const XMLCh *getNamespaceURI() const override;
  const XMLCh *getPrefix() const override;
  const XMLCh *getLocalName() const override;
  void setPrefix(const XMLCh *prefix) override;
  bool hasAttributes() const override;
  bool isSameNode(const DOMNode *other) const override;
  bool isEqualNode(const DOMNode *arg) const override;
  void *setUserData(const XMLCh *key, void *data, xercesc::DOMUserDataHandler *handler) override;
  void *getUserData(const XMLCh *key) const override;
  const XMLCh *getBaseURI() const override;
  short compareDocumentPosition(const DOMNode *other) const override;
  const XMLCh *getTextContent() const override;
  void setTextContent(const XMLCh *textContent) override;
  const XMLCh *lookupPrefix(const XMLCh *namespaceURI) const override;
  bool isDefaultNamespace(const XMLCh *namespaceURI) const override;
  const XMLCh *lookupNamespaceURI(const XMLCh *prefix) const override;
  void *getFeature(const XMLCh *feature, const XMLCh *version) const override;
  void release() override;

 private:
  DOMDocument *document_ = nullptr;
  MeasuringParser *parser_ = nullptr;
  DOMTreeErrorReporter *reporter_ = nullptr;
  xercesc::SecurityManager security_;  // bounds entity expansion in every parse
};

}  // namespace dz
