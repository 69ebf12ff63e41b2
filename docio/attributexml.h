// An attribute node as XML text: name="value", the qualified name and the
// value escaped as they appear in an element's start tag.
#pragma once

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/framework/XMLFormatter.hpp>

namespace dz {

// Writes `attribute` to `target` in `encoding` (null: UTF-8); characters the
// encoding cannot hold become character references. Throws what the
// formatter throws.
void WriteAttributeXML(const xercesc::DOMAttr *attribute, const XMLCh *encoding, xercesc::XMLFormatTarget &target);

}  // namespace dz
