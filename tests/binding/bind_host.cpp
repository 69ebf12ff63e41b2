// A host program that links no host runtime. The mode argument sets up the
// process before libdazirazi.so is loaded:
//   none       no runtime at all (the load must end the process)
//   nolock     a runtime without SyLockMake under the name libqxrt.so
//   libqxrt    libqxrt.so loaded privately before the library
//   libqxffrt  only the second runtime name, libqxffrt.so, loaded
//   both       libqxffrt.so and then libqxrt.so loaded: libqxrt.so is chosen
//   unload     the library is unloaded while sessions are still open
#include <dlfcn.h>

#include <string>
#include <vector>

#include "bindhost.h"

using namespace bindhost;

namespace {

// Loads the library, checks that `used` serves it (and no runtime in
// `unused` is touched), exercises it and unloads it again.
void LoadUseUnload(const Runtime &used, const std::vector<Runtime> &unused) {
  Check(used.liveMutexes() == 0, "the runtime starts without mutexes");
  void *lib = Open(DAZIRAZI_PATH, RTLD_NOW | RTLD_LOCAL);
  Check(used.liveMutexes() == 3, "the library's three mutexes live in the chosen runtime");
  Exercise(Library(lib), used);
  for (const Runtime &other : unused)
    Check(other.liveMutexes() == 0 && other.allocCount() == 0, "a runtime that was not chosen was used");
  Check(dlclose(lib) == 0, "dlclose");
  Check(dlopen(DAZIRAZI_PATH, RTLD_NOW | RTLD_NOLOAD) == nullptr, "the library stays loaded");
  Check(used.liveMutexes() == 0, "unloading drops the library's mutexes");
  used.CheckNoMisuse("chosen");
}

}  // namespace

int main(int argc, char **argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "none") {
    dlopen(DAZIRAZI_PATH, RTLD_NOW | RTLD_LOCAL);
    Fail("the library loaded without a host runtime");
  }
  if (mode == "nolock") {
    Open(NOLOCK_PATH, RTLD_NOW | RTLD_GLOBAL);
    dlopen(DAZIRAZI_PATH, RTLD_NOW | RTLD_LOCAL);
    Fail("the library loaded with a runtime that lacks SyLockMake");
  }
  if (mode == "libqxrt") {
    LoadUseUnload(Runtime(Open(QXRT_PATH, RTLD_NOW | RTLD_LOCAL)), {});
    return 0;
  }
  if (mode == "libqxffrt") {
    LoadUseUnload(Runtime(Open(QXFFRT_PATH, RTLD_NOW | RTLD_LOCAL)), {});
    return 0;
  }
  if (mode == "both") {
    Runtime second(Open(QXFFRT_PATH, RTLD_NOW | RTLD_LOCAL));
    Runtime first(Open(QXRT_PATH, RTLD_NOW | RTLD_LOCAL));
    LoadUseUnload(first, {second});
    return 0;
  }
  if (mode == "unload") {
    Runtime rt(Open(QXRT_PATH, RTLD_NOW | RTLD_LOCAL));
    void *lib = Open(DAZIRAZI_PATH, RTLD_NOW | RTLD_LOCAL);
    Exercise(Library(lib), rt, /*keepOpen=*/true);
    Exercise(Library(lib), rt, /*keepOpen=*/true);
    const int64_t handles = rt.liveHandles();
    Check(dlclose(lib) == 0, "dlclose");
    Check(dlopen(DAZIRAZI_PATH, RTLD_NOW | RTLD_NOLOAD) == nullptr, "the library stays loaded");
    Check(rt.liveMutexes() == 0, "unloading drops the library's mutexes");
    Check(rt.liveHandles() == handles, "unloading touched host blocks");
    rt.CheckNoMisuse("host");
    return 0;
  }
  Fail("unknown mode '" + mode + "'");
}
