// Node navigation and properties: any node, a session standing for its
// current document. Only ZEPGetNodeType and ZEPGetNodeValue map DOM exceptions.
#include <xercesc/dom/impl/DOMCasts.hpp>

#include "docio/deepstack.h"
#include "domapi/frame.h"
#include "registry/heldnodes.h"

using namespace dz;

namespace {

constexpr DomCodes kValueCodes{DOMSTRING_SIZE_ERR, NO_MODIFICATION_ALLOWED_ERR};

// The node after `node` in document order, not counting its descendants and
// staying below `top`; null past the end.
DOMNode *NextOutside(DOMNode *node, const DOMNode *top) {
  for (; node != top; node = node->getParentNode())
    if (DOMNode *next = node->getNextSibling()) return next;
  return nullptr;
}

// Takes out the empty text nodes in the elements below `top` (detached, they
// stay with the document), where Xerces' normalize merges adjacent text nodes
// but keeps empty ones. A loop, not a recursion: the tree may be deep.
void DropEmptyText(DOMNode *top) {
  const auto type = top->getNodeType();
  if (type != DOMNode::ELEMENT_NODE && type != DOMNode::DOCUMENT_NODE && type != DOMNode::DOCUMENT_FRAGMENT_NODE)
    return;
  DOMNode *node = top->getFirstChild();
  while (node != nullptr) {
    DOMNode *next = node->getNodeType() == DOMNode::ELEMENT_NODE && node->getFirstChild() != nullptr
                        ? node->getFirstChild()
                        : NextOutside(node, top);
    if (node->getNodeType() == DOMNode::TEXT_NODE && static_cast<xercesc::DOMText *>(node)->getLength() == 0 &&
        !xercesc::castToNodeImpl(node->getParentNode())->isReadOnly())
      node->getParentNode()->removeChild(node);
    node = next;
  }
}

}  // namespace

// Any exception is reported with the function's own code.
DZ_EXPORT int32_t ZEPGetNodeType(uint64_t node, int32_t /*reserved*/, int32_t *type) {
  if (type == nullptr) return DZ_E_FAILURE;
  int32_t status = IntResult<DOMNode>(DZ_E_GET_NODE_TYPE, node, type, [](DOMNode *n) { return n->getNodeType(); });
  return status == DZ_E_FAILURE ? DZ_E_GET_NODE_TYPE : status;
}
DZ_EXPORT int32_t ZEPGetNodeName(uint64_t node, int32_t /*reserved*/, HostString *name) {
  return StringResult<DOMNode>(DZ_E_GET_NODE_NAME, node, name, [](DOMNode *n) { return n->getNodeName(); });
}
DZ_EXPORT int32_t ZEPGetNodeValue(uint64_t node, int32_t /*reserved*/, HostString *value) {
  return StringResult<DOMNode>(DZ_E_GET_NODE_VALUE, node, value, [](DOMNode *n) { return n->getNodeValue(); },
                               kValueCodes);
}
DZ_EXPORT int32_t ZEPGetFirstChild(uint64_t node, int32_t /*reserved*/, uint64_t *child) {
  return StepResult(DZ_E_GET_FIRST_CHILD, node, child, [](DOMNode *n) { return n->getFirstChild(); });
}
DZ_EXPORT int32_t ZEPGetLastChild(uint64_t node, int32_t /*reserved*/, uint64_t *child) {
  return StepResult(DZ_E_GET_LAST_CHILD, node, child, [](DOMNode *n) { return n->getLastChild(); });
}
// A missing parent or sibling is the function's own code.
DZ_EXPORT int32_t ZEPGetParentNode(uint64_t node, int32_t /*reserved*/, uint64_t *parent) {
  return StepResult(DZ_E_GET_PARENT_NODE, node, parent, [](DOMNode *n) { return n->getParentNode(); },
                    DZ_E_GET_PARENT_NODE);
}
DZ_EXPORT int32_t ZEPGetNextSibling(uint64_t node, int32_t /*reserved*/, uint64_t *sibling) {
  return StepResult(DZ_E_GET_NEXT_SIBLING, node, sibling, [](DOMNode *n) { return n->getNextSibling(); },
                    DZ_E_GET_NEXT_SIBLING);
}
DZ_EXPORT int32_t ZEPGetPreviousSibling(uint64_t node, int32_t /*reserved*/, uint64_t *sibling) {
  return StepResult(DZ_E_GET_PREVIOUS_SIBLING, node, sibling, [](DOMNode *n) { return n->getPreviousSibling(); },
                    DZ_E_GET_PREVIOUS_SIBLING);
}
DZ_EXPORT int32_t ZEPGetBaseName(uint64_t node, int32_t /*reserved*/, HostString *localName) {
  return StringResult<DOMNode>(DZ_E_GET_BASE_NAME, node, localName, [](DOMNode *n) { return n->getLocalName(); });
}
DZ_EXPORT int32_t ZEPGetPrefixName(uint64_t node, int32_t /*reserved*/, HostString *prefix) {
  return StringResult<DOMNode>(DZ_E_GET_PREFIX_NAME, node, prefix, [](DOMNode *n) { return n->getPrefix(); });
}
DZ_EXPORT int32_t ZEPGetNamespaceName(uint64_t node, int32_t /*reserved*/, HostString *namespaceURI) {
  return StringResult<DOMNode>(DZ_E_GET_NAMESPACE_NAME, node, namespaceURI,
                               [](DOMNode *n) { return n->getNamespaceURI(); });
}
DZ_EXPORT int32_t ZEPHasChildNodes(uint64_t node, uint8_t *result) {
  return FlagResult<DOMNode>(DZ_E_HAS_CHILD_NODES, node, result, [](DOMNode *n) { return n->hasChildNodes(); });
}
DZ_EXPORT int32_t ZEPHasAttributes(uint64_t node, uint8_t *result) {
  return FlagResult<DOMNode>(DZ_E_HAS_CHILD_NODES, node, result, [](DOMNode *n) { return n->hasAttributes(); });
}
DZ_EXPORT int32_t ZEPNormalize(uint64_t node) {
  return Action<DOMNode>(DZ_E_NORMALIZE, node, kUnguarded, [](DOMNode *n) {
    RunWithDeepStack(n, [n] { n->normalize(); });
    DropEmptyText(n);
  });
}

// The snapshot of the children, one new handle each.
DZ_EXPORT int32_t ZEPGetChildNodes(uint64_t node, int32_t /*reserved*/, HostArray *children) {
  return NodeArrayResult<DOMNode>(DZ_E_GET_CHILD_NODES, node, children, [](DOMNode *n) { return n->getChildNodes(); });
}

// The live child list itself. Nodes that cannot have children all share one
// empty list, which belongs to no node and so outlives any of them.
DZ_EXPORT int32_t ZEPGetChildNodeList(uint64_t node, int32_t /*reserved*/, uint64_t *list) {
  if (list == nullptr) return DZ_E_FAILURE;
  *list = 0;
  DOMNode *n = Resolve<DOMNode>(node);
  if (n == nullptr) return DZ_E_GET_CHILD_NODES;
  return Guard(kUnguarded, [&] {
    switch (n->getNodeType()) {
      case DOMNode::TEXT_NODE:
      case DOMNode::CDATA_SECTION_NODE:
      case DOMNode::COMMENT_NODE:
      case DOMNode::PROCESSING_INSTRUCTION_NODE:
      case DOMNode::NOTATION_NODE: *list = HandOut(n->getChildNodes(), nullptr); break;
      default: *list = HandOut(n->getChildNodes(), n); break;
    }
    return 0;
  });
}

DZ_EXPORT int32_t ZEPGetAttributes(uint64_t node, int32_t /*reserved*/, uint64_t *map) {
  if (map == nullptr) return DZ_E_FAILURE;
  *map = 0;
  DOMNode *n = Resolve<DOMNode>(node);
  if (n == nullptr) return DZ_E_GET_ATTRIBUTES;
  return Guard(kUnguarded, [&] {
    *map = HandOut(n->getAttributes(), n);
    return 0;
  });
}

// From any node back to the session that owns its document (0 when none).
DZ_EXPORT int32_t ZEPGetOwnerDocument(uint64_t node, int32_t /*reserved*/, uint64_t *session) {
  if (session == nullptr) return DZ_E_FAILURE;
  *session = 0;
  DOMNode *n = Resolve<DOMNode>(node);
  if (n == nullptr) return DZ_E_GET_OWNER_DOCUMENT;
  return Guard(kUnguarded, [&] {
    DOMNode *document = n->getOwnerDocument();
    if (document != nullptr) *session = HandOut(HeldNodes().Find(document));
    return 0;
  });
}

// The output is never cleared: on rejection it keeps what the host put there.
DZ_EXPORT int32_t ZEPCloneNode(uint64_t node, uint8_t deep, uint64_t *copy) {
  if (copy == nullptr) return DZ_E_FAILURE;
  DOMNode *n = Resolve<DOMNode>(node);
  if (n == nullptr) return DZ_E_CLONE_NODE;
  // A copy of a document would be a document that no session owns, and
  // nothing would ever release it; a document type that belongs to no
  // document has no storage for a copy (Xerces would fault): neither is copied.
  if (n->getNodeType() == DOMNode::DOCUMENT_NODE ||
      (n->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE && n->getOwnerDocument() == nullptr))
    return DZ_DOM_NOT_SUPPORTED;
  return Guard(kUnguarded, [&] {
    DOMNode *clone = deep != 0 ? RunWithDeepStack(n, [n] { return n->cloneNode(true); }) : n->cloneNode(false);
    // Xerces copies a leaf node's flags with it, "first child" among them:
    // put anywhere but first, the copy would answer that it has no previous
    // sibling.
    if (clone != nullptr) xercesc::castToNodeImpl(clone)->isFirstChild(false);
    if (clone != nullptr) *copy = HandOut(clone);
    return 0;
  });
}

DZ_EXPORT int32_t ZEPIsSupported(uint64_t node, HostString *feature, HostString *version, uint8_t *result) {
  if (result == nullptr) return DZ_E_FAILURE;
  *result = 0;
  DOMNode *n = Resolve<DOMNode>(node);
  if (n == nullptr) return DZ_E_IS_SUPPORTED;
  return Guard(kUnguarded, [&] {
    InText f(feature), v(version);
    *result = n->isSupported(f, v) ? 1 : 0;
    return 0;
  });
}
