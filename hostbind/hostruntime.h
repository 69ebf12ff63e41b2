// The seventeen host runtime functions of hostfunctions.h, reached through
// wrappers that find the host runtime module on every call and bind each
// function by name on first use (and again whenever discovery yields another
// module). A missing module or function ends the process with a fatal message.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dazirazi.h"

namespace dz::host {

#define DZ_HOST_FUNCTION(Result, Name, Params, Args) Result Name Params;
#include "hostbind/hostfunctions.h"
#undef DZ_HOST_FUNCTION

// What the host told the library: the runtime module to use, and the
// thread-local slot (an index of pthread keys, all bits set for none) that
// holds a thread's module. A thread's slot comes first, then the module,
// then a search of the process.
void UseModule(void *module);
void UseTlsIndex(uint32_t index);

// The module that discovery selects right now, or null (never ends the process).
void *FindHostRuntimeModule();

// Frees every binding made so far. Only for the library's unload, when no call
// is running; a later call would bind afresh.
void ForgetBindings();

// Holds a host mutex for the lifetime of the object.
class HostLock {
 public:
  explicit HostLock(uint64_t mutex) : mutex_(mutex) { SyLockEnter(mutex_); }
  ~HostLock() { SyLockLeave(mutex_); }
  HostLock(const HostLock &) = delete;
  HostLock &operator=(const HostLock &) = delete;

 private:
  uint64_t mutex_;
};

}  // namespace dz::host
