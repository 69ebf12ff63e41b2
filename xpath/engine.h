// The process-wide XPath engine: started once, on first use, and stopped when
// the library unloads.
#pragma once

namespace dz {

// Starts the engine (holding one level of the XML runtime for it) unless it
// runs already. Safe to call from several threads at once; throws when the
// engine cannot start, and a later call tries again.
void StartXPathEngine();

}  // namespace dz
