/*
 * Presents a Xerces DOM as the XPath data model. Entity reference nodes are transparent, so their
 * children count as children of the enclosing node. Attributes named xmlns or xmlns:p are
 * namespace nodes, and text and CDATA nodes are both text. The navigation helpers skip DOM nodes
 * that have no place in the model and enter entity references. SubtreeWalker supplies the preorder
 * walk used for string-values and for large sorts. SortInDocumentOrder orders a node-set in two
 * ways: small sets by comparing each node's path from the root, large or deep sets by one walk of
 * the whole document.
 */
#include "xpath/nodes.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUniDefs.hpp>

namespace dz::xpath {

using xercesc::DOMNode;

namespace {

// Returned in place of a missing name, URI or value, so callers of these functions get a string
// rather than null.
const XMLCh kEmpty[] = {0};
const XMLCh kXmlns[] = {u'x', u'm', u'l', u'n', u's', 0};

// DOM types that are children in the model.
bool IsChildType(DOMNode::NodeType t) {
  return t == DOMNode::ELEMENT_NODE || t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE ||
         t == DOMNode::COMMENT_NODE || t == DOMNode::PROCESSING_INSTRUCTION_NODE;
}

// The DOM node after `c` among its siblings, climbing out of entity
// references whose children are used up.
Node DomAfter(Node c) {
  while (c != nullptr) {
    if (Node s = c->getNextSibling()) return s;
    c = c->getParentNode();
    if (c == nullptr || c->getNodeType() != DOMNode::ENTITY_REFERENCE_NODE) return nullptr;
  }
  return nullptr;
}

// The mirror of DomAfter, moving toward earlier siblings.
Node DomBefore(Node c) {
  while (c != nullptr) {
    if (Node s = c->getPreviousSibling()) return s;
    c = c->getParentNode();
    if (c == nullptr || c->getNodeType() != DOMNode::ENTITY_REFERENCE_NODE) return nullptr;
  }
  return nullptr;
}

// The first model child at or after the DOM node `c`, entering entity
// references.
Node SettleForward(Node c) {
  while (c != nullptr) {
    const DOMNode::NodeType t = c->getNodeType();
    if (IsChildType(t)) return c;
    if (t == DOMNode::ENTITY_REFERENCE_NODE && c->getFirstChild() != nullptr) {
      c = c->getFirstChild();
      continue;
    }
    c = DomAfter(c);
  }
  return nullptr;
}

Node SettleBackward(Node c) {
  while (c != nullptr) {
    const DOMNode::NodeType t = c->getNodeType();
    if (IsChildType(t)) return c;
    if (t == DOMNode::ENTITY_REFERENCE_NODE && c->getLastChild() != nullptr) {
      c = c->getLastChild();
      continue;
    }
    c = DomBefore(c);
  }
  return nullptr;
}

// Only elements and the document have model children; an attribute's DOM text children are not
// model children.
bool HasChildren(Node n) {
  const DOMNode::NodeType t = n->getNodeType();
  return t == DOMNode::ELEMENT_NODE || t == DOMNode::DOCUMENT_NODE;
}

// Appends the text below `n` (its text and CDATA descendants, through entity
// references).
void AppendDescendantText(Node n, std::u16string &out) {
  SubtreeWalker walk(n);
  while (Node c = walk.Next()) {
    const DOMNode::NodeType t = c->getNodeType();
    if (t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE) out += c->getNodeValue();
  }
}

}  // namespace

// Only an element, document or attribute root is walked, starting at its first DOM child. The root
// itself is never returned by Next.
SubtreeWalker::SubtreeWalker(Node root, bool childrenOnly) : childrenOnly_(childrenOnly) {
  const DOMNode::NodeType t = root->getNodeType();
  if (t != DOMNode::ELEMENT_NODE && t != DOMNode::DOCUMENT_NODE && t != DOMNode::ATTRIBUTE_NODE) return;
  at_ = root->getFirstChild();
}

// A preorder walk. It enters elements unless childrenOnly_ is set, and always enters entity
// references, so even a children-only walk yields the contents of entity references. path_ holds
// the entered ancestors, so the walk can resume at each one's next sibling when a branch ends.
// Entity references and other non-model nodes are passed over without being returned.
Node SubtreeWalker::Next() {
  while (at_ != nullptr) {
    Node n = at_;
    const DOMNode::NodeType t = n->getNodeType();
    Node child = (t == DOMNode::ELEMENT_NODE && !childrenOnly_) || t == DOMNode::ENTITY_REFERENCE_NODE
                     ? n->getFirstChild()
                     : nullptr;
    if (child != nullptr) {
      path_.push_back(n);
      at_ = child;
    } else {
      at_ = n->getNextSibling();
      while (at_ == nullptr && !path_.empty()) {
        at_ = path_.back()->getNextSibling();
        path_.pop_back();
      }
    }
    if (IsChildType(t)) return n;
  }
  return nullptr;
}

bool IsNamespaceDeclaration(Node a) {
  const XMLCh *name = a->getNodeName();
  // startsWith guarantees five units before the terminator, so name[5] is within the string.
  return xercesc::XMLString::startsWith(name, kXmlns) && (name[5] == 0 || name[5] == u':');
}

// The prefix a namespace declaration binds ("" for the default namespace).
static const XMLCh *DeclaredPrefix(Node declaration) {
  const XMLCh *name = declaration->getNodeName();
  return name + (name[5] == u':' ? 6 : 5);
}

// Walks from the element up through its ancestors, keeping only the nearest declaration of each
// prefix. Each element's block is reversed here and the whole list is reversed at the end, so
// outer declarations come first and each element's own declarations keep their attribute-map
// order. For example, with a root declaring a and b, and a child declaring c and then b, the
// result is a, c, b.
std::vector<Node> InScopeNamespaces(Node element) {
  std::vector<Node> found;  // nearest first, prefixes not yet seen
  std::vector<const XMLCh *> prefixes;
  for (Node e = element; e != nullptr && e->getNodeType() == DOMNode::ELEMENT_NODE; e = Parent(e)) {
    const xercesc::DOMNamedNodeMap *map = e->getAttributes();
    const size_t before = found.size();
    for (XMLSize_t i = 0, count = map != nullptr ? map->getLength() : 0; i < count; ++i) {
      Node a = map->item(i);
      if (!IsNamespaceDeclaration(a)) continue;
      const XMLCh *prefix = DeclaredPrefix(a);
      bool seen = false;
      for (const XMLCh *p : prefixes) seen = seen || xercesc::XMLString::equals(p, prefix);
      if (seen) continue;
      prefixes.push_back(prefix);
      found.push_back(a);
    }
    // This element's declarations go before those found nearer, once the
    // list is reversed into document order.
    std::reverse(found.begin() + static_cast<std::ptrdiff_t>(before), found.end());
  }
  std::reverse(found.begin(), found.end());
  std::vector<Node> nodes;
  for (Node a : found) {
    const XMLCh *value = a->getNodeValue();
    // Declarations with an empty value are dropped only after shadowing is settled, so
    // `xmlns:p=""` hides an outer binding of p without producing a node of its own.
    if (value != nullptr && *value != 0) nodes.push_back(a);
  }
  return nodes;
}

NodeKind KindOf(Node n) {
  switch (n->getNodeType()) {
    case DOMNode::DOCUMENT_NODE: return NodeKind::Root;
    case DOMNode::ELEMENT_NODE: return NodeKind::Element;
    case DOMNode::ATTRIBUTE_NODE: return IsNamespaceDeclaration(n) ? NodeKind::Namespace : NodeKind::Attribute;
    case DOMNode::TEXT_NODE:
    case DOMNode::CDATA_SECTION_NODE: return NodeKind::Text;
    case DOMNode::COMMENT_NODE: return NodeKind::Comment;
    case DOMNode::PROCESSING_INSTRUCTION_NODE: return NodeKind::Instruction;
    // Entity references, document types and any other DOM types have no kind in the model.
    default: return NodeKind::None;
  }
}

Node Parent(Node n) {
  // The owner element may be nullptr for an attribute that is not attached to an element.
  if (n->getNodeType() == DOMNode::ATTRIBUTE_NODE) return static_cast<const xercesc::DOMAttr *>(n)->getOwnerElement();
  Node p = n->getParentNode();
  while (p != nullptr && p->getNodeType() == DOMNode::ENTITY_REFERENCE_NODE) p = p->getParentNode();
  return p;
}

Node FirstChild(Node n) { return HasChildren(n) ? SettleForward(n->getFirstChild()) : nullptr; }
Node LastChild(Node n) { return HasChildren(n) ? SettleBackward(n->getLastChild()) : nullptr; }

Node NextSibling(Node n) {
  // Attribute and namespace nodes have no siblings in the model.
  if (n->getNodeType() == DOMNode::ATTRIBUTE_NODE) return nullptr;
  return SettleForward(DomAfter(n));
}

Node PreviousSibling(Node n) {
  if (n->getNodeType() == DOMNode::ATTRIBUTE_NODE) return nullptr;
  return SettleBackward(DomBefore(n));
}

// Returns the first node after the whole subtree of n in document order. It climbs no higher than
// root and gives nullptr once root is reached.
Node NextSkippingSubtree(Node n, Node root) {
  while (n != nullptr && n != root) {
    if (Node s = NextSibling(n)) return s;
    n = Parent(n);
  }
  return nullptr;
}

// One step of a preorder walk below root: into the first child if there is one, otherwise past the
// subtree.
Node NextInSubtree(Node n, Node root) {
  if (Node c = FirstChild(n)) return c;
  return NextSkippingSubtree(n, root);
}

const XMLCh *LocalName(Node n) {
  switch (n->getNodeType()) {
    case DOMNode::ATTRIBUTE_NODE:
      if (IsNamespaceDeclaration(n)) return DeclaredPrefix(n);
      [[fallthrough]];
    case DOMNode::ELEMENT_NODE: {
      const XMLCh *local = n->getLocalName();
      // getLocalName is null for nodes created without namespace support, and the full node name
      // is used then.
      return local != nullptr && *local != 0 ? local : n->getNodeName();
    }
    // A processing instruction's node name is its target.
    case DOMNode::PROCESSING_INSTRUCTION_NODE: return n->getNodeName();
    default: return kEmpty;
  }
}

const XMLCh *NamespaceUri(Node n) {
  const DOMNode::NodeType t = n->getNodeType();
  // Namespace nodes and every kind other than element and attribute have the empty URI.
  if (t != DOMNode::ELEMENT_NODE && (t != DOMNode::ATTRIBUTE_NODE || IsNamespaceDeclaration(n))) return kEmpty;
  const XMLCh *uri = n->getNamespaceURI();
  return uri != nullptr ? uri : kEmpty;
}

const XMLCh *QualifiedName(Node n) {
  switch (n->getNodeType()) {
    case DOMNode::ATTRIBUTE_NODE:
      if (IsNamespaceDeclaration(n)) return DeclaredPrefix(n);
      return n->getNodeName();
    case DOMNode::ELEMENT_NODE:
    case DOMNode::PROCESSING_INSTRUCTION_NODE: return n->getNodeName();
    default: return kEmpty;
  }
}

// Returns an existing DOM string when the value needs no building: the node's own value, or a
// single text or CDATA child. nullptr means the descendants must be joined, for example for an
// element whose only child is an entity reference.
const XMLCh *DirectStringValue(Node n) {
  switch (n->getNodeType()) {
    case DOMNode::TEXT_NODE:
    case DOMNode::CDATA_SECTION_NODE:
    case DOMNode::COMMENT_NODE:
    case DOMNode::PROCESSING_INSTRUCTION_NODE: {
      const XMLCh *v = n->getNodeValue();
      return v != nullptr ? v : kEmpty;
    }
    case DOMNode::ELEMENT_NODE:
    case DOMNode::ATTRIBUTE_NODE:
    case DOMNode::DOCUMENT_NODE: {
      Node c = n->getFirstChild();
      if (c == nullptr) return kEmpty;
      const DOMNode::NodeType t = c->getNodeType();
      if ((t == DOMNode::TEXT_NODE || t == DOMNode::CDATA_SECTION_NODE) && c->getNextSibling() == nullptr)
        return c->getNodeValue();
      return nullptr;
    }
    default: return kEmpty;
  }
}

void AppendStringValue(Node n, std::u16string &out) {
  if (const XMLCh *direct = DirectStringValue(n)) {
    out += direct;
    return;
  }
  AppendDescendantText(n, out);
}

std::u16string StringValue(Node n) {
  std::u16string s;
  AppendStringValue(n, s);
  return s;
}

bool InDocumentTree(Node n) {
  // An attribute counts as part of the tree when its owner element is.
  if (n->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
    n = static_cast<const xercesc::DOMAttr *>(n)->getOwnerElement();
    if (n == nullptr) return false;
  }
  for (;;) {
    const DOMNode::NodeType t = n->getNodeType();
    if (t == DOMNode::DOCUMENT_NODE) return true;
    // Reached when n started as text inside an attribute value, whose parent chain passes through
    // the attribute.
    if (t == DOMNode::ATTRIBUTE_NODE) return false;  // the text of an attribute
    n = n->getParentNode();
    if (n == nullptr) return false;
  }
}

// ---- Document order ------------------------------------------------------------
//
// Each node's place is its path from the root: at every level the node's
// index among its parent's DOM children (entity references counted as the
// nodes they are), or, for an attribute or namespace node, its index in its
// element's attribute map, tagged to come before the element's children.
// Indices are numbered once per parent for the whole sort, so a sort costs
// the depths of its nodes plus the children of the parents it meets.

namespace {

// A node's key is its list of steps from the top down. A child step sets bit 32 above its index,
// while an attribute step is its bare index, so an element's attributes and namespace nodes sort
// before its children. Because an ancestor's key is a prefix of its descendants' keys,
// lexicographic order puts it first. For example, an attribute step of 3 is below a first-child
// step of 2^32.
class OrderKeys {
 public:
  explicit OrderKeys(size_t nodes) {
    keys_.reserve(nodes * 4);
    index_.reserve(nodes * 4);
  }

  // Appends the path of `n` to keys_; returns its [begin, end).
  std::pair<size_t, size_t> Add(Node n) {
    // Climbs until a node has no parent or no owner element, then reverses the steps so they read
    // from the top down.
    const size_t begin = keys_.size();
    for (Node at = n;;) {
      Node parent;
      uint64_t step;
      if (at->getNodeType() == DOMNode::ATTRIBUTE_NODE) {
        parent = static_cast<const xercesc::DOMAttr *>(at)->getOwnerElement();
        if (parent == nullptr) break;
        step = IndexOf(at, parent, true);
      } else {
        parent = at->getParentNode();
        if (parent == nullptr) break;
        step = uint64_t{1} << 32 | IndexOf(at, parent, false);
      }
      keys_.push_back(step);
      at = parent;
    }
    std::reverse(keys_.begin() + static_cast<std::ptrdiff_t>(begin), keys_.end());
    return {begin, keys_.size()};
  }

  size_t Size() const { return keys_.size(); }

  bool Less(std::pair<size_t, size_t> a, std::pair<size_t, size_t> b) const {
    return std::lexicographical_compare(keys_.begin() + static_cast<std::ptrdiff_t>(a.first),
                                        keys_.begin() + static_cast<std::ptrdiff_t>(a.second),
                                        keys_.begin() + static_cast<std::ptrdiff_t>(b.first),
                                        keys_.begin() + static_cast<std::ptrdiff_t>(b.second));
  }

 private:
  // The first lookup under a parent numbers all of its children, or all of its attributes, at
  // once; later siblings are then found in the cache. A node missing from the list gets the count,
  // which places it after all of them.
  uint32_t IndexOf(Node n, Node parent, bool attribute) {
    auto it = index_.find(n);
    if (it != index_.end()) return it->second;
    uint32_t i = 0;
    if (attribute) {
      const xercesc::DOMNamedNodeMap *map = parent->getAttributes();
      const XMLSize_t count = map != nullptr ? map->getLength() : 0;
      for (XMLSize_t k = 0; k < count; ++k) index_[map->item(k)] = i++;
    } else {
      for (Node c = parent->getFirstChild(); c != nullptr; c = c->getNextSibling()) index_[c] = i++;
    }
    it = index_.find(n);
    return it != index_.end() ? it->second : i;
  }

  std::vector<uint64_t> keys_;
  std::unordered_map<Node, uint32_t> index_;
};

}  // namespace

namespace {

// A set of nodes for membership tests: open addressing over a power of two.
class NodeTable {
 public:
  // Capacity is at least 16 and at least twice the node count; 20 nodes give 64 slots. Keeping the
  // table at most half full means every probe reaches an empty slot. A node that appears twice is
  // stored only once.
  explicit NodeTable(const std::vector<Node> &nodes) {
    size_t size = 16;
    while (size < nodes.size() * 2) size *= 2;
    slots_.assign(size, nullptr);
    mask_ = size - 1;
    for (Node n : nodes) {
      size_t i = Hash(n);
      while (slots_[i] != nullptr && slots_[i] != n) i = (i + 1) & mask_;
      slots_[i] = n;
    }
  }
  bool Has(Node n) const {
    for (size_t i = Hash(n);; i = (i + 1) & mask_) {
      if (slots_[i] == n) return true;
      if (slots_[i] == nullptr) return false;
    }
  }

 private:
  size_t Hash(Node n) const {
    // Drops the low four bits of the address, multiplies by a fixed constant, and masks the result
    // into the table.
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(n) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask_;
  }
  std::vector<Node> slots_;
  size_t mask_ = 0;
};

// Large sets: one walk of the document picks the members in order.
void SortByWalk(std::vector<Node> &nodes) {
  const NodeTable members(nodes);
  bool attributes = false;
  for (Node n : nodes) attributes = attributes || n->getNodeType() == DOMNode::ATTRIBUTE_NODE;
  Node root = nodes.front();
  if (root->getNodeType() == DOMNode::ATTRIBUTE_NODE) root = static_cast<const xercesc::DOMAttr *>(root)->getOwnerElement();
  if (root->getNodeType() != DOMNode::DOCUMENT_NODE) root = root->getOwnerDocument();
  std::vector<Node> sorted;
  sorted.reserve(nodes.size());
  auto take = [&](Node n) {
    if (members.Has(n)) sorted.push_back(n);
    if (!attributes || n->getNodeType() != DOMNode::ELEMENT_NODE) return;
    const xercesc::DOMNamedNodeMap *map = n->getAttributes();
    for (XMLSize_t i = 0, count = map != nullptr ? map->getLength() : 0; i < count; ++i)
      if (members.Has(map->item(i))) sorted.push_back(map->item(i));
  };
  // The document node comes first in document order, so it is taken before the walk.
  take(root);
  SubtreeWalker walk(root);
  while (Node n = walk.Next()) take(n);
  nodes.swap(sorted);
}

// From this many nodes on, a walk of the document is cheaper than working
// out each node's path.
constexpr size_t kSortByWalk = 4096;
// Path steps that the nodes of a smaller set may take in all; beyond it,
// the nodes are deep enough that the walk is cheaper too.
constexpr size_t kKeyBudget = 1 << 20;

}  // namespace

// Sets of fewer than two nodes are already in order. Large sets are sorted by a walk; smaller ones
// are sorted by path keys, switching to a walk as soon as the keys grow past kKeyBudget.
void SortInDocumentOrder(std::vector<Node> &nodes) {
  if (nodes.size() < 2) return;
  if (nodes.size() >= kSortByWalk) {
    SortByWalk(nodes);
    return;
  }
  OrderKeys keys(nodes.size());
  std::vector<std::pair<size_t, size_t>> spans;
  spans.reserve(nodes.size());
  for (Node n : nodes) {
    spans.push_back(keys.Add(n));
    if (keys.Size() > kKeyBudget) {  // deep nodes: walking is cheaper
      SortByWalk(nodes);
      return;
    }
  }
  std::vector<size_t> order(nodes.size());
  std::iota(order.begin(), order.end(), size_t{0});
  // Indices are sorted rather than nodes, so each comparison can find its key span. Equal nodes
  // have equal keys, so duplicates end up adjacent.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys.Less(spans[a], spans[b]); });
  std::vector<Node> sorted;
  sorted.reserve(nodes.size());
  for (size_t i : order)
    if (sorted.empty() || sorted.back() != nodes[i]) sorted.push_back(nodes[i]);
  nodes.swap(sorted);
}

}  // namespace dz::xpath
