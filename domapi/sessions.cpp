// Opening sessions and closing handles.
#include "domapi/frame.h"
#include "registry/heldnodes.h"
#include "registry/release.h"

using namespace dz;

DZ_EXPORT int32_t ZEPDocumentOpen(uint64_t, uint64_t *out) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  Session *session = nullptr;
  uint64_t handle = 0;
  try {
    session = new Session;
    handle = HandOut(session);
    HeldNodes().Add(session->DocumentNode(), session);
  } catch (...) {
    // The session could not be built or recorded: nothing is left behind.
    if (handle != 0) Registry().Release(handle);
    if (session != nullptr) HeldNodes().RemoveSession(session);
    delete session;
    return DZ_E_FAILURE;
  }
  *out = handle;
  return 0;
}

namespace {

// Destroys a session that still holds its document, with every handle of it
// and of its nodes; false (nothing done) for a session already destroyed.
bool DestroySession(Session *session) {
  if (!HeldNodes().RemoveSession(session)) return false;
  delete session;
  return true;
}

// Drops one reference of a session handle; the close that retires it
// destroys the session. True when the handle named a live session.
bool ReleaseSessionHandle(uint64_t handle) {
  Session *session = Resolve<Session>(handle);
  if (session == nullptr) return false;
  if (Registry().Release(handle)) DestroySession(session);
  return true;
}

}  // namespace

// Destroys the session at the first close that finds it still holding its
// document; every other copy of the handle is then a tombstone that may only
// be closed.
DZ_EXPORT void ZEPDocumentClose(uint64_t handle) {
  try {
    if (Session *session = Resolve<Session>(handle); session != nullptr && HeldNodes().RemoveSession(session)) {
      Registry().TombstoneHandle(handle);
      Registry().Release(handle);
      delete session;
      return;
    }
    Registry().Release(handle);
  } catch (...) {
  }
}

// Releases a free-standing node with its subtree; a node in a tree, a
// session's own document and anything else only lose one reference. A
// document type that belongs to no document is released when its last
// reference goes.
//
// A node with a parent, or an attribute of an element, is never free-standing
// (the library stops holding a node when it goes into a tree) and never a
// document type without a document: closing its handle drops the reference
// and nothing else, without a look at the record of held nodes. Documents and
// document types always take the full path.
DZ_EXPORT void ZEPNodeClose(uint64_t handle) {
  try {
    // When nothing free-standing is held at all, no node needs a closer look
    // (but a document type, which may belong to no document). Otherwise a
    // next sibling is the cheap proof of a parent (the DOM's parent look-up
    // goes through a cross-cast).
    const bool noneHeld = !HeldNodes().HoldsFreeStanding();
    auto attached = [noneHeld](const DOMNode *node) {
      const auto type = node->getNodeType();
      if (type == DOMNode::DOCUMENT_TYPE_NODE || type == DOMNode::DOCUMENT_NODE) return false;
      if (noneHeld) return true;
      if (type == DOMNode::ATTRIBUTE_NODE)
        return static_cast<const xercesc::DOMAttr *>(node)->getOwnerElement() != nullptr;
      return node->getNextSibling() != nullptr || node->getParentNode() != nullptr;
    };
    if (Registry().ReleaseNodeIf(handle, attached) || ReleaseSessionHandle(handle)) return;
    Resolved r = Registry().Lookup(handle);
    DOMNode *kept = nullptr;  // a node this close did not release
    if (r.kind == Kind::Node) {
      auto *node = static_cast<DOMNode *>(r.object);
      Session *holder = HeldNodes().Find(node);
      if (holder != nullptr && holder->DocumentNode() != node && HeldNodes().Remove(node))
        ReleaseDetachedNode(node);
      else
        kept = node;
    }
    if (Registry().Release(handle) && kept != nullptr) ReleaseUnusedDocumentType(kept);
  } catch (...) {
  }
}

// One function under three names: node lists and maps belong to their nodes,
// and the implementation to the process, so only the reference is dropped;
// the last reference of a session takes the session with it.
DZ_EXPORT void ZEPNodeListClose(uint64_t handle) {
  try {
    if (!ReleaseSessionHandle(handle)) Registry().Release(handle);
  } catch (...) {
  }
}
DZ_EXPORT void ZEPNamedNodeMapClose(uint64_t handle) __attribute__((alias("ZEPNodeListClose")));
DZ_EXPORT void ZEPImplementationClose(uint64_t handle) __attribute__((alias("ZEPNodeListClose")));
