#include "registry/release.h"

#include <atomic>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>

#include "docio/deepstack.h"
#include "registry/handleregistry.h"

namespace dz {

namespace {

std::atomic<DocumentReleaseHook> gDocumentReleaseHook{nullptr};

// Takes the ID attributes of a subtree out of their document's ID index, so
// that an ID look-up can never return a released element.
void LeaveIdIndex(xercesc::DOMNode *root) {
  std::vector<xercesc::DOMNode *> pending{root};
  while (!pending.empty()) {
    xercesc::DOMNode *node = pending.back();
    pending.pop_back();
    if (node->getNodeType() == xercesc::DOMNode::ELEMENT_NODE) {
      xercesc::DOMNamedNodeMap *attributes = node->getAttributes();
      for (XMLSize_t i = 0, n = attributes != nullptr ? attributes->getLength() : 0; i < n; ++i)
        if (auto *attr = dynamic_cast<xercesc::DOMAttrImpl *>(attributes->item(i))) attr->removeAttrFromIDNodeMap();
    } else if (auto *attr = dynamic_cast<xercesc::DOMAttrImpl *>(node)) {
      attr->removeAttrFromIDNodeMap();
    }
    for (xercesc::DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      pending.push_back(child);
  }
}

// Releases a subtree (Xerces recurses once per level), on a deep stack when
// the subtree is deep. A subtree too deep for any stack is left unreleased:
// its memory then goes with its document.
void ReleaseSubtree(xercesc::DOMNode *node) {
  try {
    RunWithDeepStack(node, [node] { node->release(); });
  } catch (...) {
  }
}

}  // namespace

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
  LeaveIdIndex(node);
  ReleaseSubtree(node);
  return true;
}

bool ReleaseUnusedDocumentType(xercesc::DOMNode *node) {
  if (node == nullptr || node->getNodeType() != xercesc::DOMNode::DOCUMENT_TYPE_NODE ||
      node->getOwnerDocument() != nullptr || node->getParentNode() != nullptr)
    return false;
  Registry().TombstoneSubtree(node);
  ReleaseSubtree(node);
  return true;
}

}  // namespace dz
