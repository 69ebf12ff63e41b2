// Start-up and shut-down of the library's process-wide state, run by the
// dynamic loader when the host loads and unloads the library.
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "hostbind/hostruntime.h"
#include "registry/lifecycle.h"
#include "registry/heldnodes.h"
#include "registry/handleregistry.h"

namespace dz {

namespace {

// Defined here, in start-up order, so that they are constructed before the
// library object below runs its steps and destroyed after it.
HandleRegistry gRegistry;
HeldNodeRecord gHeldNodes;
uint64_t gDomMutex = 0;

std::vector<void (*)()> &ShutdownHooks() {
  static std::vector<void (*)()> hooks;
  return hooks;
}

struct Library {
  Library() {
    // The hook list is made before this object is complete, so that it is
    // destroyed after it: hooks registered by later start-up code (in other
    // source files) must still be there when the destructor runs them.
    ShutdownHooks();
    host::SyLockMake(&gDomMutex, "DOM Mutex");
    try {
      xercesc::XMLPlatformUtils::Initialize();
    } catch (...) {
      // Without the XML runtime every later call fails with a status.
    }
    gHeldNodes.Create();
    gRegistry.Create();
  }
  ~Library() {
    for (auto it = ShutdownHooks().rbegin(); it != ShutdownHooks().rend(); ++it) (*it)();
    gRegistry.Destroy();
    gHeldNodes.Destroy();
    xercesc::XMLPlatformUtils::Terminate();
    host::SyLockDrop(gDomMutex);
    host::ForgetBindings();
  }
} gLibrary;

}  // namespace

HandleRegistry &Registry() { return gRegistry; }
HeldNodeRecord &HeldNodes() { return gHeldNodes; }
uint64_t DomMutex() { return gDomMutex; }
void AtShutdown(void (*hook)()) { ShutdownHooks().push_back(hook); }

}  // namespace dz
