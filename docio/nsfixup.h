// Namespace fix-up for writing: which namespace declarations each element is
// written with and which prefixes its name and attributes take, so that
// every element and attribute reads back in the namespace it has in the
// tree. Follows the namespace normalization algorithm of DOM Level 3: a
// declaration the element carries is kept unless XML forbids it (a prefix
// undeclared, the xml or xmlns prefixes or namespaces misused) or the
// element's own name needs that prefix for another namespace, when its value
// is corrected; declarations are added where a name needs one; an attribute
// whose prefix is missing or bound elsewhere takes a prefix already bound to
// its namespace or a new one ("NS1", "NS2", ...). No element gets two
// declarations of one prefix. The tree itself is not changed.
//
// Nodes made without namespaces (DOM Level 1 names) are written by their
// names, as they are.
#pragma once

#include <string>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>

namespace dz {

class NamespaceFixup {
 public:
  NamespaceFixup();

  struct Declaration {
    std::u16string prefix;  // "" for the default namespace
    std::u16string uri;
    bool added;             // not one the element carries
  };
  struct Attribute {
    std::u16string name;
    const XMLCh *value;
  };
  struct Start {
    std::u16string name;
    std::vector<Declaration> declarations;
    // What the start tag holds, in order: the declaration of the element's
    // own prefix, the other declarations added, then the element's
    // attributes in their order, its declarations among them.
    std::vector<Attribute> attributes;
  };

  // Opens the scope of `element` and fills `start` with how to write it.
  // False when no name can be given (an element in the xmlns namespace).
  bool Open(const xercesc::DOMElement *element, Start &start);
  // Closes the scope the last Open opened.
  void Close();

 private:
  const std::u16string *Lookup(const std::u16string &prefix) const;
  const std::u16string *PrefixFor(const std::u16string &uri) const;
  void Declare(Start &start, const std::u16string &prefix, const std::u16string &uri);
  std::u16string NewPrefix();

  std::vector<Declaration> scope_;
  std::vector<size_t> marks_;
  unsigned counter_ = 0;
};

// The namespace of names beginning "xml:" and of namespace declarations.
extern const std::u16string kXmlNamespace;
extern const std::u16string kXmlnsNamespace;

}  // namespace dz
