// The XPath data model read straight off a Xerces tree.
//
// Node kinds: the document node is the root; elements, attributes,
// processing instructions and comments are themselves; every text node and
// every CDATA section is one text node (adjacent ones are not merged); an
// attribute that declares a namespace (xmlns, xmlns:p) is not an attribute
// but a namespace node of its own element. Entity reference nodes are
// transparent: their children are children of the reference's parent. The
// document type node and nodes of any other DOM type are not in the model.
//
// Names: a node made with a namespace has its local name and URI; a node
// made without one (a document parsed with namespaces off, say) has its
// whole qualified name as local name and no namespace. A namespace node has
// no namespace URI.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>

namespace dz::xpath {

using Node = const xercesc::DOMNode *;

enum class NodeKind : unsigned char { None, Root, Element, Attribute, Namespace, Text, Comment, Instruction };

NodeKind KindOf(Node n);

// Whether an attribute declares a namespace (its name is xmlns or xmlns:*).
bool IsNamespaceDeclaration(Node attribute);

// The namespace nodes of an element: for each prefix (and the default
// namespace) in scope, the nearest declaration of it on the element or an
// ancestor, unless that declaration undeclares it (an empty value); in
// document order of the declarations. Empty for any other node.
std::vector<Node> InScopeNamespaces(Node element);

// Navigation in the model (null at the end). Parent of an attribute or a
// namespace node is its element; the root and free nodes have none.
Node Parent(Node n);
Node FirstChild(Node n);
Node LastChild(Node n);
Node NextSibling(Node n);
Node PreviousSibling(Node n);

// The next node after `n` in document order within the subtree of `root`,
// children only (attributes are not visited), null after the last.
Node NextInSubtree(Node n, Node root);

// The nodes below `root` in document order (root excluded, attributes not
// visited). Faster than NextInSubtree for a whole subtree: it keeps the
// path it came down by, where asking the DOM for a node's parent costs a
// run-time type check.
class SubtreeWalker {
 public:
  // With `childrenOnly`, the walk visits the children of `root` alone.
  explicit SubtreeWalker(Node root, bool childrenOnly = false);
  // The next node, or null after the last.
  Node Next();

 private:
  std::vector<Node> path_;  // the DOM ancestors of at_, root first
  Node at_ = nullptr;       // the DOM node to look at next
  bool childrenOnly_;
};
// The next node after `n` in document order, skipping n's subtree.
Node NextSkippingSubtree(Node n, Node root);

// Names. LocalName and NamespaceUri never return null ("" instead). A
// namespace node's name is the prefix it binds ("" for the default).
const XMLCh *LocalName(Node n);
const XMLCh *NamespaceUri(Node n);
const XMLCh *QualifiedName(Node n);  // name(): "" for kinds without a name

// The string-value of a node, appended to `out`.
void AppendStringValue(Node n, std::u16string &out);
std::u16string StringValue(Node n);
// The node's string-value without copying when it is one piece of text (an
// attribute, a text node, an element with a single text child, ...); null
// otherwise.
const XMLCh *DirectStringValue(Node n);

// Whether `n` lies in the tree of its document (the root reaches it).
bool InDocumentTree(Node n);

// Sorts nodes into document order and removes duplicates.
void SortInDocumentOrder(std::vector<Node> &nodes);


}  // namespace dz::xpath
