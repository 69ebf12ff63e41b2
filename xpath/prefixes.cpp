#include "xpath/prefixes.h"

#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "xpath/error.h"

namespace dz::xpath {

namespace {

const char16_t kXmlNamespace[] = u"http://www.w3.org/XML/1998/namespace";

// The name under which a declaration is found when the expression's
// prefixes are looked up: the attribute's local name, so "xmlns" for the
// default declaration, and "" for a declaration made without namespaces.
// (The prefix the declaration binds, as a namespace node names it, is
// another thing: nodes.cpp.)
const XMLCh *LookupName(Node attribute) {
  const XMLCh *local = attribute->getLocalName();
  return local != nullptr ? local : u"";
}

}  // namespace

std::vector<std::u16string> ResolvePrefixes(const std::vector<std::u16string> &prefixes, Node document) {
  std::vector<std::u16string> uris(prefixes.size());
  std::vector<bool> found(prefixes.size(), false);
  size_t missing = 0;
  for (size_t i = 0; i < prefixes.size(); ++i) {
    if (prefixes[i] == u"xml") {
      uris[i] = kXmlNamespace;
      found[i] = true;
    } else {
      ++missing;
    }
  }
  SubtreeWalker walk(document);
  for (Node n = walk.Next(); n != nullptr && missing > 0; n = walk.Next()) {
    if (n->getNodeType() != xercesc::DOMNode::ELEMENT_NODE) continue;
    const xercesc::DOMNamedNodeMap *map = n->getAttributes();
    const XMLSize_t count = map != nullptr ? map->getLength() : 0;
    for (XMLSize_t k = 0; k < count; ++k) {
      Node a = map->item(k);
      if (!IsNamespaceDeclaration(a)) continue;
      const XMLCh *prefix = LookupName(a);
      for (size_t i = 0; i < prefixes.size(); ++i) {
        if (found[i] || prefixes[i] != prefix) continue;
        uris[i] = StringValue(a);
        found[i] = true;
        --missing;
      }
    }
  }
  for (size_t i = 0; i < prefixes.size(); ++i)
    if (!found[i]) Fail(DZ_XPATH_SYNTAX, "The prefix '" + Utf8(prefixes[i]) + "' is not declared in the document.");
  return uris;
}

}  // namespace dz::xpath
