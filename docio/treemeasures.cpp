#include "docio/treemeasures.h"

#include <vector>

namespace dz {

using xercesc::DOMNode;

namespace {

// The largest sum of weight() over the nodes of a downward path from `root`
// (root excluded), going down only into the children that children() gives,
// counting only as far as `limit`. Pre-order, keeping the path from the root:
// no parent look-ups.
template <class Weight, class Children>
size_t Deepest(const DOMNode *root, size_t limit, Weight weight, Children children) {
  std::vector<const DOMNode *> path;
  size_t onPath = 0, deepest = 0;  // onPath: the weights of the nodes in `path`
  const DOMNode *node = root != nullptr ? children(root) : nullptr;
  while (node != nullptr && deepest < limit) {
    const size_t here = onPath + weight(node);
    if (here > deepest) deepest = here;
    if (const DOMNode *child = children(node)) {
      path.push_back(node);
      onPath = here;
      node = child;
      continue;
    }
    const DOMNode *next = node->getNextSibling();
    while (next == nullptr && !path.empty()) {
      onPath -= weight(path.back());
      next = path.back()->getNextSibling();
      path.pop_back();
    }
    node = next;
  }
  return deepest < limit ? deepest : limit;
}

}  // namespace

size_t SubtreeDepth(const DOMNode *root, size_t limit) {
  auto level = [](const DOMNode *) -> size_t { return 1; };
  return Deepest(root, limit, level, [](const DOMNode *node) { return node->getFirstChild(); });
}

size_t ElementNesting(const DOMNode *root, size_t limit) {
  auto element = [](const DOMNode *node) -> size_t { return node->getNodeType() == DOMNode::ELEMENT_NODE ? 1 : 0; };
  auto children = [](const DOMNode *node) {
    return node->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE ? nullptr : node->getFirstChild();
  };
  if (root == nullptr) return 0;
  const size_t own = element(root);
  if (own >= limit) return limit;
  return own + Deepest(root, limit - own, element, children);
}

}  // namespace dz
