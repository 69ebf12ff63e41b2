/*
 * Writes one DOM attribute as name="value" through a Xerces formatter; a null or empty encoding
 * falls back to UTF-8.
 */
#include "docio/attributexml.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLUni.hpp>

namespace dz {

using namespace xercesc;

void WriteAttributeXML(const DOMAttr *attribute, const XMLCh *encoding, XMLFormatTarget &target) {
  XMLFormatter formatter(encoding != nullptr && *encoding != 0 ? encoding : XMLUni::fgUTF8EncodingString, &target,
                         XMLFormatter::NoEscapes, XMLFormatter::UnRep_CharRef, XMLPlatformUtils::fgMemoryManager);
  formatter << attribute->getName() << u"=\"";
  // Only the value is escaped; the name and both quotes are written with NoEscapes.
  formatter << XMLFormatter::AttrEscapes << attribute->getValue();
  formatter << XMLFormatter::NoEscapes << u"\"";
}

}  // namespace dz
