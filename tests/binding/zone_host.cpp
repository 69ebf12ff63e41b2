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

#define FORWARD(Ret, Name, Params, Args)                                        \
  extern "C" QXRT_EXPORT Ret Name Params {                                      \
    using Fn = Ret(*) Params;                                                   \
    static const Fn fn = Symbol<Fn>(gBehind, #Name);                            \
    return fn Args;                                                             \
  }

FORWARD(void *, MmAllocPtrZero, (size_t size), (size))
FORWARD(int32_t, MmFreeHdl, (HostHandle h), (h))
FORWARD(int32_t, SyLockEnter, (uint64_t m), (m))
FORWARD(int32_t, MmGrowHdlZero, (HostHandle h, size_t size), (h, size))
FORWARD(int32_t, SyLockLeave, (uint64_t m), (m))
FORWARD(int32_t, PtBlank, (HostPath p), (p))
FORWARD(HostHandle, PtAsNative, (HostPath p), (p))
FORWARD(int32_t, PtValid, (HostPath p), (p))
FORWARD(HostHandle, MmAllocHdlZero, (size_t size), (size))
FORWARD(int32_t, MmResizeHdl, (HostHandle h, size_t size), (h, size))
FORWARD(HostHandle, MmAllocHdl, (size_t size), (size))
FORWARD(int32_t, TxCountBytes, (const char *text), (text))
FORWARD(size_t, MmHdlBytes, (HostHandle h), (h))
FORWARD(int32_t, TxFillCounted, (HostHandle * var, int32_t count, const char *bytes), (var, count, bytes))
FORWARD(int32_t, MmCopyBytes, (const void *src, void *dst, size_t size), (src, dst, size))
FORWARD(int32_t, SyLockMake, (uint64_t * var, const char *name), (var, name))
FORWARD(int32_t, SyLockDrop, (uint64_t m), (m))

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
