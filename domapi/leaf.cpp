// Leaf node accessors: each function takes a node of one DOM interface
// (attribute, text, processing instruction, entity, document type, character
// data, notation); any other node, and a session, is refused with the
// function's own code.
//
// Offsets and counts of character data are UTF-16 units of the DOM text,
// passed to the DOM as they are; the DOM decides what is out of range.
#include <algorithm>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMCharacterData.hpp>
#include <xercesc/dom/DOMDocumentType.hpp>
#include <xercesc/dom/DOMEntity.hpp>
#include <xercesc/dom/DOMNotation.hpp>
#include <xercesc/dom/DOMProcessingInstruction.hpp>
#include <xercesc/dom/DOMText.hpp>

#include "domapi/frame.h"
#include "registry/ownership.h"

using namespace dz;
using xercesc::DOMAttr;
using xercesc::DOMCharacterData;
using xercesc::DOMDocumentType;
using xercesc::DOMEntity;
using xercesc::DOMNotation;
using xercesc::DOMProcessingInstruction;
using xercesc::DOMText;

namespace {

constexpr DomCodes kModifyCodes{NO_MODIFICATION_ALLOWED_ERR};
constexpr DomCodes kRangeCodes{INDEX_SIZE_ERR};
constexpr DomCodes kModifyRangeCodes{NO_MODIFICATION_ALLOWED_ERR, INDEX_SIZE_ERR};

}  // namespace

// ---- Attributes ---------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetSpecified(uint64_t attr, int32_t /*reserved*/, uint8_t *specified) {
  return FlagResult<DOMAttr>(DZ_E_GET_SPECIFIED, attr, specified, [](DOMAttr *a) { return a->getSpecified(); });
}
DZ_EXPORT int32_t ZEPName(uint64_t attr, int32_t /*reserved*/, HostString *name) {
  return StringResult<DOMAttr>(DZ_E_NAME, attr, name, [](DOMAttr *a) { return a->getName(); });
}
DZ_EXPORT int32_t ZEPGetAttrValue(uint64_t attr, int32_t /*reserved*/, HostString *value) {
  return StringResult<DOMAttr>(DZ_E_GET_ATTR_VALUE, attr, value, [](DOMAttr *a) { return a->getValue(); });
}
// The DOM releases the attribute's old children: their handles become
// tombstones just before, once a read-only attribute has been refused.
DZ_EXPORT int32_t ZEPSetAttrValue(uint64_t attr, int32_t /*reserved*/, HostString *value) {
  return TextAction<DOMAttr>(DZ_E_SET_ATTR_VALUE, attr, value, kModifyCodes, [](DOMAttr *a, const XMLCh *v) {
    RefuseReadOnly(a);
    BuryValue(a);
    a->setValue(v);
  });
}
// 0 and status 0 for an attribute of no element.
DZ_EXPORT int32_t ZEPOwnerElement(uint64_t attr, int32_t /*reserved*/, uint64_t *element) {
  return NodeResult<DOMAttr>(DZ_E_OWNER_ELEMENT, attr, element, [](DOMAttr *a) { return a->getOwnerElement(); });
}

// ---- Text -------------------------------------------------------------------------

// The new node follows the old one in its parent, or is detached when the old
// one has none; it stays with its document (closing its handle frees nothing).
DZ_EXPORT int32_t ZEPSplitText(uint64_t text, uint32_t offset, uint64_t *newText) {
  return NodeResult<DOMText>(DZ_E_SPLIT_TEXT, text, newText, [&](DOMText *t) {
                               MarkChanged(t);
                               return t->splitText(offset);
                             },
                             kModifyRangeCodes);
}

// ---- Processing instructions ------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetTarget(uint64_t pi, int32_t /*reserved*/, HostString *target) {
  return StringResult<DOMProcessingInstruction>(DZ_E_GET_TARGET, pi, target,
                                                [](DOMProcessingInstruction *p) { return p->getTarget(); });
}
DZ_EXPORT int32_t ZEPGetData(uint64_t pi, int32_t /*reserved*/, HostString *data) {
  return StringResult<DOMProcessingInstruction>(
      DZ_E_GET_DATA, pi, data, [](DOMProcessingInstruction *p) { return p->getData(); }, kModifyCodes);
}
DZ_EXPORT int32_t ZEPSetData(uint64_t pi, int32_t /*reserved*/, HostString *data) {
  return TextAction<DOMProcessingInstruction>(DZ_E_SET_DATA, pi, data, kModifyCodes,
                                              [](DOMProcessingInstruction *p, const XMLCh *d) { p->setData(d); });
}

// ---- Entities -----------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetEntityPublicId(uint64_t entity, int32_t /*reserved*/, HostString *publicId) {
  return StringResult<DOMEntity>(DZ_E_GET_ENTITY_PUBLIC_ID, entity, publicId,
                                 [](DOMEntity *e) { return e->getPublicId(); });
}
DZ_EXPORT int32_t ZEPGetEntitySystemId(uint64_t entity, int32_t /*reserved*/, HostString *systemId) {
  return StringResult<DOMEntity>(DZ_E_GET_ENTITY_SYSTEM_ID, entity, systemId,
                                 [](DOMEntity *e) { return e->getSystemId(); });
}
DZ_EXPORT int32_t ZEPGetNotationName(uint64_t entity, int32_t /*reserved*/, HostString *notationName) {
  return StringResult<DOMEntity>(DZ_E_GET_NOTATION_NAME, entity, notationName,
                                 [](DOMEntity *e) { return e->getNotationName(); });
}

// ---- Document types ---------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetName(uint64_t docType, int32_t /*reserved*/, HostString *name) {
  return StringResult<DOMDocumentType>(DZ_E_GET_NAME, docType, name, [](DOMDocumentType *t) { return t->getName(); });
}
DZ_EXPORT int32_t ZEPGetEntities(uint64_t docType, int32_t /*reserved*/, uint64_t *map) {
  return CollectionResult<DOMDocumentType>(DZ_E_GET_ENTITIES, docType, map,
                                           [](DOMDocumentType *t) { return t->getEntities(); });
}
DZ_EXPORT int32_t ZEPGetNotations(uint64_t docType, int32_t /*reserved*/, uint64_t *map) {
  return CollectionResult<DOMDocumentType>(DZ_E_GET_NOTATIONS, docType, map,
                                           [](DOMDocumentType *t) { return t->getNotations(); });
}
DZ_EXPORT int32_t ZEPGetDocTypePublicID(uint64_t docType, int32_t /*reserved*/, HostString *publicId) {
  return StringResult<DOMDocumentType>(DZ_E_GET_DOC_TYPE_PUBLIC_ID, docType, publicId,
                                       [](DOMDocumentType *t) { return t->getPublicId(); });
}
DZ_EXPORT int32_t ZEPGetDocTypeSystemID(uint64_t docType, int32_t /*reserved*/, HostString *systemId) {
  return StringResult<DOMDocumentType>(DZ_E_GET_DOC_TYPE_SYSTEM_ID, docType, systemId,
                                       [](DOMDocumentType *t) { return t->getSystemId(); });
}
DZ_EXPORT int32_t ZEPGetInternalSubset(uint64_t docType, int32_t /*reserved*/, HostString *subset) {
  return StringResult<DOMDocumentType>(DZ_E_GET_INTERNAL_SUBSET, docType, subset,
                                       [](DOMDocumentType *t) { return t->getInternalSubset(); });
}

// ---- Character data: text, CDATA sections, comments ------------------------------------------

// On rejection the string output keeps what the host put there.
DZ_EXPORT int32_t ZEPGetCharacterDataData(uint64_t node, int32_t /*reserved*/, HostString *data) {
  if (data == nullptr) return DZ_E_FAILURE;
  DOMCharacterData *cd = Resolve<DOMCharacterData>(node);
  if (cd == nullptr) return DZ_E_GET_CHARACTER_DATA_DATA;
  int32_t status = Guard(kModifyCodes, [&] { return OutText(data, cd->getData()); });
  if (status < 0) DisposeHostOutput(data);
  return status;
}
DZ_EXPORT int32_t ZEPSetCharacterDataData(uint64_t node, int32_t /*reserved*/, HostString *data) {
  return TextAction<DOMCharacterData>(DZ_E_SET_CHARACTER_DATA_DATA, node, data, kModifyCodes,
                                      [](DOMCharacterData *c, const XMLCh *d) { c->setData(d); });
}
DZ_EXPORT int32_t ZEPGetCharacterDataLength(uint64_t node, int32_t /*reserved*/, int32_t *length) {
  return IntResult<DOMCharacterData>(DZ_E_GET_CHARACTER_DATA_LENGTH, node, length,
                                     [](DOMCharacterData *c) { return c->getLength(); });
}
// The count is cut at the end of the data before Xerces sees it: Xerces
// copies `count` units into a buffer sized for the data.
DZ_EXPORT int32_t ZEPGetSubstringData(uint64_t node, uint32_t offset, uint32_t count, HostString *data) {
  return StringResult<DOMCharacterData>(
      DZ_E_GET_SUBSTRING_DATA, node, data,
      [&](DOMCharacterData *c) {
        const XMLSize_t length = c->getLength();
        if (offset > length) throw DOMException(INDEX_SIZE_ERR);
        return c->substringData(offset, std::min<XMLSize_t>(count, length - offset));
      },
      kRangeCodes);
}
DZ_EXPORT int32_t ZEPAppendData(uint64_t node, HostString *data) {
  return TextAction<DOMCharacterData>(DZ_E_APPEND_DATA, node, data, kModifyCodes,
                                      [](DOMCharacterData *c, const XMLCh *d) { c->appendData(d); });
}
DZ_EXPORT int32_t ZEPInsertData(uint64_t node, uint32_t offset, HostString *data) {
  return TextAction<DOMCharacterData>(DZ_E_INSERT_DATA, node, data, kModifyRangeCodes,
                                      [&](DOMCharacterData *c, const XMLCh *d) { c->insertData(offset, d); });
}
DZ_EXPORT int32_t ZEPDeleteData(uint64_t node, uint32_t offset, uint32_t count) {
  return Action<DOMCharacterData>(DZ_E_DELETE_DATA, node, kModifyRangeCodes,
                                  [&](DOMCharacterData *c) { c->deleteData(offset, count); });
}
DZ_EXPORT int32_t ZEPReplaceData(uint64_t node, uint32_t offset, uint32_t count, HostString *data) {
  return TextAction<DOMCharacterData>(DZ_E_REPLACE_DATA, node, data, kModifyRangeCodes,
                                      [&](DOMCharacterData *c, const XMLCh *d) { c->replaceData(offset, count, d); });
}

// ---- Notations ----------------------------------------------------------------------

DZ_EXPORT int32_t ZEPGetNotationPublicID(uint64_t notation, int32_t /*reserved*/, HostString *publicId) {
  return StringResult<DOMNotation>(DZ_E_GET_NOTATION_PUBLIC_ID, notation, publicId,
                                   [](DOMNotation *n) { return n->getPublicId(); });
}
DZ_EXPORT int32_t ZEPGetNotationSystemID(uint64_t notation, int32_t /*reserved*/, HostString *systemId) {
  return StringResult<DOMNotation>(DZ_E_GET_NOTATION_SYSTEM_ID, notation, systemId,
                                   [](DOMNotation *n) { return n->getSystemId(); });
}
