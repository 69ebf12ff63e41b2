#include "xpath/documentview.h"

#include <xalanc/Include/XalanMemoryManagement.hpp>

namespace dz {

using namespace xalanc;

DocumentView::DocumentView(const xercesc::DOMDocument *document)
    : liaison_(std::make_unique<XercesParserLiaison>(XalanMemMgrs::getDefaultXercesMemMgr())) {
  // Thread-safe and fully built, with the map from Xerces nodes to wrapper
  // nodes, so that the view is never changed by reading it.
  XalanDocument *wrapped = liaison_->createDocument(document, true, true, true);
  wrapper_ = liaison_->mapDocumentToWrapper(wrapped);
  if (wrapper_ == nullptr) throw std::bad_alloc();
  prefixes_ = std::make_unique<XalanDocumentPrefixResolver>(
      wrapped, XalanDOMString(XalanMemMgrs::getDefaultXercesMemMgr()), XalanMemMgrs::getDefaultXercesMemMgr());
}

DocumentView::~DocumentView() = default;

// The wrapper maps every node of the tree but the document node itself.
XalanNode *DocumentView::Wrap(const xercesc::DOMNode *node) const {
  if (node == wrapper_->getXercesDocument()) return wrapper_;
  return wrapper_->mapNode(node);
}

const xercesc::DOMNode *DocumentView::Unwrap(XalanNode *node) const { return wrapper_->mapNode(node); }

std::shared_ptr<const DocumentView> ViewOf(const xercesc::DOMDocument *document) {
  return std::make_shared<const DocumentView>(document);
}

}  // namespace dz
