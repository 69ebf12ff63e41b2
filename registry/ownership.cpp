#include "registry/ownership.h"

#include <atomic>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/impl/DOMAttrImpl.hpp>

#include "docio/deepstack.h"
#include "registry/handleregistry.h"
#include "registry/heldnodes.h"

namespace dz {

using namespace xercesc;

namespace {

std::atomic<DocumentReleaseHook> gDocumentReleaseHook{nullptr};

Session *SessionNamed(uint64_t handle) {
  Resolved r = Registry().Lookup(handle);
  return r.kind == Kind::Session ? static_cast<Session *>(r.object) : nullptr;
}

bool InTree(const DOMNode *node) {
  if (node->getParentNode() != nullptr) return true;
  return node->getNodeType() == DOMNode::ATTRIBUTE_NODE && static_cast<const DOMAttr *>(node)->getOwnerElement() != nullptr;
}

// Takes the ID attributes of a subtree out of their document's ID index, so
// that an ID look-up can never return a released element.
void LeaveIdIndexDeep(DOMNode *root) {
  std::vector<DOMNode *> pending{root};
  while (!pending.empty()) {
    DOMNode *node = pending.back();
    pending.pop_back();
    if (node->getNodeType() == DOMNode::ELEMENT_NODE) {
      DOMNamedNodeMap *attributes = node->getAttributes();
      for (XMLSize_t i = 0, n = attributes != nullptr ? attributes->getLength() : 0; i < n; ++i)
        LeaveIdIndex(attributes->item(i));
    } else {
      LeaveIdIndex(node);
    }
    for (DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
      pending.push_back(child);
  }
}

// Releases a subtree (Xerces recurses once per level), on a deep stack when
// the subtree is deep. A subtree too deep for any stack is left unreleased:
// its memory then goes with its document.
void ReleaseSubtree(DOMNode *node) {
  try {
    RunWithDeepStack(node, [node] { node->release(); });
  } catch (...) {
  }
}

// Releases a node outside any tree with its subtree; false (nothing done)
// for a node in a tree.
bool ReleaseOutOfTree(DOMNode *node) {
  if (node == nullptr || InTree(node)) return false;
  Registry().TombstoneSubtree(node);
  LeaveIdIndexDeep(node);
  ReleaseSubtree(node);
  return true;
}

// Releases a loose document type with the handles of its lists and maps; any
// other node is left alone. Nothing else can reach such a type once its last
// handle is closed.
void ReleaseIfLooseType(DOMNode *node) {
  if (node == nullptr || node->getNodeType() != DOMNode::DOCUMENT_TYPE_NODE || node->getOwnerDocument() != nullptr ||
      node->getParentNode() != nullptr)
    return;
  Registry().TombstoneSubtree(node);
  ReleaseSubtree(node);
}

// Drops one reference of a session handle; the close that retires it
// destroys the session. True when the handle named a live session.
bool ReleaseSessionHandle(uint64_t handle) {
  Session *session = SessionNamed(handle);
  if (session == nullptr) return false;
  if (Registry().Release(handle) && HeldNodes().RemoveSession(session)) delete session;
  return true;
}

}  // namespace

// ---- Sessions -----------------------------------------------------------------

uint64_t OpenSession() {
  Session *session = nullptr;
  uint64_t handle = 0;
  try {
    session = new Session;
    handle = HandOut(session);
    HeldNodes().Add(session->Document(), session);
    return handle;
  } catch (...) {
    if (handle != 0) Registry().Release(handle);
    if (session != nullptr) HeldNodes().RemoveSession(session);
    delete session;
    return 0;
  }
}

uint64_t OpenSession(std::unique_ptr<Session> session, DOMDocument *document, const DOMNode *type,
                     uint64_t typeHandle) {
  try {
    if (type != nullptr) Registry().Rehome(type, document);
    ReplaceDocument(*session, document);
    uint64_t handle = HandOut(session.get());
    session.release();
    return handle;
  } catch (...) {
    if (type != nullptr) Registry().TombstoneHandle(typeHandle);
    HeldNodes().RemoveSession(session.get());
    if (session->Document() != document) ReleaseDocument(document);
    throw;  // the session releases its document
  }
}

void ReplaceDocument(Session &session, DOMDocument *document) {
  // The old document's entry and those of its held nodes go with it.
  HeldNodes().RemoveSession(&session);
  ReleaseDocument(session.SwapDocument(document));
  HeldNodes().Add(document, &session);
}

void CloseSession(uint64_t handle) {
  try {
    if (Session *session = SessionNamed(handle); session != nullptr && HeldNodes().RemoveSession(session)) {
      Registry().TombstoneHandle(handle);
      Registry().Release(handle);
      delete session;
      return;
    }
    Registry().Release(handle);
  } catch (...) {
  }
}

// ---- Closing handles --------------------------------------------------------

// A node with a parent, or an attribute of an element, is never held (the
// library stops holding a node when it goes into a tree) and never a loose
// document type: closing its handle drops the reference and nothing else,
// without a look at the record. Documents and document types always take the
// full path.
void CloseNode(uint64_t handle) {
  try {
    // When nothing held is free-standing at all, no node needs a closer look
    // (but a document type, which may belong to no document). Otherwise a
    // next sibling is the cheap proof of a parent (the DOM's parent look-up
    // goes through a cross-cast).
    const bool noneHeld = !HeldNodes().HoldsFreeStanding();
    auto attached = [noneHeld](const DOMNode *node) {
      const auto type = node->getNodeType();
      if (type == DOMNode::DOCUMENT_TYPE_NODE || type == DOMNode::DOCUMENT_NODE) return false;
      if (noneHeld) return true;
      if (type == DOMNode::ATTRIBUTE_NODE) return static_cast<const DOMAttr *>(node)->getOwnerElement() != nullptr;
      return node->getNextSibling() != nullptr || node->getParentNode() != nullptr;
    };
    if (Registry().ReleaseNodeIf(handle, attached) || ReleaseSessionHandle(handle)) return;
    Resolved r = Registry().Lookup(handle);
    DOMNode *kept = nullptr;  // a node this close did not release
    if (r.kind == Kind::Node) {
      auto *node = static_cast<DOMNode *>(r.object);
      Session *holder = HeldNodes().Find(node);
      if (holder != nullptr && holder->Document() != node && HeldNodes().Remove(node))
        ReleaseOutOfTree(node);
      else
        kept = node;
    }
    if (Registry().Release(handle) && kept != nullptr) ReleaseIfLooseType(kept);
  } catch (...) {
  }
}

void CloseReference(uint64_t handle) {
  try {
    if (!ReleaseSessionHandle(handle)) Registry().Release(handle);
  } catch (...) {
  }
}

// ---- Nodes --------------------------------------------------------------------

uint64_t HandOutNew(Session &session, DOMNode *node) {
  if (node == nullptr) return 0;
  HeldNodes().Add(node, &session);
  try {
    return HandOut(node);
  } catch (...) {
    if (HeldNodes().Remove(node)) ReleaseOutOfTree(node);
    throw;
  }
}

void PutIntoTree(const DOMNode *node, bool wasLooseType) {
  if (wasLooseType && node->getOwnerDocument() != nullptr) Registry().Rehome(node, node->getOwnerDocument());
  HeldNodes().Remove(node);
}

void HoldTakenOut(DOMNode *node) {
  if (node == nullptr || InTree(node)) return;
  LeaveIdIndex(node);
  HeldNodes().Add(node, HeldNodes().SessionOf(node));
}

void LeaveIdIndex(DOMNode *node) {
  if (auto *attr = dynamic_cast<DOMAttrImpl *>(node)) attr->removeAttrFromIDNodeMap();
}

void Bury(const DOMNode *node) { Registry().TombstoneSubtree(node); }

void BuryValue(const DOMNode *node) {
  if (node == nullptr || node->getNodeType() != DOMNode::ATTRIBUTE_NODE) return;
  for (const DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling())
    Registry().TombstoneSubtree(child);
}

void DropRemoved(DOMNode *node) {
  if (!Registry().ReleaseObject(node, Kind::Node)) return;
  HeldNodes().Remove(node);
  ReleaseOutOfTree(node);
}

void ReleaseUnheld(DOMNode *node) { ReleaseOutOfTree(node); }

void ReplaceBehindHandle(uint64_t handle, DOMNode *fresh, DOMNode *old) {
  Registry().Rebind(handle, fresh, Kind::Node, DocumentOf(fresh));
  ReleaseOutOfTree(old);
}

void ReleaseDocument(DOMDocument *document) {
  if (document == nullptr) return;
  if (DocumentReleaseHook hook = gDocumentReleaseHook.load()) hook(document);
  Registry().TombstoneDocument(document);
  document->release();
}

void SetDocumentReleaseHook(DocumentReleaseHook hook) { gDocumentReleaseHook.store(hook); }

}  // namespace dz
