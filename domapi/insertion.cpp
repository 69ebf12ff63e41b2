/*
 * Enforces the limits on a document node's children before Xerces moves anything. PrepareInsertion
 * counts the elements and document types the document would hold after the call. It drops the
 * replaced node and a child being moved, then adds the child or a fragment's children. Too many of
 * either, or a text child, throws HIERARCHY_REQUEST_ERR, and a reference not in the document
 * throws NOT_FOUND_ERR.
 */
#include "domapi/insertion.h"

#include <xercesc/dom/DOMException.hpp>

namespace dz {

using xercesc::DOMException;
using xercesc::DOMNode;

namespace {

struct Count {
  // Only elements and document types are counted; comments and processing instructions have no
  // limit.
  int elements = 0, types = 0;
  // Counts a node the document would hold; throws for one it may not.
  void Add(const DOMNode *node) {
    switch (node->getNodeType()) {
      case DOMNode::TEXT_NODE:
      case DOMNode::CDATA_SECTION_NODE: throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
      case DOMNode::ELEMENT_NODE: ++elements; break;
      case DOMNode::DOCUMENT_TYPE_NODE: ++types; break;
      default: break;
    }
  }
};

bool Unique(const DOMNode *node) {
  const auto type = node->getNodeType();
  return type == DOMNode::ELEMENT_NODE || type == DOMNode::DOCUMENT_TYPE_NODE;
}

}  // namespace

void PrepareInsertion(DOMNode *parent, DOMNode *child, const DOMNode *reference, const DOMNode *old) {
  if (parent->getNodeType() != DOMNode::DOCUMENT_NODE) return;
  const bool moving = child->getParentNode() == parent;
  Count count;
  for (const DOMNode *kid = parent->getFirstChild(); kid != nullptr; kid = kid->getNextSibling())
    if (kid != old && !(moving && kid == child) && Unique(kid)) count.Add(kid);
  if (child->getNodeType() == DOMNode::DOCUMENT_FRAGMENT_NODE) {
    for (const DOMNode *kid = child->getFirstChild(); kid != nullptr; kid = kid->getNextSibling()) count.Add(kid);
  } else {
    count.Add(child);
  }
  // For example, a document with an element plus a fragment of [comment, element] gives elements =
  // 2, so this throws before the comment moves.
  if (count.elements > 1 || count.types > 1) throw DOMException(DOMException::HIERARCHY_REQUEST_ERR);
  if ((reference != nullptr && reference->getParentNode() != parent) || (old != nullptr && old->getParentNode() != parent))
    throw DOMException(DOMException::NOT_FOUND_ERR);
  // The child is not removed when it is itself the reference or the old node, since removing it
  // would take that node out of the document.
  if (moving && child != reference && child != old && Unique(child)) parent->removeChild(child);
}

}  // namespace dz
