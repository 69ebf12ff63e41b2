#include "registry/release.h"

#include <atomic>

#include <xercesc/dom/DOMAttr.hpp>

#include "registry/ptrsessmap.h"

namespace dz {

namespace {
std::atomic<DocumentReleaseHook> gDocumentReleaseHook{nullptr};
}

void SetDocumentReleaseHook(DocumentReleaseHook hook) { gDocumentReleaseHook.store(hook); }

void ReleaseDocument(xercesc::DOMDocument *document) {
  if (document == nullptr) return;
  if (DocumentReleaseHook hook = gDocumentReleaseHook.load()) hook(document);
  Registry().TombstoneDocument(document);
  document->release();
}

bool ReleaseDetachedNode(xercesc::DOMNode *node) {
  if (node == nullptr || node->getParentNode() != nullptr) return false;
  if (node->getNodeType() == xercesc::DOMNode::ATTRIBUTE_NODE &&
      static_cast<xercesc::DOMAttr *>(node)->getOwnerElement() != nullptr)
    return false;
  Registry().TombstoneSubtree(node);
  node->release();
  return true;
}

bool ReleaseUnusedDocumentType(xercesc::DOMNode *node) {
  if (node == nullptr || node->getNodeType() != xercesc::DOMNode::DOCUMENT_TYPE_NODE ||
      node->getOwnerDocument() != nullptr || node->getParentNode() != nullptr)
    return false;
  Registry().TombstoneSubtree(node);
  node->release();
  return true;
}

}  // namespace dz
