// The writer every serialization uses: Xerces' DOM writer, except that a
// CDATA section holding "]]>" is split so that no character is lost. Xerces
// splits it into sections that leave the "]]>" out; here the first section
// ends with its "]]" and the next begins with its ">", which reads back as
// the original text.
#pragma once

#include <memory>

#include <xercesc/dom/DOMLSSerializer.hpp>

namespace dz {

struct ReleaseXerces {
  template <class T>
  void operator()(T *object) const { object->release(); }
};
using Writer = std::unique_ptr<xercesc::DOMLSSerializer, ReleaseXerces>;

// A writer, pretty-printing when asked. Throws std::bad_alloc.
Writer MakeWriter(bool pretty);

}  // namespace dz
