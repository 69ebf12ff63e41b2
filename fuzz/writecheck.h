// The API fuzzer's write check: a session's document, written by ZEPGetXML
// with status 0, must read back (namespace-aware) as the tree the library
// holds: element and attribute names with their namespaces, attribute
// values, text (entity references expanded, text and CDATA merged),
// comments, processing instructions and the document type's name and
// identifiers. Nodes made without namespaces are compared by their names.
// A tree holding names made without namespaces that are no namespace names
// ("a:b" with "a" bound nowhere) is read back without namespaces instead.
//
// No export returns a node's namespace URI, so this check, alone in the
// target, looks at the library's tree itself through its handle registry.
#pragma once

#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "domapi/frame.h"
#include "fuzzhost.h"

namespace fz {

namespace writecheck {

using namespace xercesc;

inline std::u16string Of(const XMLCh *text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

inline std::string Narrow(const std::u16string &text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

inline bool IsDeclaration(const DOMNode *attr) {
  const std::u16string name = Of(attr->getNodeName());
  return name == u"xmlns" || name.compare(0, 6, u"xmlns:") == 0;
}

// One node of the flattened tree.
struct Item {
  int type;                 // DOMNode type; TEXT_NODE for merged text
  bool level1;              // made without namespaces
  std::u16string name;      // the node name
  std::u16string expanded;  // {namespace}local
  std::u16string value;
  std::vector<Item> attributes;
};

inline Item Describe(const DOMNode *node) {
  Item item{node->getNodeType(), node->getLocalName() == nullptr, Of(node->getNodeName()), u"", u"", {}};
  if (!item.level1) item.expanded = u"{" + Of(node->getNamespaceURI()) + u"}" + Of(node->getLocalName());
  return item;
}

inline void Flatten(const DOMNode *node, std::vector<Item> &out, std::u16string &text) {
  auto flush = [&] {
    if (!text.empty()) out.push_back({DOMNode::TEXT_NODE, false, u"", u"", text, {}});
    text.clear();
  };
  for (const DOMNode *c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
    switch (c->getNodeType()) {
      case DOMNode::TEXT_NODE:
      case DOMNode::CDATA_SECTION_NODE:
        text += Of(c->getNodeValue());
        continue;
      case DOMNode::ENTITY_REFERENCE_NODE:
        Flatten(c, out, text);
        continue;
      default:
        break;
    }
    flush();
    Item item = Describe(c);
    switch (c->getNodeType()) {
      case DOMNode::ELEMENT_NODE: {
        const DOMNamedNodeMap *attributes = c->getAttributes();
        for (XMLSize_t i = 0; i < attributes->getLength(); ++i) {
          const DOMNode *a = attributes->item(i);
          if (IsDeclaration(a)) continue;
          Item attr = Describe(a);
          attr.value = Of(a->getNodeValue());
          item.attributes.push_back(attr);
        }
        out.push_back(item);
        Flatten(c, out, text);
        flush();
        out.push_back({-1, false, u"", u"", u"", {}});  // the element's end
        continue;
      }
      case DOMNode::PROCESSING_INSTRUCTION_NODE: {
        // Reading drops white space that begins the data.
        std::u16string data = Of(c->getNodeValue());
        data.erase(0, data.find_first_not_of(u" \t\r\n") == std::u16string::npos ? data.size()
                                                                                 : data.find_first_not_of(u" \t\r\n"));
        item.value = data;
        break;
      }
      case DOMNode::COMMENT_NODE:
        item.value = Of(c->getNodeValue());
        break;
      case DOMNode::DOCUMENT_TYPE_NODE: {
        auto *type = static_cast<const DOMDocumentType *>(c);
        item.value = Of(type->getPublicId()) + u"|" + Of(type->getSystemId());
        break;
      }
      default:
        break;
    }
    out.push_back(item);
  }
}

// Whether names made without namespaces hold a colon.
inline bool WithoutNamespaceNames(const std::vector<Item> &items) {
  for (const Item &item : items) {
    if (item.level1 && item.type == DOMNode::ELEMENT_NODE && item.name.find(u':') != std::u16string::npos) return true;
    for (const Item &a : item.attributes)
      if (a.level1 && a.name.find(u':') != std::u16string::npos) return true;
  }
  return false;
}

inline bool SameName(const Item &held, const Item &read, bool namespaces) {
  if (held.level1 || !namespaces) {
    if (held.level1) return held.name == read.name;
    // Read without namespaces: the local part, whatever prefix was written.
    const size_t colon = read.name.find(u':');
    return held.expanded.substr(held.expanded.find(u'}') + 1) ==
           (colon == std::u16string::npos ? read.name : read.name.substr(colon + 1));
  }
  return held.expanded == read.expanded;
}

// Where the two flattened trees differ, or "".
inline std::string Compare(const std::vector<Item> &held, const std::vector<Item> &read, bool namespaces) {
  if (held.size() != read.size())
    return "node counts " + std::to_string(held.size()) + " and " + std::to_string(read.size());
  for (size_t i = 0; i < held.size(); ++i) {
    const Item &h = held[i], &r = read[i];
    const std::string at = " at item " + std::to_string(i) + " (" + Narrow(h.name) + ")";
    if (h.type != r.type) return "node types differ" + at;
    if (h.value != r.value) return "values differ" + at + ": " + Narrow(h.value) + " | " + Narrow(r.value);
    if (h.type != DOMNode::ELEMENT_NODE && h.type != DOMNode::PROCESSING_INSTRUCTION_NODE &&
        h.type != DOMNode::DOCUMENT_TYPE_NODE)
      continue;
    if (h.type == DOMNode::PROCESSING_INSTRUCTION_NODE || h.type == DOMNode::DOCUMENT_TYPE_NODE) {
      if (h.name != r.name) return "names differ" + at;
      continue;
    }
    if (!SameName(h, r, namespaces)) return "element names differ" + at + ": " + Narrow(h.expanded) + " | " + Narrow(r.name);
    if (h.attributes.size() != r.attributes.size()) return "attribute counts differ" + at;
    for (const Item &a : h.attributes) {
      bool found = false;
      for (const Item &b : r.attributes) {
        if (!SameName(a, b, namespaces)) continue;
        if (a.value != b.value) return "attribute values differ" + at + ": " + Narrow(a.name);
        found = true;
      }
      if (!found) return "attribute lost" + at + ": " + Narrow(a.level1 ? a.name : a.expanded);
    }
  }
  return "";
}

}  // namespace writecheck

// Writes the document of `session` and checks that it reads back the same.
inline void CheckWrittenDocument(uint64_t session) {
  using namespace writecheck;
  Block xml;
  const int32_t status = ZEPGetXML(session, &xml);
  CheckStatus(status, "ZEPGetXML");
  if (status != 0) return;
  const DOMNode *document = dz::Resolve<DOMNode>(session);
  if (document == nullptr) Fail("a session written by ZEPGetXML does not resolve");
  const std::string text = xml.text();
  std::vector<Item> held, read;
  std::u16string pending;
  Flatten(document, held, pending);
  for (bool namespaces : {true, false}) {
    XercesDOMParser parser;
    parser.setDoNamespaces(namespaces);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    MemBufInputSource source(reinterpret_cast<const XMLByte *>(text.data()), text.size(), "written", false);
    try {
      parser.parse(source);
    } catch (...) {
      Fail("reading back what ZEPGetXML wrote threw:", text);
    }
    if (parser.getErrorCount() != 0 || parser.getDocument() == nullptr) {
      if (namespaces && WithoutNamespaceNames(held)) continue;
      Fail("what ZEPGetXML wrote with status 0 does not read back:", text);
    }
    read.clear();
    Flatten(parser.getDocument(), read, pending);
    const std::string difference = Compare(held, read, namespaces);
    if (!difference.empty()) Fail("what ZEPGetXML wrote reads back different:", difference + "\n" + text);
    return;
  }
}

}  // namespace fz
