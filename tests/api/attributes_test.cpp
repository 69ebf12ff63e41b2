// Element attributes through the exported interface: rejection codes and
// outputs, DOM exception codes, and who frees which attribute.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "api/edits.h"
#include "support.h"

namespace {

using namespace th::rejections;
using th::Handles;
using th::nodes::ValueOf;

// The child handle goes through keep.Keep, which hands it back. A failed call is reported, but its
// 0 is still returned.
uint64_t FirstChild(Handles &keep, uint64_t node) {
  uint64_t child = 0;
  EXPECT_EQ(ZEPGetFirstChild(node, 0, &child), 0);
  return keep.Keep(child);
}

// A session's handle stands for its current document, so asking it for the document element yields
// the root that was last loaded.
uint64_t Root(Handles &keep, uint64_t session) {
  uint64_t root = 0;
  EXPECT_EQ(ZEPGetDocumentElement(session, 0, &root), 0);
  return keep.Keep(root);
}

// Makes a free-standing attribute of the session's document and gives it a value. The handle is
// not kept, so each caller closes it or hands it on.
uint64_t NewAttr(uint64_t session, const std::string &name, const std::string &value) {
  th::Str n(name), v(value);
  uint64_t attr = 0;
  EXPECT_EQ(ZEPCreateAttribute(session, &n, &attr), 0);
  EXPECT_EQ(ZEPSetAttrValue(attr, 0, &v), 0);
  return attr;
}

// An absent attribute also reads as "", so this cannot tell an absent attribute from an empty one.
std::string Attribute(uint64_t element, const std::string &name) {
  th::Str n(name), value;
  EXPECT_EQ(ZEPGetAttribute(element, &n, &value), 0);
  return value.text();
}

// What ValueOf returns below for a handle whose node has been released: the status of the refused
// value read, not a value.
const std::string kGone = "status " + std::to_string(DZ_E_GET_NODE_VALUE);

// The root carries a, p:b and a declaration. Its children are two unprefixed c, one p:c and a
// trailing text node, so "c" matches 2 elements, "*" matches 3 and urn:p with "*" matches only
// p:c.
constexpr const char *kFixture =
    "<r xmlns:p='urn:p' a='1' p:b='2'><c/><c x='y'/><p:c/>text</r>";

// A session with kFixture loaded, plus handles of every kind, and tombstones
// of an element, an attribute, a list and a map of the document it replaced.
struct Fixture {
  th::Session s;
  Handles keep;
  // Handles into kFixture: the root, its last child (the text), its attribute a, the document (the
  // root's parent), and the root's child list and attribute map.
  uint64_t root = 0, text = 0, attr = 0, document = 0, list = 0, map = 0;
  // Handles into the first document, which became tombstones when the second load replaced that
  // document.
  uint64_t deadElement = 0, deadAttr = 0, deadList = 0, deadMap = 0;

  Fixture() {
    uint8_t on = 1;
    // Namespaces are switched on before either load, so p:b is read as local name b in urn:p.
    EXPECT_EQ(ZEPSetDoNamespaces(s, 0, &on), 0);
    // This document exists only so that its handles turn into tombstones when kFixture replaces
    // it.
    s.Load("<old o='1'/>");
    deadElement = Root(keep, s);
    deadAttr = edits::Attr(keep, deadElement, "o");
    EXPECT_EQ(ZEPGetChildNodeList(deadElement, 0, &deadList), 0);
    EXPECT_EQ(ZEPGetAttributes(deadElement, 0, &deadMap), 0);
    keep.Keep(deadList);
    keep.Keep(deadMap);
    s.Load(kFixture);
    root = Root(keep, s);
    EXPECT_EQ(ZEPGetLastChild(root, 0, &text), 0);
    keep.Keep(text);
    attr = edits::Attr(keep, root, "a");
    // The root's parent gives a document handle, which is a different value from the session
    // handle.
    EXPECT_EQ(ZEPGetParentNode(root, 0, &document), 0);
    keep.Keep(document);
    EXPECT_EQ(ZEPGetChildNodeList(root, 0, &list), 0);
    EXPECT_EQ(ZEPGetAttributes(root, 0, &map), 0);
    keep.Keep(list);
    keep.Keep(map);
  }
};

// Calls each of the 18 element functions with every kind of handle that is not an element.
// RunRejections compares the function's own status and its output. freeAttr is a valid attribute
// argument, so only the element is wrong.
TEST(AttributesRejection, EveryFunctionRefusesAnythingButAnElement) {
  Fixture f;
  uint64_t freeAttr = NewAttr(f.s, "fresh", "v");
  const std::vector<Rejection> cases = {
      {"ZEPElementGetElementsByTagNameArray", DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME, Out::Array,
       [](uint64_t h, Outputs &o) { th::Str n("c"); return ZEPElementGetElementsByTagNameArray(h, &n, &o.array); }},
      {"ZEPElementGetElementsByTagName", DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str n("c"); return ZEPElementGetElementsByTagName(h, &n, &o.handle); }},
      {"ZEPGetTagName", DZ_E_GET_TAG_NAME, Out::String,
       [](uint64_t h, Outputs &o) { return ZEPGetTagName(h, 0, &o.text); }},
      {"ZEPGetAttribute", DZ_E_GET_ATTRIBUTE, Out::String,
       [](uint64_t h, Outputs &o) { th::Str n("a"); return ZEPGetAttribute(h, &n, &o.text); }},
      {"ZEPGetAttributeNode", DZ_E_GET_ATTRIBUTE_NODE, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str n("a"); return ZEPGetAttributeNode(h, &n, &o.handle); }},
      {"ZEPSetAttribute", DZ_E_SET_ATTRIBUTE, Out::None,
       [](uint64_t h, Outputs &) { th::Str n("a"), v("9"); return ZEPSetAttribute(h, &n, &v); }},
      {"ZEPSetAttributeNode", DZ_E_SET_ATTRIBUTE, Out::Handle,
       [&](uint64_t h, Outputs &o) { return ZEPSetAttributeNode(h, freeAttr, &o.handle); }},
      {"ZEPRemoveAttribute", DZ_E_REMOVE_ATTRIBUTE, Out::None,
       [](uint64_t h, Outputs &) { th::Str n("a"); return ZEPRemoveAttribute(h, &n); }},
      {"ZEPRemoveAttributeNode", DZ_E_REMOVE_ATTRIBUTE_NODE, Out::None,
       [&](uint64_t h, Outputs &) { return ZEPRemoveAttributeNode(h, f.attr); }},
      {"ZEPGetAttributeNS", DZ_E_GET_ATTRIBUTE_NS, Out::String,
       [](uint64_t h, Outputs &o) { th::Str u("urn:p"), l("b"); return ZEPGetAttributeNS(h, &u, &l, &o.text); }},
      {"ZEPSetAttributeNS", DZ_E_SET_ATTRIBUTE_NS, Out::None,
       [](uint64_t h, Outputs &) { th::Str u("urn:p"), n("p:b"), v("9"); return ZEPSetAttributeNS(h, &u, &n, &v); }},
      {"ZEPRemoveAttributeNS", DZ_E_REMOVE_ATTRIBUTE_NS, Out::None,
       [](uint64_t h, Outputs &) { th::Str u("urn:p"), l("b"); return ZEPRemoveAttributeNS(h, &u, &l); }},
      {"ZEPGetAttributeNodeNS", DZ_E_GET_ATTRIBUTE_NODE_NS, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str u("urn:p"), l("b"); return ZEPGetAttributeNodeNS(h, &u, &l, &o.handle); }},
      {"ZEPSetAttributeNodeNS", DZ_E_SET_ATTRIBUTE_NODE_NS, Out::Handle,
       [&](uint64_t h, Outputs &o) { return ZEPSetAttributeNodeNS(h, freeAttr, &o.handle); }},
      {"ZEPElementGetElementsByTagNameNSArray", DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME_NS, Out::Array,
       [](uint64_t h, Outputs &o) {
         th::Str u("urn:p"), l("c");
         return ZEPElementGetElementsByTagNameNSArray(h, &u, &l, &o.array);
       }},
      {"ZEPElementGetElementsByTagNameNS", DZ_E_ELEMENT_GET_ELEMENTS_BY_TAG_NAME_NS, Out::Handle,
       [](uint64_t h, Outputs &o) {
         th::Str u("urn:p"), l("c");
         return ZEPElementGetElementsByTagNameNS(h, &u, &l, &o.handle);
       }},
      {"ZEPHasAttribute", DZ_E_HAS_ATTRIBUTE, Out::Flag,
       [](uint64_t h, Outputs &o) { th::Str n("a"); return ZEPHasAttribute(h, &n, &o.flag); }},
      {"ZEPHasAttributeNS", DZ_E_HAS_ATTRIBUTE_NS, Out::Flag,
       [](uint64_t h, Outputs &o) { th::Str u("urn:p"), l("b"); return ZEPHasAttributeNS(h, &u, &l, &o.flag); }},
  };
  // The refused handles are 0, an unknown number, a tombstone, and one handle of each other kind.
  // They include the session, which stands for its document.
  const Refused refused = {
      {"0", 0},           {"unregistered", kUnregistered}, {"tombstone", f.deadElement},
      {"text", f.text},   {"attribute", f.attr},          {"session", f.s},
      {"document", f.document}, {"list", f.list},         {"map", f.map},
  };
  // Pins the table to all 18 functions, so a dropped row fails here.
  ASSERT_EQ(cases.size(), 18u);
  RunRejections(cases, refused);
  // Nothing changed: the element keeps its attributes, the new attribute is
  // still free-standing (its close frees it, taking its text child along).
  EXPECT_EQ(Attribute(f.root, "a"), "1");
  // The text child's handle, taken before the close, shows afterwards whether freeAttr was
  // released.
  uint64_t freeText = 0;
  ASSERT_EQ(ZEPGetFirstChild(freeAttr, 0, &freeText), 0);
  // freeAttr was never attached, since every call above was refused. Closing its handle therefore
  // releases it with its text child.
  ZEPNodeClose(freeAttr);
  EXPECT_EQ(ValueOf(freeText), kGone);
  // The child's handle is a tombstone now, but it still has to be closed.
  ZEPNodeClose(freeText);
}

// Here the element f.root is valid and only the attribute argument is wrong, so the attribute's
// own status code must come back.
TEST(AttributesRejection, AttributeArgumentMustBeAnAttribute) {
  Fixture f;
  struct AttrCase {
    const char *name;
    int32_t code;
    // A std::function lets the two exported setters and an adapter for the output-less remove
    // share one signature.
    std::function<int32_t(uint64_t element, uint64_t attr, uint64_t *out)> call;
  };
  const std::vector<AttrCase> cases = {
      {"ZEPSetAttributeNode", DZ_E_SET_ATTRIBUTE_NODE_ATTR, ZEPSetAttributeNode},
      {"ZEPSetAttributeNodeNS", DZ_E_SET_ATTRIBUTE_NODE_NS_ATTR, ZEPSetAttributeNodeNS},
      {"ZEPRemoveAttributeNode", DZ_E_REMOVE_ATTRIBUTE_NODE_ATTR,
       [](uint64_t e, uint64_t a, uint64_t *) { return ZEPRemoveAttributeNode(e, a); }},
  };
  // An element handle, f.root itself, is refused as the attribute too.
  const std::vector<std::pair<const char *, uint64_t>> refused = {
      {"0", 0},         {"unregistered", kUnregistered}, {"tombstone", f.deadAttr}, {"element", f.root},
      {"text", f.text}, {"session", f.s},               {"list", f.list},         {"map", f.map},
  };
  for (const AttrCase &c : cases) {
    for (const auto &[kind, h] : refused) {
      // 77 must be overwritten with 0 by a refused setter. The remove adapter ignores out, so its
      // 77 stays and is not checked.
      uint64_t out = 77;
      EXPECT_EQ(c.call(f.root, h, &out), c.code) << c.name << " with " << kind;
      if (c.code != DZ_E_REMOVE_ATTRIBUTE_NODE_ATTR) {
        EXPECT_EQ(out, 0u) << c.name << " with " << kind;
      }
    }
  }
  // The element is examined first.
  uint64_t out = 77;
  // The element is a text node and the attribute is 0. The element's code comes back, not the
  // attribute's, so the element is checked first.
  EXPECT_EQ(ZEPSetAttributeNode(f.text, 0, &out), DZ_E_SET_ATTRIBUTE);
  EXPECT_EQ(ZEPSetAttributeNodeNS(f.text, 0, &out), DZ_E_SET_ATTRIBUTE_NODE_NS);
  EXPECT_EQ(ZEPRemoveAttributeNode(f.text, 0), DZ_E_REMOVE_ATTRIBUTE_NODE);
  // Not one of the refused calls touched attribute a.
  EXPECT_EQ(Attribute(f.root, "a"), "1");
}

// The inputs are all valid, yet each function refuses a null output pointer with DZ_E_FAILURE.
TEST(AttributesRejection, NullOutputPointersAreAFailure) {
  Fixture f;
  th::Str n("a");
  EXPECT_EQ(ZEPGetTagName(f.root, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetAttribute(f.root, &n, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetAttributeNode(f.root, &n, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPHasAttribute(f.root, &n, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPElementGetElementsByTagNameArray(f.root, &n, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPSetAttributeNode(f.root, f.attr, nullptr), DZ_E_FAILURE);
}

TEST(Attributes, ReadByNameAndNamespace) {
  Fixture f;
  th::Str tag;
  EXPECT_EQ(ZEPGetTagName(f.root, 0, &tag), 0);
  EXPECT_EQ(tag.text(), "r");
  // The qualified name p:b finds the namespaced attribute too.
  EXPECT_EQ(Attribute(f.root, "p:b"), "2");
  // An absent attribute reads as an empty string, its node as 0.
  th::Str missing("zz"), value;
  EXPECT_EQ(ZEPGetAttribute(f.root, &missing, &value), 0);
  // The output is an empty string, not a null one.
  EXPECT_FALSE(value.null());
  EXPECT_EQ(value.text(), "");
  uint64_t node = 77;
  // The 77 becomes 0, so a missing node is a success with no handle.
  EXPECT_EQ(ZEPGetAttributeNode(f.root, &missing, &node), 0);
  EXPECT_EQ(node, 0u);
  th::Str uri("urn:p"), local("b"), nsValue;
  EXPECT_EQ(ZEPGetAttributeNS(f.root, &uri, &local, &nsValue), 0);
  EXPECT_EQ(nsValue.text(), "2");
  th::Str otherUri("urn:other"), absent;
  EXPECT_EQ(ZEPGetAttributeNS(f.root, &otherUri, &local, &absent), 0);
  EXPECT_FALSE(absent.null());
  EXPECT_EQ(absent.text(), "");
  uint64_t nsNode = 0;
  EXPECT_EQ(ZEPGetAttributeNodeNS(f.root, &uri, &local, &nsNode), 0);
  f.keep.Keep(nsNode);
  th::Str name;
  EXPECT_EQ(ZEPName(nsNode, 0, &name), 0);
  EXPECT_EQ(name.text(), "p:b");
  // Starting at 9 shows that the flag is written for both the true and the false answer.
  uint8_t has = 9;
  EXPECT_EQ(ZEPHasAttributeNS(f.root, &uri, &local, &has), 0);
  EXPECT_EQ(has, 1);
  EXPECT_EQ(ZEPHasAttribute(f.root, &missing, &has), 0);
  EXPECT_EQ(has, 0);
  // The same attribute fetched twice is the same handle.
  EXPECT_EQ(edits::Attr(f.keep, f.root, "a"), f.attr);
}

TEST(Attributes, SetAndRemoveByName) {
  Fixture f;
  th::Str a("a"), v("new"), q("q"), u("urn:p"), qn("p:q"), b("b");
  EXPECT_EQ(ZEPSetAttribute(f.root, &a, &v), 0);
  EXPECT_EQ(Attribute(f.root, "a"), "new");
  EXPECT_EQ(ZEPSetAttribute(f.root, &q, &v), 0);
  EXPECT_EQ(Attribute(f.root, "q"), "new");
  // Adds q in urn:p under the prefix p. It is read back by namespace and the local name q.
  EXPECT_EQ(ZEPSetAttributeNS(f.root, &u, &qn, &v), 0);
  th::Str got;
  EXPECT_EQ(ZEPGetAttributeNS(f.root, &u, &q, &got), 0);
  EXPECT_EQ(got.text(), "new");
  EXPECT_EQ(ZEPRemoveAttribute(f.root, &q), 0);
  uint8_t has = 9;
  EXPECT_EQ(ZEPHasAttribute(f.root, &q, &has), 0);
  EXPECT_EQ(has, 0);
  // Removes the fixture's p:b by namespace and local name b.
  EXPECT_EQ(ZEPRemoveAttributeNS(f.root, &u, &b), 0);
  EXPECT_EQ(ZEPHasAttributeNS(f.root, &u, &b, &has), 0);
  EXPECT_EQ(has, 0);
  // Removing what the element does not carry changes nothing.
  th::Str none("none");
  // Removing an absent name succeeds and changes nothing.
  EXPECT_EQ(ZEPRemoveAttribute(f.root, &none), 0);
  EXPECT_EQ(ZEPRemoveAttributeNS(f.root, &u, &none), 0);
  EXPECT_EQ(Attribute(f.root, "a"), "new");
  // A null value handle is the empty value.
  EXPECT_EQ(ZEPSetAttribute(f.root, &a, nullptr), 0);
  EXPECT_EQ(Attribute(f.root, "a"), "");
}

TEST(Attributes, DomExceptionCodes) {
  Fixture f;
  // `empty` is a string with no text, which the calls treat like an empty name or namespace.
  th::Str v("v"), bad("1bad"), noNs("p:q"), empty, uri("urn:p"), twoColons("a:b:c");
  // A null name reaches the DOM as "", which is not a name.
  EXPECT_EQ(ZEPSetAttribute(f.root, nullptr, &v), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(ZEPSetAttribute(f.root, &empty, &v), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(ZEPSetAttribute(f.root, &bad, &v), DZ_DOM_INVALID_CHARACTER);
  // A prefix with an empty namespace is a namespace error.
  EXPECT_EQ(ZEPSetAttributeNS(f.root, &empty, &noNs, &v), DZ_DOM_NAMESPACE);
  // Two colons make the qualified name malformed, which gives a namespace error rather than an
  // invalid-character error.
  EXPECT_EQ(ZEPSetAttributeNS(f.root, &uri, &twoColons, &v), DZ_DOM_NAMESPACE);
  // A leading digit is an invalid character, with or without a namespace.
  EXPECT_EQ(ZEPSetAttributeNS(f.root, &uri, &bad, &v), DZ_DOM_INVALID_CHARACTER);
}

TEST(Attributes, ReadOnlyElementRefusesChanges) {
  th::Session s;
  Handles keep;
  // The entity's content puts x under an entity reference, and that content is read-only. Type 5
  // is the DOM's entity reference node.
  s.Load("<!DOCTYPE r [<!ENTITY e \"<x a='1'/>\">]><r>&e;</r>");
  uint64_t reference = FirstChild(keep, Root(keep, s));
  int32_t type = 0;
  ASSERT_EQ(ZEPGetNodeType(reference, 0, &type), 0);
  ASSERT_EQ(type, 5) << "entity reference nodes are kept";
  uint64_t x = FirstChild(keep, reference);
  uint64_t a = edits::Attr(keep, x, "a");
  uint64_t other = 0;
  th::Str name("a"), value("2"), uri, local("a");
  EXPECT_EQ(ZEPSetAttribute(x, &name, &value), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPRemoveAttribute(x, &name), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPRemoveAttributeNS(x, &uri, &local), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPRemoveAttributeNode(x, a), DZ_DOM_NO_MODIFICATION_ALLOWED);
  // Setting an attribute that x already carries is still a modification, and it is refused.
  EXPECT_EQ(ZEPSetAttributeNode(x, a, &other), DZ_DOM_NO_MODIFICATION_ALLOWED) << "already there";
  uint64_t fresh = NewAttr(s, "n", "v");
  EXPECT_EQ(ZEPSetAttributeNode(x, fresh, &other), DZ_DOM_NO_MODIFICATION_ALLOWED);
  // The refused set leaves no replaced handle.
  EXPECT_EQ(other, 0u);
  // fresh was never attached, so this close releases it.
  ZEPNodeClose(fresh);
  // The attribute is still there, with its value.
  th::Str got;
  EXPECT_EQ(ZEPGetAttrValue(a, 0, &got), 0);
  EXPECT_EQ(got.text(), "1");
}

// A free-standing attribute with a text child whose handle shows whether the
// attribute was freed (the child's handle then names nothing).
struct Probe {
  // The text child's handle outlives the attribute. ValueOf on it turns into kGone once the
  // attribute is released.
  uint64_t attr = 0, child = 0;
  Probe(uint64_t session, const std::string &name, const std::string &value) {
    attr = NewAttr(session, name, value);
    EXPECT_EQ(ZEPGetFirstChild(attr, 0, &child), 0);
  }
  bool Freed() const { return ValueOf(child) == kGone; }
  // Closes only the child's handle; each test closes attr itself.
  ~Probe() { ZEPNodeClose(child); }
};

TEST(AttributesOwnership, CreatedAttributeIsFreedByItsCloseUnlessAttached) {
  Fixture f;
  Probe loose(f.s, "loose", "1");
  // Never attached, so its only close releases it.
  ZEPNodeClose(loose.attr);
  EXPECT_TRUE(loose.Freed());

  Probe attached(f.s, "attached", "2");
  uint64_t replaced = 77;
  // No attribute named "attached" existed, so nothing was replaced.
  EXPECT_EQ(ZEPSetAttributeNode(f.root, attached.attr, &replaced), 0);
  EXPECT_EQ(replaced, 0u);
  // Once attached, the attribute has an owner element. This close only drops a reference, and the
  // value survives.
  ZEPNodeClose(attached.attr);
  EXPECT_FALSE(attached.Freed());
  EXPECT_EQ(Attribute(f.root, "attached"), "2");

  th::Str uri("urn:n"), qname("n:ns"), local("ns");
  uint64_t nsAttr = 0;
  ASSERT_EQ(ZEPCreateAttributeNS(f.s, &uri, &qname, &nsAttr), 0);
  EXPECT_EQ(ZEPSetAttributeNodeNS(f.root, nsAttr, &replaced), 0);
  EXPECT_EQ(replaced, 0u);
  // The namespace setter attaches the attribute the same way, so its close releases nothing.
  ZEPNodeClose(nsAttr);
  uint8_t has = 0;
  EXPECT_EQ(ZEPHasAttributeNS(f.root, &uri, &local, &has), 0);
  EXPECT_EQ(has, 1);
}

TEST(AttributesOwnership, PushedOutAttributeIsFreedByItsClose) {
  Fixture f;
  uint64_t old = f.attr;
  uint64_t oldText = FirstChild(f.keep, old);
  Probe fresh(f.s, "a", "2");
  uint64_t replaced = 0;
  ASSERT_EQ(ZEPSetAttributeNode(f.root, fresh.attr, &replaced), 0);
  // The pushed-out node comes back under the same handle value the fixture holds.
  EXPECT_EQ(replaced, old);
  EXPECT_EQ(Attribute(f.root, "a"), "2");
  uint64_t owner = 77;
  EXPECT_EQ(ZEPOwnerElement(old, 0, &owner), 0);
  EXPECT_EQ(owner, 0u);
  // The old attribute was taken out but not released, so its text still reads.
  EXPECT_EQ(ValueOf(oldText), "1");
  // Free-standing now: the first close frees it (the fixture's reference to
  // the handle is then only dropped).
  ZEPNodeClose(replaced);
  EXPECT_EQ(ValueOf(oldText), kGone);
  // fresh.attr is now in the element, so its close releases nothing.
  ZEPNodeClose(fresh.attr);
  EXPECT_FALSE(fresh.Freed());
  // Through the namespace variant: the pushed-out attribute too.
  th::Str uri("urn:p"), qname("p:b"), local("b");
  uint64_t nsNew = 0, nsOld = 0;
  // nsOld is not kept, so this handle is closed by hand at 1225.
  ASSERT_EQ(ZEPGetAttributeNodeNS(f.root, &uri, &local, &nsOld), 0);
  uint64_t nsOldText = FirstChild(f.keep, nsOld);
  ASSERT_EQ(ZEPCreateAttributeNS(f.s, &uri, &qname, &nsNew), 0);
  ASSERT_EQ(ZEPSetAttributeNodeNS(f.root, nsNew, &replaced), 0);
  EXPECT_EQ(replaced, nsOld);
  // replaced and nsOld hold two references to one handle. The first close releases the held
  // attribute, and the second drops what is left.
  ZEPNodeClose(replaced);
  ZEPNodeClose(nsOld);
  EXPECT_EQ(ValueOf(nsOldText), kGone);
  ZEPNodeClose(nsNew);
}

TEST(AttributesOwnership, AttributeInUseOrFromAnotherSessionIsRefused) {
  Fixture f;
  Handles keep;
  uint64_t c = 0;
  th::Str tag("c");
  th::Arr cs;
  // Only the two unprefixed c elements match "c".
  ASSERT_EQ(ZEPElementGetElementsByTagNameArray(f.root, &tag, &cs), 0);
  ASSERT_EQ(cs.count(), 2u);
  c = keep.Keep(cs[0]);
  keep.Keep(cs[1]);
  uint64_t replaced = 77;
  // The attribute is still the root's, so another element cannot take it, and the replaced output
  // stays 0.
  EXPECT_EQ(ZEPSetAttributeNode(c, f.attr, &replaced), DZ_DOM_INUSE_ATTRIBUTE);
  EXPECT_EQ(replaced, 0u);
  EXPECT_EQ(ZEPSetAttributeNodeNS(c, f.attr, &replaced), DZ_DOM_INUSE_ATTRIBUTE);
  // Still the root's, and closing its handle frees nothing.
  uint64_t owner = 0;
  EXPECT_EQ(ZEPOwnerElement(f.attr, 0, &owner), 0);
  EXPECT_EQ(owner, f.root);
  // The owner handle is a new reference that the test owns, so it is closed here.
  ZEPNodeClose(owner);

  th::Session other;
  Probe foreign(other, "f", "1");
  // The foreign attribute belongs to the other session's document, so both setters refuse it and
  // neither adopts it.
  EXPECT_EQ(ZEPSetAttributeNode(f.root, foreign.attr, &replaced), DZ_DOM_WRONG_DOCUMENT);
  EXPECT_EQ(ZEPSetAttributeNodeNS(f.root, foreign.attr, &replaced), DZ_DOM_WRONG_DOCUMENT);
  EXPECT_EQ(replaced, 0u);
  // Still free-standing in its own session: its close frees it.
  ZEPNodeClose(foreign.attr);
  EXPECT_TRUE(foreign.Freed());
}

TEST(AttributesOwnership, SettingAnAttributeItsElementHoldsChangesNothing) {
  Fixture f;
  uint64_t replaced = 77;
  // Setting the element's own attribute again is accepted and replaces nothing.
  EXPECT_EQ(ZEPSetAttributeNode(f.root, f.attr, &replaced), 0);
  EXPECT_EQ(replaced, 0u);
  EXPECT_EQ(ZEPSetAttributeNodeNS(f.root, f.attr, &replaced), 0);
  EXPECT_EQ(replaced, 0u);
  uint64_t owner = 0;
  EXPECT_EQ(ZEPOwnerElement(f.attr, 0, &owner), 0);
  EXPECT_EQ(owner, f.root);
  ZEPNodeClose(owner);
  // Still in use: another element cannot take it.
  uint64_t c = 0;
  ASSERT_EQ(ZEPGetFirstChild(f.root, 0, &c), 0);
  f.keep.Keep(c);
  EXPECT_EQ(ZEPSetAttributeNode(c, f.attr, &replaced), DZ_DOM_INUSE_ATTRIBUTE);
  EXPECT_EQ(Attribute(f.root, "a"), "1");
}

TEST(AttributesOwnership, RemoveAttributeNodeReleasesAtOnce) {
  Fixture f;
  uint64_t text = FirstChild(f.keep, f.attr);
  // Removing by node gives no handle back, so the attribute and its text are released immediately.
  EXPECT_EQ(ZEPRemoveAttributeNode(f.root, f.attr), 0);
  th::Str value("keep");
  // The read is refused and resets the output to null, although it held "keep" before.
  EXPECT_EQ(ZEPGetAttrValue(f.attr, 0, &value), DZ_E_GET_ATTR_VALUE);
  EXPECT_TRUE(value.null());
  EXPECT_EQ(ValueOf(text), kGone);
  // f.attr is a tombstone now, so a second removal is refused as a bad attribute argument.
  EXPECT_EQ(ZEPRemoveAttributeNode(f.root, f.attr), DZ_E_REMOVE_ATTRIBUTE_NODE_ATTR);
  uint8_t has = 9;
  th::Str a("a");
  EXPECT_EQ(ZEPHasAttribute(f.root, &a, &has), 0);
  EXPECT_EQ(has, 0);
}

TEST(AttributesOwnership, RemovingAnAttributeTheElementDoesNotHoldReleasesNothing) {
  Fixture f;
  uint64_t c = FirstChild(f.keep, f.root);
  // f.attr belongs to the root, not to c, so the call reports not found.
  EXPECT_EQ(ZEPRemoveAttributeNode(c, f.attr), DZ_DOM_NOT_FOUND);
  Probe loose(f.s, "a", "x");
  // A free-standing attribute is not found either, and the failed removal leaves it held rather
  // than releasing it.
  EXPECT_EQ(ZEPRemoveAttributeNode(f.root, loose.attr), DZ_DOM_NOT_FOUND);
  EXPECT_FALSE(loose.Freed());
  EXPECT_EQ(Attribute(f.root, "a"), "1");
  ZEPNodeClose(loose.attr);
  EXPECT_TRUE(loose.Freed());
}

TEST(AttributesOwnership, HandlesIntoAttributesTheDomReleasesBecomeInvalid) {
  Fixture f;
  // Removed by name: the attribute and its text child.
  uint64_t text = FirstChild(f.keep, f.attr);
  th::Str a("a");
  // Removing by name releases the attribute and its text child, so both handles turn stale.
  EXPECT_EQ(ZEPRemoveAttribute(f.root, &a), 0);
  th::Str value;
  EXPECT_EQ(ZEPGetAttrValue(f.attr, 0, &value), DZ_E_GET_ATTR_VALUE);
  EXPECT_EQ(ValueOf(text), kGone);
  // Removed by namespace and local name.
  th::Str uri("urn:p"), b("b");
  uint64_t nsAttr = 0;
  ASSERT_EQ(ZEPGetAttributeNodeNS(f.root, &uri, &b, &nsAttr), 0);
  f.keep.Keep(nsAttr);
  uint64_t nsText = FirstChild(f.keep, nsAttr);
  EXPECT_EQ(ZEPRemoveAttributeNS(f.root, &uri, &b), 0);
  EXPECT_EQ(ValueOf(nsAttr), kGone);
  EXPECT_EQ(ValueOf(nsText), kGone);
  // A new value replaces the text children; the attribute itself stays.
  th::Str q("q"), v1("one"), v2("two"), qn("p:q");
  ASSERT_EQ(ZEPSetAttribute(f.root, &q, &v1), 0);
  uint64_t qAttr = edits::Attr(f.keep, f.root, "q");
  uint64_t qText = FirstChild(f.keep, qAttr);
  // The second value replaces q's text child, but the attribute node stays.
  EXPECT_EQ(ZEPSetAttribute(f.root, &q, &v2), 0);
  EXPECT_EQ(ValueOf(qText), kGone);
  // ValueOf on the attribute handle reads its new value.
  EXPECT_EQ(ValueOf(qAttr), "two");
  th::Str other("urn:other"), r("r");
  ASSERT_EQ(ZEPSetAttributeNS(f.root, &other, &r, &v1), 0);
  uint64_t nsR = 0;
  ASSERT_EQ(ZEPGetAttributeNodeNS(f.root, &other, &r, &nsR), 0);
  f.keep.Keep(nsR);
  uint64_t nsRText = FirstChild(f.keep, nsR);
  EXPECT_EQ(ZEPSetAttributeNS(f.root, &other, &r, &v2), 0);
  EXPECT_EQ(ValueOf(nsRText), kGone);
  EXPECT_EQ(ValueOf(nsR), "two");
  // With a prefix too, the attribute keeps its node: its handle reads the
  // new value, the handle of its old text is stale.
  ASSERT_EQ(ZEPSetAttributeNS(f.root, &uri, &qn, &v1), 0);
  uint64_t prefixed = 0;
  ASSERT_EQ(ZEPGetAttributeNodeNS(f.root, &uri, &q, &prefixed), 0);
  f.keep.Keep(prefixed);
  uint64_t prefixedText = FirstChild(f.keep, prefixed);
  EXPECT_EQ(ZEPSetAttributeNS(f.root, &uri, &qn, &v2), 0);
  th::Str got;
  EXPECT_EQ(ZEPGetAttributeNS(f.root, &uri, &q, &got), 0);
  EXPECT_EQ(got.text(), "two");
  EXPECT_EQ(ValueOf(prefixed), "two");
  EXPECT_EQ(ValueOf(prefixedText), kGone);
}

TEST(Attributes, SearchDescendants) {
  Fixture f;
  th::Str c("c"), star("*"), none("none"), uri("urn:p"), any("*");
  th::Arr all;
  EXPECT_EQ(ZEPElementGetElementsByTagNameArray(f.root, &c, &all), 0);
  EXPECT_EQ(all.count(), 2u);
  for (uint64_t h : all.items()) f.keep.Keep(h);
  th::Arr empty(3);
  EXPECT_EQ(ZEPElementGetElementsByTagNameArray(f.root, &none, &empty), 0);
  // No match still gives a non-null, empty array.
  EXPECT_FALSE(empty.null());
  EXPECT_EQ(empty.count(), 0u);
  th::Arr ns;
  // A "*" local name in urn:p matches only p:c.
  EXPECT_EQ(ZEPElementGetElementsByTagNameNSArray(f.root, &uri, &any, &ns), 0);
  ASSERT_EQ(ns.count(), 1u);
  f.keep.Keep(ns[0]);
  th::Str name;
  EXPECT_EQ(ZEPGetNodeName(ns[0], 0, &name), 0);
  EXPECT_EQ(name.text(), "p:c");
  // The element itself is not among its descendants.
  th::Arr self;
  th::Str r("r");
  EXPECT_EQ(ZEPElementGetElementsByTagNameArray(f.root, &r, &self), 0);
  EXPECT_EQ(self.count(), 0u);
  // The live list follows later changes.
  uint64_t list = 0;
  ASSERT_EQ(ZEPElementGetElementsByTagName(f.root, &star, &list), 0);
  f.keep.Keep(list);
  int32_t length = 0;
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), 0);
  // The three descendant elements are c, c and p:c.
  EXPECT_EQ(length, 3);
  uint64_t added = 0;
  ASSERT_EQ(ZEPCreateElement(f.s, &c, &added), 0);
  ASSERT_EQ(ZEPAppendChild(f.root, added), 0);
  // The appended element is in the tree now. Closing its handle keeps it, and the live list counts
  // it.
  ZEPNodeClose(added);
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), 0);
  EXPECT_EQ(length, 4);
  uint64_t nsList = 0;
  ASSERT_EQ(ZEPElementGetElementsByTagNameNS(f.root, &uri, &any, &nsList), 0);
  f.keep.Keep(nsList);
  EXPECT_EQ(ZEPGetListLength(nsList, 0, &length), 0);
  EXPECT_EQ(length, 1);
}

TEST(AttributesOwnership, ListsAndMapsOfAReleasedElementBecomeInvalid) {
  th::Session s;
  th::Str tag("e"), child("k");
  uint64_t element = 0, inner = 0, list = 0, map = 0;
  ASSERT_EQ(ZEPCreateElement(s, &tag, &element), 0);
  ASSERT_EQ(ZEPCreateElement(s, &child, &inner), 0);
  ASSERT_EQ(ZEPAppendChild(element, inner), 0);
  ASSERT_EQ(ZEPElementGetElementsByTagName(element, &child, &list), 0);
  ASSERT_EQ(ZEPGetAttributes(element, 0, &map), 0);
  int32_t length = 0;
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), 0);
  EXPECT_EQ(length, 1);
  // element was never attached, so this close releases it with inner. The handles of its list and
  // map go with it.
  ZEPNodeClose(element);
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), DZ_E_GET_LIST_LENGTH);
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ZEPGetNamedNodeMapLength(map, 0, &length), DZ_E_GET_NAMED_NODE_MAP_LENGTH);
  uint64_t item = 77;
  // A refused item read sets its output to 0.
  EXPECT_EQ(ZEPGetItem(list, 0, &item), DZ_E_GET_NODE_LIST_ARRAY);
  EXPECT_EQ(item, 0u);
  th::Str name;
  // inner was released along with its parent, so its handle is stale.
  EXPECT_EQ(ZEPGetTagName(inner, 0, &name), DZ_E_GET_TAG_NAME);
  // Each tombstone is still closed with the close function of its own kind.
  ZEPNodeListClose(list);
  ZEPNamedNodeMapClose(map);
  ZEPNodeClose(inner);
}

}  // namespace

// Edits of attributes that must leave the element's map sound: each row loads
// a document (names read with their namespaces), makes one call on its
// document element, and compares the status and the element's attributes in
// the order of its map afterwards; a refused call leaves the whole document
// as it was. `check` looks further.
TEST(AttributesSoundness, EachEditLeavesASoundMap) {
  using edits::Attr;
  // The namespace reserved for namespace declarations. Only those may use it.
  const char *xmlns = "http://www.w3.org/2000/xmlns/";
  struct Row {
    const char *what, *xml;
    std::function<int32_t(th::Handles &, uint64_t session, uint64_t element)> call;
    int32_t status;
    const char *after;  // the attributes after; null: the document unchanged
    std::function<void(th::Handles &, uint64_t element)> check;
  };
  const auto setNS = [](uint64_t e, const char *uri, const char *name, const char *value) {
    th::Str u(uri), n(name), v(value);
    return ZEPSetAttributeNS(e, &u, &n, &v);
  };
  // Creates an attribute by name (uri null) or by namespace, then sets it with the namespace
  // setter when byKey is true, or with the name setter otherwise. Both handles are kept.
  const auto putNew = [](th::Handles &k, uint64_t s, uint64_t e, const char *uri, const char *name, bool byKey) {
    th::Str n(name);
    uint64_t attr = 0, replaced = 0;
    if (uri == nullptr) {
      EXPECT_EQ(ZEPCreateAttribute(s, &n, &attr), 0);
    } else {
      th::Str u(uri);
      EXPECT_EQ(ZEPCreateAttributeNS(s, &u, &n, &attr), 0);
    }
    k.Keep(attr);
    const int32_t status = byKey ? ZEPSetAttributeNodeNS(e, attr, &replaced) : ZEPSetAttributeNode(e, attr, &replaced);
    k.Keep(replaced);
    return status;
  };
  const std::vector<Row> rows = {
      {"an existing prefixed attribute takes the new prefix and value in place",
       "<e xmlns:p='urn:p' xmlns:q='urn:p' p:a='1'/>",
       [&](th::Handles &k, uint64_t, uint64_t e) {
         // Taken before the call, so the checks below show that the same node was renamed and
         // revalued in place.
         uint64_t old = Attr(k, e, "p:a");
         const int32_t status = setNS(e, "urn:p", "q:a", "2");
         th::Str name, value;
         EXPECT_EQ(ZEPName(old, 0, &name), 0);
         EXPECT_EQ(name.text(), "q:a");
         EXPECT_EQ(ZEPGetAttrValue(old, 0, &value), 0);
         EXPECT_EQ(value.text(), "2");
         return status;
       },
       0, "q:a=\"2\" xmlns:p=\"urn:p\" xmlns:q=\"urn:p\"", nullptr},
      {"an unprefixed name drops the prefix", "<e xmlns:p='urn:p' p:a='1'/>",
       [&](th::Handles &, uint64_t, uint64_t e) { return setNS(e, "urn:p", "a", "2"); }, 0,
       "a=\"2\" xmlns:p=\"urn:p\"",
       [](th::Handles &k, uint64_t e) {
         th::Str uri("urn:p"), a("a"), value;
         EXPECT_EQ(ZEPGetAttributeNS(e, &uri, &a, &value), 0);
         EXPECT_EQ(value.text(), "2");
         // Attr gives 0 for an absent name, so the prefixed name is gone and the plain one exists.
         EXPECT_NE(Attr(k, e, "a"), 0u);
         EXPECT_EQ(Attr(k, e, "p:a"), 0u);
       }},
      {"a name another namespace's attribute has is refused", "<e a='1'/>",
       [&](th::Handles &, uint64_t, uint64_t e) { return setNS(e, "urn:x", "a", "2"); }, DZ_DOM_NAMESPACE,
       nullptr, nullptr},
      {"an attribute in the xmlns namespace must be a declaration", "<e/>",
       [&](th::Handles &, uint64_t, uint64_t e) { return setNS(e, xmlns, "n1:q", "urn:q"); }, DZ_DOM_NAMESPACE,
       nullptr, nullptr},
      {"an attribute made by name only is added by name", "<e a='1' b='2'/>",
       [&](th::Handles &k, uint64_t s, uint64_t e) { return putNew(k, s, e, nullptr, "c", true); }, 0,
       "a=\"1\" b=\"2\" c=\"\"", nullptr},
      {"an attribute made by name only replaces the one of its name", "<e a='1' b='2'/>",
       [&](th::Handles &k, uint64_t s, uint64_t e) { return putNew(k, s, e, nullptr, "a", true); }, 0,
       "a=\"\" b=\"2\"", nullptr},
      {"by name, an attribute of another's namespace and local name is refused", "<e xmlns:p='urn:p' p:a='1'/>",
       [&](th::Handles &k, uint64_t s, uint64_t e) { return putNew(k, s, e, "urn:p", "q:a", false); },
       DZ_DOM_NAMESPACE, nullptr, nullptr},
      {"by namespace, an attribute of another's name is refused", "<e xmlns:p='urn:p' p:a='1'/>",
       [&](th::Handles &k, uint64_t s, uint64_t e) { return putNew(k, s, e, "urn:other", "p:a", true); },
       DZ_DOM_NAMESPACE, nullptr, nullptr},
      {"an empty local name finds nothing", "<e/>",
       [&](th::Handles &, uint64_t, uint64_t e) {
         th::Str b("b"), two("2"), none, value;
         EXPECT_EQ(ZEPSetAttribute(e, &b, &two), 0);  // made by name only
         uint8_t has = 1;
         // An empty namespace and local name match nothing, not even b.
         EXPECT_EQ(ZEPHasAttributeNS(e, &none, &none, &has), 0);
         EXPECT_EQ(has, 0);
         EXPECT_EQ(ZEPGetAttributeNS(e, &none, &none, &value), 0);
         EXPECT_EQ(value.text(), "");
         // Removing by that empty key succeeds and leaves b in place.
         return ZEPRemoveAttributeNS(e, &none, &none);
       },
       0, "b=\"2\"", nullptr},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    th::Session s;
    Handles keep;
    edits::LoadWithNamespaces(s, row.xml);
    // Compared again afterwards for rows whose after is null, that is, for refused calls.
    const std::string before = edits::Markup(s);
    const uint64_t element = Root(keep, s);
    EXPECT_EQ(row.call(keep, s, element), row.status);
    if (row.after != nullptr) {
      // The attributes as they appear in the element's map order, with their values.
      EXPECT_EQ(edits::Attributes(element), row.after);
    } else {
      EXPECT_EQ(edits::Markup(s), before);
    }
    if (row.check) row.check(keep, element);
  }
}
