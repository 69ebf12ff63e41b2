// A host program that exports ZoneAllocHdl and the seventeen runtime functions
// but not gQXRTVersion, while libqxrt.so is loaded into the global scope (so a
// look-up of gQXRTVersion from the main program finds libqxrt.so's). The
// library must take the executable as the host runtime. The executable's
// functions pass every call on to a private copy of the runtime,
// libqxrt_alt.so, whose counters show where the calls went.
#include <dlfcn.h>

#include "bindhost.h"
#include "qxrt.h"

using namespace bindhost;

namespace {
void *gBehind = nullptr;  // libqxrt_alt.so
}

#define DZ_HOST_FUNCTION(Result, Name, Params, Args)                            \
  extern "C" QXRT_EXPORT Result Name Params {                                   \
    using Fn = Result(*) Params;                                                \
    static const Fn fn = Symbol<Fn>(gBehind, #Name);                            \
    return fn Args;                                                             \
  }
#include "hostbind/hostfunctions.h"
#undef DZ_HOST_FUNCTION

// Marks the executable as a host runtime module.
extern "C" QXRT_EXPORT void *ZoneAllocHdl(size_t) { return nullptr; }

int main() {
  gBehind = Open(QXRT_ALT_PATH, RTLD_NOW | RTLD_LOCAL);
  Runtime behind(gBehind);
  Runtime loaded(Open(QXRT_PATH, RTLD_NOW | RTLD_GLOBAL));
  Check(dlsym(RTLD_DEFAULT, "gQXRTVersion") != nullptr, "gQXRTVersion is not in the global scope");
  void *lib = Open(DAZIRAZI_PATH, RTLD_NOW | RTLD_LOCAL);
  Check(behind.liveMutexes() == 3, "the library's mutexes were not made through the executable");
  Exercise(Library(lib), behind);
  Check(loaded.liveMutexes() == 0 && loaded.allocCount() == 0, "the loaded libqxrt.so was used");
  Check(dlclose(lib) == 0, "dlclose");
  Check(behind.liveMutexes() == 0, "unloading drops the library's mutexes");
  behind.CheckNoMisuse("executable's");
  loaded.CheckNoMisuse("libqxrt.so");
  return 0;
}
