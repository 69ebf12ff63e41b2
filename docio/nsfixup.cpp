/*
 * Rewrites namespace prefixes and declarations for writing an element tree so that every name it
 * writes reads back in its own namespace. scope_ is a stack of prefix bindings, and marks_ holds
 * the index where each open element's bindings begin. Open pushes a mark, binds the declarations
 * the element carries, picks or declares a prefix for the element and each namespaced attribute,
 * and fills start with the name and attributes in write order. Close pops back to the mark, so
 * calls must pair Open and Close per element, nested in tree order.
 */
#include "docio/nsfixup.h"

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLChar.hpp>

namespace dz {

using namespace xercesc;

const std::u16string kXmlNamespace = u"http://www.w3.org/XML/1998/namespace";
const std::u16string kXmlnsNamespace = u"http://www.w3.org/2000/xmlns/";

namespace {

// A null text reads as "", so a missing prefix or namespace URI compares equal to the empty
// string.
std::u16string Of(const XMLCh *text) { return text != nullptr ? std::u16string(text) : std::u16string(); }

// The prefix a namespace declaration attribute declares ("" for xmlns=), or
// false when the attribute declares none. An attribute is a declaration by
// its name, however it was made, since that is how it reads back.
bool DeclaredPrefix(const DOMAttr *attr, std::u16string &prefix) {
  // "xmlns:a" gives prefix "a" and "xmlns" gives ""; "xmlnsa" fails the "xmlns:" test and is an
  // ordinary attribute.
  const std::u16string name = Of(attr->getNodeName());
  if (name == u"xmlns") {
    prefix.clear();
    return true;
  }
  if (name.compare(0, 6, u"xmlns:") != 0) return false;
  prefix = name.substr(6);
  return true;
}

// Whether XML lets this declaration be written.
bool Allowed(const std::u16string &prefix, const std::u16string &uri) {
  // The xmlns prefix and namespace are never declared; xml and its namespace only with each other;
  // the default may bind anything, "" included, while any other prefix needs a non-empty URI and
  // must be an NCName.
  if (prefix == u"xmlns" || uri == kXmlnsNamespace) return false;
  if (prefix == u"xml" || uri == kXmlNamespace) return prefix == u"xml" && uri == kXmlNamespace;
  if (prefix.empty()) return true;
  return !uri.empty() && XMLChar1_0::isValidNCName(prefix.c_str(), prefix.size());
}

}  // namespace

// The xml binding lies below every mark, so Close never removes it, and as it is not added it is
// never written.
NamespaceFixup::NamespaceFixup() { scope_.push_back({u"xml", kXmlNamespace, false}); }

// Searching from the innermost binding outward lets a nearer binding of a prefix hide an outer
// one.
const std::u16string *NamespaceFixup::Lookup(const std::u16string &prefix) const {
  for (auto it = scope_.rbegin(); it != scope_.rend(); ++it)
    if (it->prefix == prefix) return &it->uri;
  return nullptr;
}

// A prefix counts only where Lookup returns this very entry: with outer a→U and inner a→V,
// PrefixFor(U) is null. The default prefix is skipped, as attributes cannot use it.
const std::u16string *NamespaceFixup::PrefixFor(const std::u16string &uri) const {
  for (auto it = scope_.rbegin(); it != scope_.rend(); ++it) {
    if (it->uri != uri || it->prefix.empty()) continue;
    if (Lookup(it->prefix) == &it->uri) return &it->prefix;
  }
  return nullptr;
}

// Only the current element's bindings, from marks_.back(), are searched; a corrected binding keeps
// its added flag and so keeps the place its attribute had.
void NamespaceFixup::Declare(Start &start, const std::u16string &prefix, const std::u16string &uri) {
  // A declaration of this prefix on this element already: correct its value.
  for (size_t i = marks_.back(); i < scope_.size(); ++i) {
    if (scope_[i].prefix != prefix) continue;
    scope_[i].uri = uri;
    for (Declaration &d : start.declarations)
      if (d.prefix == prefix) d.uri = uri;
    return;
  }
  scope_.push_back({prefix, uri, true});
  start.declarations.push_back({prefix, uri, true});
}

// counter_ only grows, so each try gives a new name (NS1, NS2, ...); a name already bound in scope
// is skipped.
std::u16string NamespaceFixup::NewPrefix() {
  for (;;) {
    std::u16string prefix = u"NS";
    for (char c : std::to_string(++counter_)) prefix.push_back(static_cast<char16_t>(c));
    if (Lookup(prefix) == nullptr) return prefix;
  }
}

bool NamespaceFixup::Open(const DOMElement *element, Start &start) {
  // The mark is pushed before anything can return false, so the element's mark stays pushed even
  // then.
  marks_.push_back(scope_.size());
  start.declarations.clear();
  start.attributes.clear();
  const DOMNamedNodeMap *attributes = element->getAttributes();
  const XMLSize_t count = attributes != nullptr ? attributes->getLength() : 0;

  // The declarations the element carries, where XML allows them; the first
  // of a prefix counts.
  std::u16string prefix;
  // A later declaration of the same prefix, or one XML forbids, is neither bound nor written.
  for (XMLSize_t i = 0; i < count; ++i) {
    const auto *attr = static_cast<const DOMAttr *>(attributes->item(i));
    if (!DeclaredPrefix(attr, prefix)) continue;
    const std::u16string uri = Of(attr->getValue());
    if (!Allowed(prefix, uri)) continue;
    bool seen = false;
    for (const Declaration &d : start.declarations) seen = seen || d.prefix == prefix;
    if (seen) continue;
    scope_.push_back({prefix, uri, false});
    start.declarations.push_back({prefix, uri, false});
  }

  // The element's own name.
  const XMLCh *local = element->getLocalName();
  // An element made without namespaces keeps its node name as written and causes no declaration.
  if (local == nullptr) {
    start.name = Of(element->getNodeName());
  } else {
    const std::u16string uri = Of(element->getNamespaceURI());
    std::u16string own = Of(element->getPrefix());
    if (uri == kXmlnsNamespace) return false;
    // An element in no namespace drops its prefix, and if the default is bound to a non-empty URI,
    // xmlns="" undoes it here.
    if (uri.empty()) {
      own.clear();
      const std::u16string *current = Lookup(u"");
      if (current != nullptr && !current->empty()) Declare(start, u"", u"");
    } else if (uri == kXmlNamespace) {
      own = u"xml";
    } else {
      // A reserved prefix cannot carry another namespace: a visible prefix already bound to the
      // URI is reused, else a new NS prefix.
      if (own == u"xml" || own == u"xmlns") {
        const std::u16string *bound = PrefixFor(uri);
        own = bound != nullptr ? *bound : NewPrefix();
      }
      const std::u16string *current = Lookup(own);
      if (current == nullptr || *current != uri) Declare(start, own, uri);
    }
    start.name = own.empty() ? Of(local) : own + u":" + Of(local);
  }

  // The other attributes; the element's own declarations keep their places.
  std::vector<Attribute> ordered;
  for (XMLSize_t i = 0; i < count; ++i) {
    const auto *attr = static_cast<const DOMAttr *>(attributes->item(i));
    if (DeclaredPrefix(attr, prefix)) {
      // A null value marks the element's own declaration; its prefix follows one leading character
      // of the name.
      ordered.push_back({u"\x01" + prefix, nullptr});  // placed below
      continue;
    }
    const XMLCh *attrLocal = attr->getLocalName();
    const std::u16string uri = Of(attr->getNamespaceURI());
    if (attrLocal == nullptr || uri.empty()) {
      ordered.push_back({Of(attrLocal == nullptr ? attr->getNodeName() : attrLocal), attr->getValue()});
      continue;
    }
    // Attributes in the xml namespace are always written with the xml prefix and need no
    // declaration.
    std::u16string own = uri == kXmlNamespace ? u"xml" : Of(attr->getPrefix());
    if (uri != kXmlNamespace) {
      // An empty or reserved prefix counts as unbound, as attributes cannot use the default.
      // Example: attribute a:x in U, a→V in scope, nothing bound to U: a is taken, so NS1 is made
      // and xmlns:NS1=U declared.
      const std::u16string *current = own.empty() || own == u"xml" || own == u"xmlns" ? nullptr : Lookup(own);
      if (current == nullptr || *current != uri) {
        const std::u16string *bound = PrefixFor(uri);
        if (bound != nullptr) {
          own = *bound;
        } else {
          if (own.empty() || own == u"xml" || own == u"xmlns" || Lookup(own) != nullptr) own = NewPrefix();
          Declare(start, own, uri);
        }
      }
    }
    ordered.push_back({own + u":" + Of(attrLocal), attr->getValue()});
  }

  // Declarations are final now. The one of the element's own prefix comes
  // first, then those added, then the attributes in their order.
  auto declarationName = [](const std::u16string &p) { return p.empty() ? std::u16string(u"xmlns") : u"xmlns:" + p; };
  // Declaration values point into start.declarations, so those strings must stay unchanged while
  // start.attributes is used; placed lets each declaration be written once.
  std::vector<bool> placed(start.declarations.size(), false);
  if (element->getLocalName() != nullptr) {
    const size_t colon = start.name.find(u':');
    const std::u16string own = colon == std::u16string::npos ? std::u16string() : start.name.substr(0, colon);
    for (size_t d = 0; d < start.declarations.size(); ++d) {
      // For an unprefixed element own is "", so a default declaration comes first; the xml binding
      // is never written.
      if (start.declarations[d].prefix != own || own == u"xml") continue;
      placed[d] = true;
      start.attributes.push_back({declarationName(own), start.declarations[d].uri.c_str()});
    }
  }
  for (size_t d = 0; d < start.declarations.size(); ++d)
    if (start.declarations[d].added && !placed[d]) {
      placed[d] = true;
      start.attributes.push_back({declarationName(start.declarations[d].prefix), start.declarations[d].uri.c_str()});
    }
  // Placeholders of duplicate or forbidden declarations find no unplaced match and write nothing,
  // nor does one already written first.
  for (Attribute &a : ordered) {
    if (a.value != nullptr) {
      start.attributes.push_back(std::move(a));
      continue;
    }
    const std::u16string carried = a.name.substr(1);
    for (size_t d = 0; d < start.declarations.size(); ++d) {
      if (placed[d] || start.declarations[d].added || start.declarations[d].prefix != carried) continue;
      placed[d] = true;
      start.attributes.push_back({declarationName(carried), start.declarations[d].uri.c_str()});
    }
  }
  return true;
}

void NamespaceFixup::Close() {
  // Drops the bindings this element made or corrected, so the outer scope reads as before Open.
  scope_.resize(marks_.back());
  marks_.pop_back();
}

}  // namespace dz
