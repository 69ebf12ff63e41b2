#include "domapi/frame.h"

#include <vector>

#include <xercesc/dom/impl/DOMAttrImpl.hpp>
#include <xercesc/dom/impl/DOMCasts.hpp>

#include "hostbind/hostruntime.h"

namespace dz {

InText::InText(HostString *in) {
  char *bytes = TextFromHostString(in);
  try {
    text_ = XMLString::transcode(bytes);
  } catch (...) {
    delete[] bytes;
    throw;
  }
  delete[] bytes;
}

InText::~InText() { XMLString::release(&text_); }

void RefuseReadOnly(const DOMNode *node) {
  if (xercesc::castToNodeImpl(node)->isReadOnly()) throw DOMException(DOMException::NO_MODIFICATION_ALLOWED_ERR);
}

void LeaveIdIndex(DOMNode *node) {
  if (auto *attr = dynamic_cast<xercesc::DOMAttrImpl *>(node)) attr->removeAttrFromIDNodeMap();
}

int32_t OutText(HostString *out, const XMLCh *text) {
  if (text == nullptr) return HostStringFromText(nullptr, out);
  char *narrow = XMLString::transcode(text);
  int32_t status = HostStringFromText(narrow != nullptr ? narrow : "", out);
  XMLString::release(&narrow);
  return status;
}

uint64_t HandOut(const DOMNode *node) { return Registry().Register(node, Kind::Node, DocumentOf(node)); }

uint64_t HandOut(const CXercesDOM *session) {
  return Registry().Register(static_cast<const DOMNode *>(session), Kind::Session, nullptr);
}

uint64_t HandOut(const DOMNodeList *list, const DOMNode *owner) {
  return Registry().Register(list, Kind::NodeList, DocumentOf(owner), owner);
}

uint64_t HandOut(const DOMNamedNodeMap *map, const DOMNode *owner) {
  return Registry().Register(map, Kind::NamedNodeMap, DocumentOf(owner), owner);
}

uint64_t HandOut(const DOMImplementation *implementation) {
  return Registry().Register(implementation, Kind::Implementation, nullptr);
}

namespace {

template <class Collection>
int32_t OutCollection(HostArray *out, const Collection *items) {
  if (items == nullptr) return 0;
  const uint32_t count = static_cast<uint32_t>(items->getLength());
  std::vector<DOMNode *> nodes(count);
  for (uint32_t i = 0; i < count; ++i) nodes[i] = items->item(i);
  std::vector<uint64_t> handles(count);
  HostHandle array = SizeHostArray(out, count);
  if (array == nullptr) return DZ_E_FAILURE;
  Registry().RegisterNodes(nodes.data(), handles.data(), count);
  for (uint32_t i = 0; i < count; ++i) SetHostArrayItem(array, i, handles[i]);
  return 0;
}

}  // namespace

int32_t OutNodeList(HostArray *out, const DOMNodeList *list) { return OutCollection(out, list); }
int32_t OutNodeMap(HostArray *out, const DOMNamedNodeMap *map) { return OutCollection(out, map); }

}  // namespace dz
