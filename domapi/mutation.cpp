// Tree mutation: any node, a session standing for its current document (also
// as a child or reference argument). All DOM calls are guarded.
//
// Ownership: a node put into a tree stops being free-standing; a node
// replaced out of a tree becomes free-standing under the session owning its
// document; a removed node loses one handle reference and is released when
// that was its last. The record is updated only after the DOM call succeeded.
#include "docio/deepstack.h"
#include "domapi/attrmap.h"
#include "domapi/frame.h"
#include "domapi/insertion.h"
#include "registry/ownership.h"

using namespace dz;

namespace {

constexpr DomCodes kPrefixCodes{NAMESPACE_ERR};
constexpr DomCodes kValueCodes{NO_MODIFICATION_ALLOWED_ERR};
constexpr DomCodes kTextCodes{DOMSTRING_SIZE_ERR, NO_MODIFICATION_ALLOWED_ERR};
constexpr DomCodes kAppendCodes{HIERARCHY_REQUEST_ERR, WRONG_DOCUMENT_ERR, NO_MODIFICATION_ALLOWED_ERR};
constexpr DomCodes kInsertCodes{HIERARCHY_REQUEST_ERR, WRONG_DOCUMENT_ERR, NO_MODIFICATION_ALLOWED_ERR,
                                NOT_FOUND_ERR};
constexpr DomCodes kRemoveCodes{NO_MODIFICATION_ALLOWED_ERR, NOT_FOUND_ERR};

// A document type made by the implementation belongs to no document until
// it is put into one, and its handle then goes with that document (released
// with it). Xerces makes such a type the document's before it looks for the
// reference (or old) child, and cannot undo that when the child is not
// there, so that case is refused before Xerces sees it: the same NOT_FOUND_ERR
// as Xerces would raise, only with the type left to no document.
bool IsLooseType(const DOMNode *node) {
  return node->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE && node->getOwnerDocument() == nullptr;
}
bool AdoptsThenMisses(const DOMNode *parent, const DOMNode *child, const DOMNode *reference, bool replacing) {
  if (parent->getNodeType() != DOMNode::DOCUMENT_NODE || !IsLooseType(child) || reference == nullptr ||
      reference->getParentNode() == parent)
    return false;
  const auto *document = dynamic_cast<const DOMDocument *>(parent);
  return document != nullptr && (document->getDoctype() == nullptr ||
                                 (replacing && reference->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE));
}

}  // namespace

// A prefix that could not be written (a reserved prefix or namespace bound
// otherwise), and one that would give an attribute the name of another of
// its element's, are namespace errors.
DZ_EXPORT int32_t ZEPSetPrefixName(uint64_t node, int32_t /*reserved*/, HostString *prefix) {
  return TextAction<DOMNode>(DZ_E_SET_PREFIX_NAME, node, prefix, kPrefixCodes,
                             [](DOMNode *n, const XMLCh *p) { SetPrefix(n, p); });
}
DZ_EXPORT int32_t ZEPSetNodeValue(uint64_t node, int32_t /*reserved*/, HostString *value) {
  return TextAction<DOMNode>(DZ_E_SET_NODE_VALUE, node, value, kValueCodes, [](DOMNode *n, const XMLCh *v) {
    BuryValue(n);
    n->setNodeValue(v);
  });
}
// A document type that belongs to no document has the empty text of every
// document type; Xerces would look for that text's storage in the missing
// document and fault. A document's text is its element's (the DOM gives
// none): the text of all its descendants, as for an element.
DZ_EXPORT int32_t ZEPGetText(uint64_t node, HostString *text) {
  return StringResult<DOMNode>(
      DZ_E_GET_TEXT, node, text,
      [](DOMNode *n) -> const XMLCh * {
        if (n->getNodeType() == DOMNode::DOCUMENT_TYPE_NODE && n->getOwnerDocument() == nullptr) return u"";
        if (n->getNodeType() == DOMNode::DOCUMENT_NODE) {
          n = static_cast<DOMDocument *>(n)->getDocumentElement();
          if (n == nullptr) return u"";
        }
        return RunWithDeepStack(n, [n] { return n->getTextContent(); });
      },
      kTextCodes);
}
// On an element or fragment the children are replaced by one text node (the
// old ones stay in the document, detached); empty text leaves no child at
// all (Xerces would add an empty text node).
DZ_EXPORT int32_t ZEPSetText(uint64_t node, HostString *text) {
  return TextAction<DOMNode>(DZ_E_SET_TEXT, node, text, kTextCodes, [](DOMNode *n, const XMLCh *t) {
    BuryValue(n);
    const auto type = n->getNodeType();
    const bool holdsText = type == DOMNode::ELEMENT_NODE || type == DOMNode::DOCUMENT_FRAGMENT_NODE ||
                           type == DOMNode::ENTITY_NODE || type == DOMNode::ENTITY_REFERENCE_NODE;
    if (holdsText && *t == 0) {
      RefuseReadOnly(n);
      while (DOMNode *child = n->getFirstChild()) n->removeChild(child);
      return;
    }
    n->setTextContent(t);
  });
}

// A node appended to itself is refused before the DOM sees it.
DZ_EXPORT int32_t ZEPAppendChild(uint64_t parent, uint64_t child) {
  DOMNode *p = Resolve<DOMNode>(parent);
  DOMNode *c = Resolve<DOMNode>(child);
  if (p == nullptr) return DZ_E_APPEND_CHILD_PARENT;
  if (c == nullptr || c == p) return DZ_E_APPEND_CHILD_CHILD;
  MarkChanged(p);
  const bool loose = IsLooseType(c);
  return Guard(kAppendCodes, [&] {
    PrepareInsertion(p, c, nullptr, nullptr);
    p->appendChild(c);
    PutIntoTree(c, loose);
    return 0;
  });
}

// The reference child comes before the new child. A reference that is not a
// live node handle counts as none: the new child is appended. A node inserted
// into itself is a hierarchy error (the DOM would accept it and make the node
// its own parent).
DZ_EXPORT int32_t ZEPInsertBefore(uint64_t parent, uint64_t referenceChild, uint64_t newChild) {
  DOMNode *p = Resolve<DOMNode>(parent);
  DOMNode *reference = Resolve<DOMNode>(referenceChild);
  DOMNode *child = Resolve<DOMNode>(newChild);
  if (p == nullptr) return DZ_E_INSERT_BEFORE_PARENT;
  if (child == nullptr) return DZ_E_INSERT_BEFORE_CHILD;
  if (child == p) return kInsertCodes.StatusFor(HIERARCHY_REQUEST_ERR);
  if (AdoptsThenMisses(p, child, reference, false)) return kInsertCodes.StatusFor(NOT_FOUND_ERR);
  MarkChanged(p);
  const bool loose = IsLooseType(child);
  return Guard(kInsertCodes, [&] {
    PrepareInsertion(p, child, reference, nullptr);
    p->insertBefore(child, reference);
    PutIntoTree(child, loose);
    return 0;
  });
}

// The new child comes before the old one. A parent given as its own new child
// is a hierarchy error, as for an insertion. A child replaced by itself stays
// where it is (Xerces would take it out). The old child, once out of the
// tree, is held for the session owning its document, so closing its handle
// releases it.
DZ_EXPORT int32_t ZEPReplaceChild(uint64_t parent, uint64_t newChild, uint64_t oldChild) {
  DOMNode *p = Resolve<DOMNode>(parent);
  DOMNode *fresh = Resolve<DOMNode>(newChild);
  DOMNode *old = Resolve<DOMNode>(oldChild);
  if (p == nullptr) return DZ_E_REPLACE_CHILD_PARENT;
  if (fresh == nullptr) return DZ_E_REPLACE_CHILD_NEW;
  if (old == nullptr) return DZ_E_REPLACE_CHILD_OLD;
  if (fresh == p) return kInsertCodes.StatusFor(HIERARCHY_REQUEST_ERR);
  if (AdoptsThenMisses(p, fresh, old, true)) return kInsertCodes.StatusFor(NOT_FOUND_ERR);
  if (fresh == old) {
    return Guard(kInsertCodes, [&] {
      RefuseReadOnly(p);
      if (old->getParentNode() != p) throw DOMException(NOT_FOUND_ERR);
      return 0;
    });
  }
  MarkChanged(p);
  const bool loose = IsLooseType(fresh);
  return Guard(kInsertCodes, [&] {
    PrepareInsertion(p, fresh, nullptr, old);
    DOMNode *replaced = p->replaceChild(fresh, old);
    PutIntoTree(fresh, loose);
    HoldTakenOut(replaced);
    return 0;
  });
}

// Consumes one reference of the child's handle; with the last one the child
// is released with its subtree (every handle into it becomes a tombstone).
// With references left the handle keeps naming the detached child.
DZ_EXPORT int32_t ZEPRemoveChild(uint64_t parent, uint64_t child) {
  DOMNode *p = Resolve<DOMNode>(parent);
  DOMNode *c = Resolve<DOMNode>(child);
  if (p == nullptr) return DZ_E_REMOVE_CHILD_PARENT;
  if (c == nullptr) return DZ_E_REMOVE_CHILD_CHILD;
  MarkChanged(p);
  return Guard(kRemoveCodes, [&] {
    DropRemoved(p->removeChild(c));
    return 0;
  });
}
