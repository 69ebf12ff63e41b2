// Shared pieces of the small host programs in this directory. Each program
// starts in one particular state (which host runtime is present, and how),
// loads libdazirazi.so with dlopen and checks what happens. A failed check
// prints one line to standard output and exits with status 3, so that
// standard error stays free for the library's own fatal message.
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "dazirazi.h"

namespace bindhost {

[[noreturn]] inline void Fail(const std::string &what) {
  std::printf("FAILED: %s\n", what.c_str());
  std::fflush(stdout);
  std::exit(3);
}

inline void Check(bool ok, const std::string &what) {
  if (!ok) Fail(what);
}

template <class F>
F Symbol(void *module, const char *name) {
  void *p = dlsym(module, name);
  if (p == nullptr) Fail(std::string("no symbol ") + name);
  return reinterpret_cast<F>(p);
}

inline void *Open(const char *path, int flags) {
  void *h = dlopen(path, flags);
  if (h == nullptr) Fail(std::string("dlopen ") + path + ": " + dlerror());
  return h;
}

// One copy of the host runtime, reached through its module handle, so that a
// program can ask each copy it holds what was done with it.
struct Runtime {
  explicit Runtime(void *module)
      : liveMutexes(Symbol<int64_t (*)()>(module, "QxLiveMutexes")),
        liveHandles(Symbol<int64_t (*)()>(module, "QxLiveHandles")),
        allocCount(Symbol<int64_t (*)()>(module, "QxAllocCount")),
        misuseCount(Symbol<int64_t (*)()>(module, "QxMisuseCount")),
        lastMisuse(Symbol<const char *(*)()>(module, "QxLastMisuse")),
        stringMake(Symbol<HostHandle (*)(const char *, int32_t)>(module, "QxStringMake")),
        stringLength(Symbol<int32_t (*)(HostHandle)>(module, "QxStringLength")),
        stringBytes(Symbol<const char *(*)(HostHandle)>(module, "QxStringBytes")),
        freeHdl(Symbol<int32_t (*)(HostHandle)>(module, "MmFreeHdl")) {}

  std::string Text(HostHandle s) const {
    int32_t n = stringLength(s);
    return n > 0 ? std::string(stringBytes(s), static_cast<size_t>(n)) : std::string();
  }
  void Dispose(HostHandle *var) const {
    if (*var != nullptr) freeHdl(*var);
    *var = nullptr;
  }
  void CheckNoMisuse(const char *which) const {
    Check(misuseCount() == 0, std::string(which) + " runtime misuse: " + lastMisuse());
  }

  int64_t (*liveMutexes)();
  int64_t (*liveHandles)();
  int64_t (*allocCount)();
  int64_t (*misuseCount)();
  const char *(*lastMisuse)();
  HostHandle (*stringMake)(const char *, int32_t);
  int32_t (*stringLength)(HostHandle);
  const char *(*stringBytes)(HostHandle);
  int32_t (*freeHdl)(HostHandle);
};

// The exports of a loaded libdazirazi.so that the programs use.
struct Library {
  explicit Library(void *module)
      : open(Symbol<decltype(&ZEPDocumentOpen)>(module, "ZEPDocumentOpen")),
        close(Symbol<decltype(&ZEPDocumentClose)>(module, "ZEPDocumentClose")),
        loadString(Symbol<decltype(&ZEPLoadString)>(module, "ZEPLoadString")),
        firstChild(Symbol<decltype(&ZEPGetFirstChild)>(module, "ZEPGetFirstChild")),
        nodeName(Symbol<decltype(&ZEPGetNodeName)>(module, "ZEPGetNodeName")),
        nodeClose(Symbol<decltype(&ZEPNodeClose)>(module, "ZEPNodeClose")) {}

  decltype(&ZEPDocumentOpen) open;
  decltype(&ZEPDocumentClose) close;
  decltype(&ZEPLoadString) loadString;
  decltype(&ZEPGetFirstChild) firstChild;
  decltype(&ZEPGetNodeName) nodeName;
  decltype(&ZEPNodeClose) nodeClose;
};

// The library's three mutexes exist in `rt` and nowhere else is asked for.
// A session is opened, loaded from a host string of `rt`, walked and closed;
// the result string must have been allocated by `rt` and nothing leaked.
// With `keepOpen` the session and its element handle are left open.
inline void Exercise(const Library &lib, const Runtime &rt, bool keepOpen = false) {
  uint64_t session = 0, root = 0;
  Check(lib.open(0, &session) == 0 && session != 0, "ZEPDocumentOpen");
  HostHandle xml = rt.stringMake("<root><child/></root>", -1), errors = nullptr, exc = nullptr, name = nullptr;
  const int64_t handles = rt.liveHandles();
  const int64_t allocs = rt.allocCount();
  Check(lib.loadString(session, &xml, &errors, &exc) == 0, "ZEPLoadString");
  Check(lib.firstChild(session, 0, &root) == 0 && root != 0, "ZEPGetFirstChild");
  Check(lib.nodeName(root, 0, &name) == 0, "ZEPGetNodeName");
  Check(rt.Text(name) == "root", "node name '" + rt.Text(name) + "'");
  Check(rt.allocCount() > allocs, "the name was not allocated by this runtime");
  Check(rt.liveHandles() == handles + 1, "one new block, the name");
  rt.Dispose(&name);
  rt.Dispose(&xml);
  if (!keepOpen) {
    lib.nodeClose(root);
    lib.close(session);
  }
  rt.CheckNoMisuse("host");
}

}  // namespace bindhost
