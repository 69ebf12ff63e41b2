// Process-wide state made at library load and taken down at unload.
#pragma once

#include <cstdint>

namespace dz {

// The host mutex held across every file load and file save ("DOM Mutex").
uint64_t DomMutex();

// Runs `hook` at unload, before the registries and the XML runtime go away
// (hooks run in reverse order of registration).
void AtShutdown(void (*hook)());

}  // namespace dz
