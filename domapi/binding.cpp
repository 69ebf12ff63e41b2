// Host runtime binding: the host tells the library where its runtime lives.
// The hooks are one empty function under two names, for hosts that patch or
// observe the setters.
#include "domapi/export.h"
#include "hostbind/hostruntime.h"

DZ_EXPORT void SetQXRTModuleHook() {}
DZ_EXPORT void SetQXRTTLSIndexHook(void) __attribute__((alias("SetQXRTModuleHook")));

DZ_EXPORT void SetQXRTModule(void *module) {
  dz::host::UseModule(module);
  SetQXRTModuleHook();
}

DZ_EXPORT void SetQXRTTLSIndex(uint32_t index) {
  dz::host::UseTlsIndex(index);
  SetQXRTTLSIndexHook();
}
