// A host program that is itself the host runtime: the runtime's code is linked
// into this executable and exported from it (gQXRTVersion and the seventeen
// functions), and libqxrt.so is never loaded. The library must bind to the
// executable.
#include <dlfcn.h>

#include "bindhost.h"

using namespace bindhost;

int main() {
  Runtime self(Open(nullptr, RTLD_NOW));
  Check(self.liveMutexes() == 0, "the runtime starts without mutexes");
  void *lib = Open(DAZIRAZI_PATH, RTLD_NOW | RTLD_LOCAL);
  Check(self.liveMutexes() == 3, "the library's three mutexes live in the executable's runtime");
  Exercise(Library(lib), self);
  Check(dlopen("libqxrt.so", RTLD_NOW | RTLD_NOLOAD) == nullptr, "libqxrt.so was loaded");
  Check(dlclose(lib) == 0, "dlclose");
  Check(self.liveMutexes() == 0, "unloading drops the library's mutexes");
  self.CheckNoMisuse("executable's");
  return 0;
}
