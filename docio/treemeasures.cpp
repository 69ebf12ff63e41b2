#include "docio/treemeasures.h"

#include <vector>

namespace dz {

size_t SubtreeDepth(const xercesc::DOMNode *root, size_t limit) {
  // Pre-order, keeping the path from the root: two calls per node, no
  // parent look-ups.
  std::vector<const xercesc::DOMNode *> path;
  size_t deepest = 0;
  const xercesc::DOMNode *node = root != nullptr ? root->getFirstChild() : nullptr;
  while (node != nullptr) {
    if (path.size() + 1 > deepest) {
      deepest = path.size() + 1;
      if (deepest >= limit) return limit;
    }
    if (const xercesc::DOMNode *child = node->getFirstChild()) {
      path.push_back(node);
      node = child;
      continue;
    }
    const xercesc::DOMNode *next = node->getNextSibling();
    while (next == nullptr && !path.empty()) {
      next = path.back()->getNextSibling();
      path.pop_back();
    }
    node = next;
  }
  return deepest;
}

size_t ElementNesting(const xercesc::DOMNode *root, size_t limit) {
  using xercesc::DOMNode;
  auto element = [](const DOMNode *node) -> size_t { return node->getNodeType() == DOMNode::ELEMENT_NODE ? 1 : 0; };
  auto children = [](const DOMNode *node) {
    return node->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE ? nullptr : node->getFirstChild();
  };
  if (root == nullptr) return 0;
  // Pre-order as in SubtreeDepth, with the elements on the path counted.
  std::vector<const DOMNode *> path;
  size_t nesting = element(root), deepest = nesting;
  const DOMNode *node = children(root);
  while (node != nullptr && deepest < limit) {
    const size_t here = nesting + element(node);
    if (here > deepest) deepest = here;
    if (const DOMNode *child = children(node)) {
      path.push_back(node);
      nesting = here;
      node = child;
      continue;
    }
    const DOMNode *next = node->getNextSibling();
    while (next == nullptr && !path.empty()) {
      nesting -= element(path.back());
      next = path.back()->getNextSibling();
      path.pop_back();
    }
    node = next;
  }
  return deepest < limit ? deepest : limit;
}

}  // namespace dz
