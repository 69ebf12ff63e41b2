/*
 * dazirazi.h - the flat C interface of libdazirazi, an XML document-object-model
 * bridge for host programs.
 *
 * Conventions
 *  - Every DOM object handed to the host is a 64-bit handle (0 = none). Each
 *    hand-out carries one reference; close it once per hand-out with the close
 *    function of its kind (ZEPNodeClose, ZEPNodeListClose, ...).
 *  - Strings and arrays live in host memory blocks (HostString: int32 length then
 *    the bytes, no NUL; HostArray: uint32 count, 4-byte gap, count 64-bit handles).
 *    An output variable may hold NULL (the library allocates) or a block (the
 *    library resizes it). The host owns and frees whatever the variable holds
 *    afterwards.
 *  - Nearly every function returns an int32 status: 0 on success, a negative
 *    DZ_* code on failure, or a positive host runtime status when storing a
 *    string output failed. dz_status_name() names a code.
 */
#ifndef DAZIRAZI_H
#define DAZIRAZI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint8_t **HostHandle; /* points to the master pointer of a relocatable block */
typedef HostHandle HostString;
typedef HostHandle HostArray;
typedef void *HostPath;       /* opaque host path object */

/* ---- Status codes ------------------------------------------------------- */
enum dz_status {
#define DZ_STATUS(name, value, text) name = value,
#include "dazirazi_status.h"
#undef DZ_STATUS
  DZ_STATUS_LAST_ = 1
};

/* The constant name of a status code ("DZ_OK", "DZ_E_PARSE", ...), or NULL when
 * the code is not one of the library's (a positive host status, for example). */
static inline const char *dz_status_name(int32_t code) {
  switch (code) {
#define DZ_STATUS(name, value, text) case value: return #name;
#include "dazirazi_status.h"
#undef DZ_STATUS
  default: return NULL;
  }
}

/* One line of meaning for a status code, or NULL for an unknown code. */
static inline const char *dz_status_text(int32_t code) {
  switch (code) {
#define DZ_STATUS(name, value, text) case value: return text;
#include "dazirazi_status.h"
#undef DZ_STATUS
  default: return NULL;
  }
}

/* ---- Host runtime binding ------------------------------------------------ */
void SetQXRTModule(void *module);
void SetQXRTModuleHook(void);
void SetQXRTTLSIndex(uint32_t index);
void SetQXRTTLSIndexHook(void);

/* ---- Sessions and closing handles --------------------------------------- */
int32_t ZEPDocumentOpen(uint64_t unused, uint64_t *session);
void ZEPDocumentClose(uint64_t session);
void ZEPNodeClose(uint64_t node);
void ZEPNodeListClose(uint64_t handle);
void ZEPNamedNodeMapClose(uint64_t handle);
void ZEPImplementationClose(uint64_t handle);

/* ---- Loading and parser options ----------------------------------------- */
int32_t ZEPLoadFile(uint64_t session, HostPath file, HostString *parseErrors, HostString *exceptionText);
int32_t ZEPLoadString(uint64_t session, HostString *xml, HostString *parseErrors, HostString *exceptionText);
int32_t ZEPGetValidateOnLoad(uint64_t session, int32_t reserved, int32_t *scheme);
int32_t ZEPSetValidateOnLoad(uint64_t session, int32_t reserved, int32_t *scheme);
int32_t ZEPGetPreserveWhitespace(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPSetPreserveWhitespace(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPGetDoNamespaces(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPSetDoNamespaces(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPGetDoSchema(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPSetDoSchema(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPGetValidationSchemaFullChecking(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPSetValidationSchemaFullChecking(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPGetLoadExternalDTD(uint64_t session, int32_t reserved, uint8_t *value);
int32_t ZEPSetLoadExternalDTD(uint64_t session, int32_t reserved, uint8_t *value);

/* ---- Serialization and saving ------------------------------------------- */
int32_t ZEPGetXML(uint64_t node, HostString *xml);
int32_t ZEPGetXMLPP(uint64_t node, HostString *xml);
int32_t ZEPSaveFile(uint64_t session, HostPath file, HostString *message);
int32_t ZEPSaveFilePP(uint64_t session, HostPath file, HostString *message);
int32_t ZEPGetEncoding(uint64_t session, int32_t reserved, HostString *encoding);
int32_t ZEPSetEncoding(uint64_t session, int32_t reserved, HostString *encoding);

/* ---- Element replacement, implementation and document creation ---------- */
int32_t ZEPElementSetXML(uint64_t element, HostString *xml, HostString *parseErrors, HostString *exceptionText);
int32_t ZEPGetImplementation(uint64_t session, int32_t reserved, uint64_t *implementation);
int32_t ZEPHasFeature(uint64_t implementation, uint8_t *result, HostString *feature, HostString *version);
int32_t ZEPCreateDocumentType(uint64_t implementation, HostString *qualifiedName, HostString *publicId,
                              HostString *systemId, uint64_t *documentType);
int32_t ZEPCreateDocument(uint64_t implementation, HostString *namespaceURI, HostString *qualifiedName,
                          uint64_t documentType, uint64_t *session);

/* ---- Node navigation and properties ------------------------------------- */
int32_t ZEPGetNodeType(uint64_t node, int32_t reserved, int32_t *type);
int32_t ZEPGetNodeName(uint64_t node, int32_t reserved, HostString *name);
int32_t ZEPGetNodeValue(uint64_t node, int32_t reserved, HostString *value);
int32_t ZEPGetChildNodes(uint64_t node, int32_t reserved, HostArray *children);
int32_t ZEPGetChildNodeList(uint64_t node, int32_t reserved, uint64_t *list);
int32_t ZEPGetFirstChild(uint64_t node, int32_t reserved, uint64_t *child);
int32_t ZEPGetLastChild(uint64_t node, int32_t reserved, uint64_t *child);
int32_t ZEPGetParentNode(uint64_t node, int32_t reserved, uint64_t *parent);
int32_t ZEPGetNextSibling(uint64_t node, int32_t reserved, uint64_t *sibling);
int32_t ZEPGetPreviousSibling(uint64_t node, int32_t reserved, uint64_t *sibling);
int32_t ZEPGetOwnerDocument(uint64_t node, int32_t reserved, uint64_t *session);
int32_t ZEPGetBaseName(uint64_t node, int32_t reserved, HostString *localName);
int32_t ZEPGetPrefixName(uint64_t node, int32_t reserved, HostString *prefix);
int32_t ZEPGetNamespaceName(uint64_t node, int32_t reserved, HostString *namespaceURI);
int32_t ZEPGetAttributes(uint64_t node, int32_t reserved, uint64_t *map);
int32_t ZEPCloneNode(uint64_t node, uint8_t deep, uint64_t *copy);
int32_t ZEPHasChildNodes(uint64_t node, uint8_t *result);
int32_t ZEPNormalize(uint64_t node);
int32_t ZEPHasAttributes(uint64_t node, uint8_t *result);
int32_t ZEPIsSupported(uint64_t node, HostString *feature, HostString *version, uint8_t *result);

/* ---- Tree mutation ------------------------------------------------------- */
int32_t ZEPSetPrefixName(uint64_t node, int32_t reserved, HostString *prefix);
int32_t ZEPSetNodeValue(uint64_t node, int32_t reserved, HostString *value);
int32_t ZEPGetText(uint64_t node, HostString *text);
int32_t ZEPSetText(uint64_t node, HostString *text);
int32_t ZEPAppendChild(uint64_t parent, uint64_t child);
int32_t ZEPInsertBefore(uint64_t parent, uint64_t referenceChild, uint64_t newChild);
int32_t ZEPReplaceChild(uint64_t parent, uint64_t newChild, uint64_t oldChild);
int32_t ZEPRemoveChild(uint64_t parent, uint64_t child);

/* ---- Leaf node accessors ------------------------------------------------- */
int32_t ZEPGetSpecified(uint64_t attr, int32_t reserved, uint8_t *specified);
int32_t ZEPName(uint64_t attr, int32_t reserved, HostString *name);
int32_t ZEPGetAttrValue(uint64_t attr, int32_t reserved, HostString *value);
int32_t ZEPSetAttrValue(uint64_t attr, int32_t reserved, HostString *value);
int32_t ZEPOwnerElement(uint64_t attr, int32_t reserved, uint64_t *element);
int32_t ZEPSplitText(uint64_t text, uint32_t offset, uint64_t *newText);
int32_t ZEPGetTarget(uint64_t pi, int32_t reserved, HostString *target);
int32_t ZEPGetData(uint64_t pi, int32_t reserved, HostString *data);
int32_t ZEPSetData(uint64_t pi, int32_t reserved, HostString *data);
int32_t ZEPGetEntityPublicId(uint64_t entity, int32_t reserved, HostString *publicId);
int32_t ZEPGetEntitySystemId(uint64_t entity, int32_t reserved, HostString *systemId);
int32_t ZEPGetNotationName(uint64_t entity, int32_t reserved, HostString *notationName);
int32_t ZEPGetName(uint64_t docType, int32_t reserved, HostString *name);
int32_t ZEPGetEntities(uint64_t docType, int32_t reserved, uint64_t *map);
int32_t ZEPGetNotations(uint64_t docType, int32_t reserved, uint64_t *map);
int32_t ZEPGetDocTypePublicID(uint64_t docType, int32_t reserved, HostString *publicId);
int32_t ZEPGetDocTypeSystemID(uint64_t docType, int32_t reserved, HostString *systemId);
int32_t ZEPGetInternalSubset(uint64_t docType, int32_t reserved, HostString *subset);
int32_t ZEPGetCharacterDataData(uint64_t node, int32_t reserved, HostString *data);
int32_t ZEPSetCharacterDataData(uint64_t node, int32_t reserved, HostString *data);
int32_t ZEPGetCharacterDataLength(uint64_t node, int32_t reserved, int32_t *length);
int32_t ZEPGetSubstringData(uint64_t node, uint32_t offset, uint32_t count, HostString *data);
int32_t ZEPAppendData(uint64_t node, HostString *data);
int32_t ZEPInsertData(uint64_t node, uint32_t offset, HostString *data);
int32_t ZEPDeleteData(uint64_t node, uint32_t offset, uint32_t count);
int32_t ZEPReplaceData(uint64_t node, uint32_t offset, uint32_t count, HostString *data);
int32_t ZEPGetNotationPublicID(uint64_t notation, int32_t reserved, HostString *publicId);
int32_t ZEPGetNotationSystemID(uint64_t notation, int32_t reserved, HostString *systemId);

/* ---- Document factories and queries ------------------------------------- */
int32_t ZEPGetDocumentElement(uint64_t session, int32_t reserved, uint64_t *element);
int32_t ZEPGetDocType(uint64_t session, int32_t reserved, uint64_t *docType);
int32_t ZEPCreateElement(uint64_t session, HostString *tagName, uint64_t *element);
int32_t ZEPCreateDocumentFragment(uint64_t session, uint64_t *fragment);
int32_t ZEPCreateTextNode(uint64_t session, HostString *data, uint64_t *text);
int32_t ZEPCreateComment(uint64_t session, HostString *data, uint64_t *comment);
int32_t ZEPCreateCDATASection(uint64_t session, HostString *data, uint64_t *section);
int32_t ZEPCreateProcessingInstruction(uint64_t session, HostString *target, HostString *data, uint64_t *pi);
int32_t ZEPCreateAttribute(uint64_t session, HostString *name, uint64_t *attr);
int32_t ZEPCreateEntityReference(uint64_t session, HostString *name, uint64_t *reference);
int32_t ZEPGetElementsByTagName(uint64_t session, HostString *tagName, HostArray *elements);
int32_t ZEPGetElementsByTagNameList(uint64_t session, HostString *tagName, uint64_t *list);
int32_t ZEPImportNode(uint64_t session, uint64_t node, uint8_t deep, uint64_t *copy);
int32_t ZEPCreateElementNS(uint64_t session, HostString *namespaceURI, HostString *qualifiedName, uint64_t *element);
int32_t ZEPCreateAttributeNS(uint64_t session, HostString *namespaceURI, HostString *qualifiedName, uint64_t *attr);
int32_t ZEPGetElementsByTagNameNS(uint64_t session, HostString *namespaceURI, HostString *localName, uint64_t *list);
int32_t ZEPGetElementsByTagNameNSArray(uint64_t session, HostString *namespaceURI, HostString *localName,
                                       HostArray *elements);
int32_t ZEPGetElementById(uint64_t session, HostString *elementId, uint64_t *element);

/* ---- Element attributes -------------------------------------------------- */
int32_t ZEPElementGetElementsByTagNameArray(uint64_t element, HostString *tagName, HostArray *elements);
int32_t ZEPElementGetElementsByTagName(uint64_t element, HostString *tagName, uint64_t *list);
int32_t ZEPGetTagName(uint64_t element, int32_t reserved, HostString *tagName);
int32_t ZEPGetAttribute(uint64_t element, HostString *name, HostString *value);
int32_t ZEPGetAttributeNode(uint64_t element, HostString *name, uint64_t *attr);
int32_t ZEPSetAttribute(uint64_t element, HostString *name, HostString *value);
int32_t ZEPSetAttributeNode(uint64_t element, uint64_t attr, uint64_t *replaced);
int32_t ZEPRemoveAttribute(uint64_t element, HostString *name);
int32_t ZEPRemoveAttributeNode(uint64_t element, uint64_t attr);
int32_t ZEPGetAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName, HostString *value);
int32_t ZEPSetAttributeNS(uint64_t element, HostString *namespaceURI, HostString *qualifiedName, HostString *value);
int32_t ZEPRemoveAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName);
int32_t ZEPGetAttributeNodeNS(uint64_t element, HostString *namespaceURI, HostString *localName, uint64_t *attr);
int32_t ZEPSetAttributeNodeNS(uint64_t element, uint64_t attr, uint64_t *replaced);
int32_t ZEPElementGetElementsByTagNameNSArray(uint64_t element, HostString *namespaceURI, HostString *localName,
                                              HostArray *elements);
int32_t ZEPElementGetElementsByTagNameNS(uint64_t element, HostString *namespaceURI, HostString *localName,
                                         uint64_t *list);
int32_t ZEPHasAttribute(uint64_t element, HostString *name, uint8_t *result);
int32_t ZEPHasAttributeNS(uint64_t element, HostString *namespaceURI, HostString *localName, uint8_t *result);

/* ---- Named node maps and node lists -------------------------------------- */
int32_t ZEPGetArray(uint64_t map, int32_t reserved, HostArray *nodes);
int32_t ZEPGetNamedItem(uint64_t map, HostString *name, uint64_t *node);
int32_t ZEPRemoveNamedItem(uint64_t map, HostString *name, uint64_t *removed);
int32_t ZEPRemoveNamedItemNS(uint64_t map, HostString *namespaceURI, HostString *localName, uint64_t *removed);
int32_t ZEPSetNamedItem(uint64_t map, uint64_t node, uint64_t *replaced);
int32_t ZEPGetNamedItemNS(uint64_t map, HostString *namespaceURI, HostString *localName, uint64_t *node);
int32_t ZEPSetNamedItemNS(uint64_t map, uint64_t node, uint64_t *replaced);
int32_t ZEPGetNamedNodeMapItem(uint64_t map, uint32_t index, uint64_t *node);
int32_t ZEPGetNamedNodeMapLength(uint64_t map, int32_t reserved, int32_t *length);
int32_t ZEPGetListLength(uint64_t list, int32_t reserved, int32_t *length);
int32_t ZEPGetNodeListArray(uint64_t list, int32_t reserved, HostArray *nodes);
int32_t ZEPGetItem(uint64_t list, uint32_t index, uint64_t *node);

/* ---- XPath ---------------------------------------------------------------- */
int32_t XPathEvaluateContextToNode(uint64_t context, HostString *expression, uint64_t *node, int32_t *found,
                                   HostString *errorText);
int32_t XPathEvaluateContextToNodeArray(uint64_t context, HostString *expression, HostArray *nodes,
                                        HostString *errorText);

#ifdef __cplusplus
}
#endif

#endif /* DAZIRAZI_H */
