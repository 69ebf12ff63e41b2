// Sessions and closing handles. What each close releases is the ownership
// module's to decide (registry/ownership.h).
#include "domapi/frame.h"
#include "registry/ownership.h"

using namespace dz;

DZ_EXPORT int32_t ZEPDocumentOpen(uint64_t /*unused*/, uint64_t *session) {
  if (session == nullptr) return DZ_E_FAILURE;
  *session = OpenSession();
  return *session != 0 ? 0 : DZ_E_FAILURE;
}

DZ_EXPORT void ZEPDocumentClose(uint64_t session) { CloseSession(session); }

DZ_EXPORT void ZEPNodeClose(uint64_t node) { CloseNode(node); }

// One function under three names: node lists and maps belong to their nodes,
// and the implementation to the process, so only the reference is dropped;
// the last reference of a session takes the session with it.
DZ_EXPORT void ZEPNodeListClose(uint64_t handle) { CloseReference(handle); }
DZ_EXPORT void ZEPNamedNodeMapClose(uint64_t handle) __attribute__((alias("ZEPNodeListClose")));
DZ_EXPORT void ZEPImplementationClose(uint64_t handle) __attribute__((alias("ZEPNodeListClose")));
