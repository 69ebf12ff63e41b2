// Opening sessions and closing handles.
#include "domapi/frame.h"
#include "registry/nodedommap.h"
#include "registry/release.h"

using namespace dz;

DZ_EXPORT int32_t ZEPDocumentOpen(uint64_t, uint64_t *out) {
  if (out == nullptr) return DZ_E_FAILURE;
  *out = 0;
  CXercesDOM *session = nullptr;
  uint64_t handle = 0;
  try {
    session = new CXercesDOM;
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

// Destroys the session at the first close that finds it still holding its
// document; every other copy of the handle is then a tombstone that may only
// be closed.
DZ_EXPORT void ZEPDocumentClose(uint64_t handle) {
  try {
    if (CXercesDOM *session = Resolve<CXercesDOM>(handle); session != nullptr && HeldNodes().RemoveSession(session)) {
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
DZ_EXPORT void ZEPNodeClose(uint64_t handle) {
  try {
    Resolved r = Registry().Lookup(handle);
    DOMNode *kept = nullptr;  // a node this close did not release
    if (r.kind == Kind::Node) {
      auto *node = static_cast<DOMNode *>(r.object);
      CXercesDOM *holder = HeldNodes().Find(node);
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
// and the implementation to the process, so only the reference is dropped.
DZ_EXPORT void ZEPNodeListClose(uint64_t handle) {
  try {
    Registry().Release(handle);
  } catch (...) {
  }
}
DZ_EXPORT void ZEPNamedNodeMapClose(uint64_t handle) __attribute__((alias("ZEPNodeListClose")));
DZ_EXPORT void ZEPImplementationClose(uint64_t handle) __attribute__((alias("ZEPNodeListClose")));
