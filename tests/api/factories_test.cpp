// Document factories and queries, through the exported interface: which
// handles each function refuses and what it leaves in its output then, the
// strings it refuses, what it makes, and who owns what it makes.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support.h"

namespace {

using th::nodes::First;
using th::nodes::NameOf;
using th::nodes::TypeOf;
using th::nodes::ValueOf;
using th::rejections::kUnregistered;

// Stored in an output before a call, so that a later check for 0 shows the call cleared it and a
// check for inequality shows it wrote something of its own.
constexpr uint64_t kSentinel = 0xD1D1D1D1u;

// What a function hands out on success.
enum class Out { Node, List, Array };

// One row per exported session function; both Factories tests walk the table, and each lambda
// takes the same four arguments and ignores those its function does not use.
struct Function {
  const char *name;
  // Codes may be shared between rows: both array searches report DZ_E_GET_ELEMENTS_BY_TAG_NAME,
  // and ZEPImportNode reports DZ_E_INSERT_BEFORE_PARENT.
  int32_t invalid;  // code for a first handle that is not a session
  // Picks which output the tests inspect: the handle for Node and List, the HostArray for Array.
  Out out;
  // session, a node to import, handle output, array output
  std::function<int32_t(uint64_t, uint64_t, uint64_t *, HostArray *)> call;
};

// Built once, on the first call, and shared by every test; the lambdas capture nothing, so a row
// depends only on the arguments it is given.
const std::vector<Function> &Functions() {
  static const std::vector<Function> all = {
      {"ZEPGetDocumentElement", DZ_E_GET_DOCUMENT_ELEMENT, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) { return ZEPGetDocumentElement(s, 0, o); }},
      {"ZEPGetDocType", DZ_E_GET_DOC_TYPE, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) { return ZEPGetDocType(s, 0, o); }},
      {"ZEPCreateElement", DZ_E_CREATE_ELEMENT, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str n("made");
         return ZEPCreateElement(s, &n, o);
       }},
      {"ZEPCreateDocumentFragment", DZ_E_CREATE_DOCUMENT_FRAGMENT, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) { return ZEPCreateDocumentFragment(s, o); }},
      {"ZEPCreateTextNode", DZ_E_CREATE_TEXT_NODE, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str d("data");
         return ZEPCreateTextNode(s, &d, o);
       }},
      {"ZEPCreateComment", DZ_E_CREATE_COMMENT, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str d("data");
         return ZEPCreateComment(s, &d, o);
       }},
      {"ZEPCreateCDATASection", DZ_E_CREATE_CDATA_SECTION, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str d("data");
         return ZEPCreateCDATASection(s, &d, o);
       }},
      {"ZEPCreateProcessingInstruction", DZ_E_CREATE_PI, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str t("target"), d("data");
         return ZEPCreateProcessingInstruction(s, &t, &d, o);
       }},
      {"ZEPCreateAttribute", DZ_E_CREATE_ATTRIBUTE, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str n("made");
         return ZEPCreateAttribute(s, &n, o);
       }},
      {"ZEPCreateEntityReference", DZ_E_CREATE_ENTITY_REFERENCE, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str n("made");
         return ZEPCreateEntityReference(s, &n, o);
       }},
      {"ZEPGetElementsByTagName", DZ_E_GET_ELEMENTS_BY_TAG_NAME, Out::Array,
       [](uint64_t s, uint64_t, uint64_t *, HostArray *a) {
         // "e" names both elements of the fixture's document, which is why a successful search is
         // expected to return exactly two handles.
         th::Str n("e");
         return ZEPGetElementsByTagName(s, &n, a);
       }},
      {"ZEPGetElementsByTagNameList", DZ_E_GET_ELEMENTS_BY_TAG_NAME, Out::List,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str n("e");
         return ZEPGetElementsByTagNameList(s, &n, o);
       }},
      {"ZEPImportNode", DZ_E_INSERT_BEFORE_PARENT, Out::Node,
       [](uint64_t s, uint64_t n, uint64_t *o, HostArray *) { return ZEPImportNode(s, n, 1, o); }},
      {"ZEPCreateElementNS", DZ_E_CREATE_ELEMENT_NS, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         // The prefix is bound to a real namespace here, so the call succeeds on a session.
         th::Str u("urn:a"), n("a:made");
         return ZEPCreateElementNS(s, &u, &n, o);
       }},
      {"ZEPCreateAttributeNS", DZ_E_CREATE_ATTRIBUTE_NS, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         th::Str u("urn:a"), n("a:made");
         return ZEPCreateAttributeNS(s, &u, &n, o);
       }},
      {"ZEPGetElementsByTagNameNS", DZ_E_GET_ELEMENTS_BY_TAG_NAME_NS, Out::List,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         // A "*" namespace matches any namespace, so with local name "e" this finds the same two
         // elements as the plain search.
         th::Str u("*"), n("e");
         return ZEPGetElementsByTagNameNS(s, &u, &n, o);
       }},
      {"ZEPGetElementsByTagNameNSArray", DZ_E_GET_ELEMENTS_BY_TAG_NAME, Out::Array,
       [](uint64_t s, uint64_t, uint64_t *, HostArray *a) {
         th::Str u("*"), n("e");
         return ZEPGetElementsByTagNameNSArray(s, &u, &n, a);
       }},
      {"ZEPGetElementById", DZ_E_GET_ELEMENT_BY_ID, Out::Node,
       [](uint64_t s, uint64_t, uint64_t *o, HostArray *) {
         // "x" is the id of the fixture's first e; the ATTLIST declaring id as ID is what lets the
         // lookup find it.
         th::Str id("x");
         return ZEPGetElementById(s, &id, o);
       }},
  };
  return all;
}

// A loaded session and one handle of every kind that is not a session.
class Factories : public ::testing::Test {
 protected:
  void SetUp() override {
    uint8_t on = 1;
    // Namespaces are switched on before Load, because the setting affects how the loaded names are
    // read.
    ASSERT_EQ(ZEPSetDoNamespaces(s_, 0, &on), 0);
    s_.Load("<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]><r><e id='x'>one</e><e>two</e></r>");
    ASSERT_EQ(ZEPGetDocumentElement(s_, 0, &root_), 0);
    // element_ is the e with id "x"; the tests pass it as the node to import, so that import fails
    // only on its first argument.
    element_ = First(root_);
    // The parent of the root is the document node: a node handle that must not pass as a session.
    ASSERT_EQ(ZEPGetParentNode(root_, 0, &documentNode_), 0);
    // A node list handle: yet another kind that must be refused as a session.
    ASSERT_EQ(ZEPGetChildNodeList(s_, 0, &list_), 0);
    // A session handle held twice whose session is then destroyed: the copy
    // left is a tombstone.
    ASSERT_EQ(ZEPDocumentOpen(0, &tombstone_), 0);
    th::Str name("gone");
    // orphan_ is free-standing in the session about to be closed, so it is freed with it and its
    // handle stays unusable.
    ASSERT_EQ(ZEPCreateElement(tombstone_, &name, &orphan_), 0);
    uint64_t again = 0;
    // Asking for the owner document hands back the same handle value as tombstone_, with one more
    // reference on it.
    ASSERT_EQ(ZEPGetOwnerDocument(orphan_, 0, &again), 0);
    ASSERT_EQ(again, tombstone_);
    // Drops one of the two references; TearDown closes tombstone_ once more for the other.
    ZEPDocumentClose(tombstone_);
  }
  // Each handle kind is closed with its own close function: nodes, the list, then the session
  // handle.
  void TearDown() override {
    for (uint64_t h : {root_, element_, documentNode_, orphan_}) ZEPNodeClose(h);
    ZEPNodeListClose(list_);
    ZEPDocumentClose(tombstone_);
  }

  // Handles that must never pass as a session.
  std::vector<std::pair<const char *, uint64_t>> NotSessions() const {
    // Six kinds: zero, a handle never registered, a tombstone, a plain element, the document node
    // and a node list.
    return {{"zero", 0},          {"unregistered", kUnregistered}, {"tombstone", tombstone_},
            {"element", element_}, {"document node", documentNode_}, {"node list", list_}};
  }

  th::Session s_;
  uint64_t root_ = 0, element_ = 0, documentNode_ = 0, list_ = 0, tombstone_ = 0, orphan_ = 0;
};

// Every function is tried with every non-session handle, so a check added to one function's
// session test but missing from another shows up with its name and the handle's kind.
TEST_F(Factories, EveryFunctionRefusesAnythingButASessionAndClearsItsOutput) {
  for (const Function &f : Functions()) {
    for (auto [what, handle] : NotSessions()) {
      SCOPED_TRACE(std::string(f.name) + " given " + what);
      uint64_t out = kSentinel;
      // Sized 3 so it starts non-null: an Array function must null it on refusal, and any other
      // function must leave it alone.
      th::Arr array(3);
      EXPECT_EQ(f.call(handle, element_, &out, &array), f.invalid);
      if (f.out == Out::Array) {
        EXPECT_TRUE(array.null());
      } else {
        EXPECT_EQ(out, 0u);
        EXPECT_FALSE(array.null());  // an array the function does not use stays
      }
    }
  }
}

// Nodes and lists are closed with their own close functions, and each handle in an array is
// closed, so no handle outlives a table row.
TEST_F(Factories, EveryFunctionWorksOnASessionAndRefusesNullOutputs) {
  for (const Function &f : Functions()) {
    SCOPED_TRACE(f.name);
    // Both outputs are null, so whichever one the function writes is missing, and every row must
    // report DZ_E_FAILURE.
    EXPECT_EQ(f.call(s_, element_, nullptr, nullptr), DZ_E_FAILURE);
    uint64_t out = kSentinel;
    th::Arr array;
    ASSERT_EQ(f.call(s_, element_, &out, &array), 0);
    switch (f.out) {
      case Out::Node:
        // Only compared with the sentinel, since the check here is that the call wrote its output.
        EXPECT_NE(out, kSentinel);
        ZEPNodeClose(out);
        break;
      case Out::List:
        EXPECT_NE(out, 0u);
        ZEPNodeListClose(out);
        break;
      case Out::Array:
        ASSERT_FALSE(array.null());
        // Two, because the fixture's document holds two elements named e.
        EXPECT_EQ(array.count(), 2u);
        for (uint64_t h : array.items()) ZEPNodeClose(h);
        break;
    }
  }
}

TEST_F(Factories, ImportRefusesAnUnusableNodeSecond) {
  // A fresh session unrelated to s_, so the node is the only bad argument.
  th::Session other;
  for (auto [what, handle] : std::vector<std::pair<const char *, uint64_t>>{
           {"zero", 0}, {"unregistered", kUnregistered}, {"tombstone", orphan_}, {"node list", list_}}) {
    SCOPED_TRACE(what);
    uint64_t copy = kSentinel;
    // orphan_ is labelled a tombstone because the session that held it has been closed, which
    // freed it.
    EXPECT_EQ(ZEPImportNode(other, handle, 1, &copy), DZ_E_INSERT_BEFORE_CHILD);
    EXPECT_EQ(copy, 0u);
    // The session is examined first.
    copy = kSentinel;
    // With both arguments bad, the session's code is the one reported.
    EXPECT_EQ(ZEPImportNode(element_, handle, 1, &copy), DZ_E_INSERT_BEFORE_PARENT);
    EXPECT_EQ(copy, 0u);
  }
}

// Only a null string handle is refused; an empty string reaches the DOM.
TEST(FactoryStrings, NullNamesAreRefusedAndEmptyNamesReachTheDom) {
  th::Session s;
  struct Case {
    const char *what;
    // One-string factories ignore the second string.
    std::function<int32_t(HostString *, HostString *, uint64_t *)> call;  // first string, second string
    // Only then is a null string also tried in the second position.
    bool twoStrings;
    // Entity references report the same null-name code as attributes.
    int32_t nullCode;
    int32_t emptyCode;
  };
  const std::vector<Case> cases = {
      {"element", [&](HostString *a, HostString *, uint64_t *o) { return ZEPCreateElement(s, a, o); }, false,
       DZ_E_CREATE_ELEMENT_NAME, DZ_DOM_INVALID_CHARACTER},
      {"attribute", [&](HostString *a, HostString *, uint64_t *o) { return ZEPCreateAttribute(s, a, o); }, false,
       DZ_E_CREATE_ATTRIBUTE, DZ_DOM_INVALID_CHARACTER},
      {"entity reference",
       [&](HostString *a, HostString *, uint64_t *o) { return ZEPCreateEntityReference(s, a, o); }, false,
       DZ_E_CREATE_ATTRIBUTE, DZ_DOM_INVALID_CHARACTER},
      {"processing instruction",
       [&](HostString *a, HostString *, uint64_t *o) {
         th::Str data("d");
         return ZEPCreateProcessingInstruction(s, a, &data, o);
       },
       false, DZ_E_CREATE_PI_TARGET, DZ_DOM_INVALID_CHARACTER},
      {"element NS", [&](HostString *a, HostString *b, uint64_t *o) { return ZEPCreateElementNS(s, a, b, o); },
       true, DZ_E_CREATE_ELEMENT_NS_NAME, DZ_DOM_INVALID_CHARACTER},
      {"attribute NS", [&](HostString *a, HostString *b, uint64_t *o) { return ZEPCreateAttributeNS(s, a, b, o); },
       true, DZ_E_CREATE_ATTRIBUTE_NS_NAME, DZ_DOM_INVALID_CHARACTER},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A default-built th::Str is a null string handle, which differs from the empty string made
    // from "".
    th::Str null, name("n"), empty("");
    uint64_t out = kSentinel;
    EXPECT_EQ(c.call(&null, &name, &out), c.nullCode);
    EXPECT_EQ(out, 0u);
    if (c.twoStrings) {
      out = kSentinel;
      EXPECT_EQ(c.call(&name, &null, &out), c.nullCode);
      EXPECT_EQ(out, 0u);
    }
    out = kSentinel;
    // Both strings are empty, so for the NS calls the namespace URI is empty too, and the DOM's
    // own name check gives the code.
    EXPECT_EQ(c.call(&empty, &empty, &out), c.emptyCode);
    EXPECT_EQ(out, 0u);
  }
}

// A null data string is empty data.
TEST(FactoryStrings, NullDataMakesEmptyNodes) {
  th::Session s;
  th::Str null, target("t");
  uint64_t text = 0, comment = 0, cdata = 0, pi = 0;
  ASSERT_EQ(ZEPCreateTextNode(s, &null, &text), 0);
  ASSERT_EQ(ZEPCreateComment(s, &null, &comment), 0);
  ASSERT_EQ(ZEPCreateCDATASection(s, &null, &cdata), 0);
  // The target must be a real name, since a null target is refused; only the data is null.
  ASSERT_EQ(ZEPCreateProcessingInstruction(s, &target, &null, &pi), 0);
  for (uint64_t h : {text, comment, cdata, pi}) {
    th::Str value;
    ASSERT_EQ(ZEPGetNodeValue(h, 0, &value), 0);
    // The value is an empty string, not a null one.
    ASSERT_FALSE(value.null());
    EXPECT_EQ(QxStringLength(value.get()), 0);
    ZEPNodeClose(h);
  }
}

TEST(FactoryStrings, NamespaceErrorsAndBadNamesMapToTheirCodes) {
  th::Session s;
  struct Case {
    const char *uri, *name;
    int32_t element, attribute;
  };
  const Case cases[] = {
      {"", "p:a", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},      // a prefix without a namespace
      {"urn:x", "1a", DZ_DOM_INVALID_CHARACTER, DZ_DOM_INVALID_CHARACTER},
      {"urn:x", "a:b:c", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},
      {"urn:x", "xml:a", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},  // xml prefix bound elsewhere
      // Reserved names and namespaces that could not be written as XML.
      {"http://www.w3.org/2000/xmlns/", "x", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},
      {"urn:a", "xmlns:x", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},
      {"urn:a", "xmlns", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},
      {"http://www.w3.org/XML/1998/namespace", "lang", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},
      {"http://www.w3.org/XML/1998/namespace", "x:lang", DZ_DOM_NAMESPACE, DZ_DOM_NAMESPACE},
  };
  // Each bad pair must be refused with the same code by both the element and the attribute
  // factory, and leave the output at 0.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.uri) + " " + c.name);
    th::Str uri(c.uri), name(c.name);
    uint64_t out = kSentinel;
    EXPECT_EQ(ZEPCreateElementNS(s, &uri, &name, &out), c.element);
    EXPECT_EQ(out, 0u);
    out = kSentinel;
    EXPECT_EQ(ZEPCreateAttributeNS(s, &uri, &name, &out), c.attribute);
    EXPECT_EQ(out, 0u);
  }
  // The reserved prefixes with their own namespaces: attributes only.
  {
    // The xmlns prefix only with the xmlns namespace, and the xml prefix only with the xml
    // namespace, are the pairs accepted, and only for attributes.
    th::Str xmlnsUri("http://www.w3.org/2000/xmlns/"), decl("xmlns:x"), xmlUri("http://www.w3.org/XML/1998/namespace"),
        lang("xml:lang");
    // Starts at 0 and is written only on success; each accepted attribute is closed before the
    // next call reuses out.
    uint64_t out = 0;
    EXPECT_EQ(ZEPCreateElementNS(s, &xmlnsUri, &decl, &out), DZ_DOM_NAMESPACE);
    EXPECT_EQ(ZEPCreateAttributeNS(s, &xmlnsUri, &decl, &out), 0);
    ZEPNodeClose(out);
    EXPECT_EQ(ZEPCreateAttributeNS(s, &xmlUri, &lang, &out), 0);
    ZEPNodeClose(out);
  }
  // The space makes "a b" an invalid name for all three factories.
  th::Str bad("a b"), data("d");
  uint64_t out = kSentinel;
  EXPECT_EQ(ZEPCreateElement(s, &bad, &out), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(ZEPCreateProcessingInstruction(s, &bad, &data, &out), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(ZEPCreateEntityReference(s, &bad, &out), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(out, 0u);
}

TEST(FactoryNodes, EachFactoryMakesItsKindOfNodeWithoutAParent) {
  th::Session s;
  th::Str tag("item"), data("some data"), target("go"), name("att"), entity("ent"), uri("urn:n"),
      qname("n:thing");
  struct Made {
    uint64_t handle;
    int32_t type;
    std::string name, value;
  };
  // Zeroed so that a failed ASSERT leaves no unset handle to close.
  uint64_t h[10] = {};
  ASSERT_EQ(ZEPCreateElement(s, &tag, &h[0]), 0);
  ASSERT_EQ(ZEPCreateDocumentFragment(s, &h[1]), 0);
  ASSERT_EQ(ZEPCreateTextNode(s, &data, &h[2]), 0);
  ASSERT_EQ(ZEPCreateComment(s, &data, &h[3]), 0);
  ASSERT_EQ(ZEPCreateCDATASection(s, &data, &h[4]), 0);
  ASSERT_EQ(ZEPCreateProcessingInstruction(s, &target, &data, &h[5]), 0);
  ASSERT_EQ(ZEPCreateAttribute(s, &name, &h[6]), 0);
  ASSERT_EQ(ZEPCreateEntityReference(s, &entity, &h[7]), 0);
  ASSERT_EQ(ZEPCreateElementNS(s, &uri, &qname, &h[8]), 0);
  ASSERT_EQ(ZEPCreateAttributeNS(s, &uri, &qname, &h[9]), 0);
  // Types are the DOM node type numbers; ValueOf reads "(null)" for kinds that have no value,
  // while a new attribute has the empty value.
  const Made made[] = {
      {h[0], 1, "item", "(null)"},     {h[1], 11, "#document-fragment", "(null)"},
      {h[2], 3, "#text", "some data"}, {h[3], 8, "#comment", "some data"},
      {h[4], 4, "#cdata-section", "some data"}, {h[5], 7, "go", "some data"},
      {h[6], 2, "att", ""},            {h[7], 5, "ent", "(null)"},
      {h[8], 1, "n:thing", "(null)"},  {h[9], 2, "n:thing", ""},
  };
  for (const Made &m : made) {
    SCOPED_TRACE(m.name);
    EXPECT_EQ(TypeOf(m.handle), m.type);
    EXPECT_EQ(NameOf(m.handle), m.name);
    EXPECT_EQ(ValueOf(m.handle), m.value);
    uint64_t parent = kSentinel;
    // A factory's node is not yet in any tree, so it has no parent.
    EXPECT_EQ(ZEPGetParentNode(m.handle, 0, &parent), DZ_E_GET_PARENT_NODE);
    // Each belongs to the session's document.
    uint64_t owner = 0;
    EXPECT_EQ(ZEPGetOwnerDocument(m.handle, 0, &owner), 0);
    EXPECT_EQ(owner, static_cast<uint64_t>(s));
    // The owner is the session's own handle value, so the extra reference must be dropped without
    // closing the session.
    ZEPNodeListClose(owner);  // drops the extra reference only
  }
  // Both NS nodes split "n:thing" into namespace "urn:n" and local name "thing".
  for (uint64_t n : {h[8], h[9]}) {
    th::Str ns, local;
    ASSERT_EQ(ZEPGetNamespaceName(n, 0, &ns), 0);
    ASSERT_EQ(ZEPGetBaseName(n, 0, &local), 0);
    EXPECT_EQ(ns.text(), "urn:n");
    EXPECT_EQ(local.text(), "thing");
  }
  // Free-standing nodes: closing frees them.
  for (uint64_t n : h) ZEPNodeClose(n);
  // The session survived the extra closes of its handle.
  EXPECT_EQ(TypeOf(s), 9);
}

TEST(FactoryQueries, AnEmptySessionHasNoElementNoTypeAndEmptySearches) {
  th::Session s;
  uint64_t out = kSentinel;
  // Success with 0 written: an empty session has no document element.
  EXPECT_EQ(ZEPGetDocumentElement(s, 0, &out), 0);
  EXPECT_EQ(out, 0u);
  out = kSentinel;
  EXPECT_EQ(ZEPGetDocType(s, 0, &out), 0);
  EXPECT_EQ(out, 0u);
  th::Str any("*");
  th::Arr array;
  // An empty search still hands back an array, not a null one.
  EXPECT_EQ(ZEPGetElementsByTagName(s, &any, &array), 0);
  ASSERT_FALSE(array.null());
  EXPECT_EQ(array.count(), 0u);
}

TEST(FactoryQueries, QueriesFindNodesOfTheTree) {
  th::Session s;
  uint8_t on = 1;
  ASSERT_EQ(ZEPSetDoNamespaces(s, 0, &on), 0);
  s.Load("<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]>"
         "<r xmlns:a='urn:a'><e id='first'/><a:e/><f><e id='third'/></f><a:g/></r>");
  uint64_t root = 0, again = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  // A second lookup gives the same handle value; both copies are closed at the end, one close per
  // lookup.
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &again), 0);
  EXPECT_EQ(again, root);
  EXPECT_EQ(NameOf(root), "r");

  uint64_t type = 0;
  ASSERT_EQ(ZEPGetDocType(s, 0, &type), 0);
  // 10 is the DOM node type of a document type.
  EXPECT_EQ(TypeOf(type), 10);
  EXPECT_EQ(NameOf(type), "r");

  th::Str first("third"), none("nowhere");
  uint64_t byId = kSentinel;
  // "third" is the id of the e nested inside f, which the parent check confirms.
  ASSERT_EQ(ZEPGetElementById(s, &first, &byId), 0);
  uint64_t parent = 0;
  ASSERT_EQ(ZEPGetParentNode(byId, 0, &parent), 0);
  EXPECT_EQ(NameOf(parent), "f");
  uint64_t missing = kSentinel;
  EXPECT_EQ(ZEPGetElementById(s, &none, &missing), 0);
  EXPECT_EQ(missing, 0u);

  th::Str e("e"), a("urn:a"), star("*");
  th::Arr byName, byNs, byAnyNs;
  ASSERT_EQ(ZEPGetElementsByTagName(s, &e, &byName), 0);
  // With namespaces on, the plain search matches only names spelled "e", so it finds the two
  // unprefixed e elements.
  ASSERT_EQ(byName.count(), 2u);  // "a:e" is not named "e"
  EXPECT_EQ(byName[1], byId);     // document order, the same handle as before
  // Namespace urn:a, any local name: the a:e and a:g elements, in document order.
  ASSERT_EQ(ZEPGetElementsByTagNameNSArray(s, &a, &star, &byNs), 0);
  ASSERT_EQ(byNs.count(), 2u);
  EXPECT_EQ(NameOf(byNs[0]), "a:e");
  EXPECT_EQ(NameOf(byNs[1]), "a:g");
  // Any namespace with local name e: e, a:e and the nested e, three in all.
  ASSERT_EQ(ZEPGetElementsByTagNameNSArray(s, &star, &e, &byAnyNs), 0);
  EXPECT_EQ(byAnyNs.count(), 3u);

  // The same search hands out the same live list again.
  uint64_t list = 0, list2 = 0, nsList = 0;
  // Asked twice with the same name, the same list handle comes back, and it is closed once for
  // each request.
  ASSERT_EQ(ZEPGetElementsByTagNameList(s, &e, &list), 0);
  ASSERT_EQ(ZEPGetElementsByTagNameList(s, &e, &list2), 0);
  EXPECT_NE(list, 0u);
  EXPECT_EQ(list2, list);
  ASSERT_EQ(ZEPGetElementsByTagNameNS(s, &a, &star, &nsList), 0);
  EXPECT_NE(nsList, 0u);
  // A search with different arguments gets a list of its own.
  EXPECT_NE(nsList, list);

  for (const th::Arr *array : {std::addressof(byName), std::addressof(byNs), std::addressof(byAnyNs)})
    for (uint64_t h : array->items()) ZEPNodeClose(h);
  for (uint64_t h : {root, again, type, byId, parent}) ZEPNodeClose(h);
  for (uint64_t h : {list, list2, nsList}) ZEPNodeListClose(h);
}

// A search list is live: it follows later changes of the tree.
TEST(FactoryQueries, SearchListsFollowTheTree) {
  th::Session s;
  // No namespace setting here; the list searches still match.
  s.Load("<r><e/></r>");
  th::Str e("e"), star("*"), uri("urn:x"), qname("x:e");
  uint64_t list = 0, nsList = 0, root = 0;
  ASSERT_EQ(ZEPGetElementsByTagNameList(s, &e, &list), 0);
  // Namespace urn:x, any local name; nothing in "<r><e/></r>" matches yet.
  ASSERT_EQ(ZEPGetElementsByTagNameNS(s, &uri, &star, &nsList), 0);
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  int32_t length = 0;
  ASSERT_EQ(ZEPGetListLength(list, 0, &length), 0);
  EXPECT_EQ(length, 1);
  uint64_t plain = 0, namespaced = 0;
  ASSERT_EQ(ZEPCreateElement(s, &e, &plain), 0);
  ASSERT_EQ(ZEPCreateElementNS(s, &uri, &qname, &namespaced), 0);
  ASSERT_EQ(ZEPGetListLength(list, 0, &length), 0);
  EXPECT_EQ(length, 1);  // nodes outside the tree are not found
  // plain joins the tree under root, so the list now finds two e elements.
  ASSERT_EQ(ZEPAppendChild(root, plain), 0);
  // namespaced joins the tree under plain, so the urn:x list finds one.
  ASSERT_EQ(ZEPAppendChild(plain, namespaced), 0);
  ASSERT_EQ(ZEPGetListLength(list, 0, &length), 0);
  EXPECT_EQ(length, 2);
  ASSERT_EQ(ZEPGetListLength(nsList, 0, &length), 0);
  EXPECT_EQ(length, 1);
  // A document released by a new load takes its lists with it.
  s.Load("<other/>");
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), DZ_E_GET_LIST_LENGTH);
  for (uint64_t h : {root, plain, namespaced}) ZEPNodeClose(h);
  ZEPNodeListClose(list);
  ZEPNodeListClose(nsList);
}

TEST(FactoryQueries, ASecondSearchResizesTheSameArray) {
  th::Session s;
  s.Load("<r><e/><e/><e/></r>");
  th::Str e("e"), none("none");
  th::Arr array;
  ASSERT_EQ(ZEPGetElementsByTagName(s, &e, &array), 0);
  ASSERT_EQ(array.count(), 3u);
  for (uint64_t h : array.items()) ZEPNodeClose(h);
  // The array handle's value, compared after the second search.
  HostArray before = array.get();
  // The array is resized in place, to zero items, rather than replaced.
  ASSERT_EQ(ZEPGetElementsByTagName(s, &none, &array), 0);
  EXPECT_EQ(array.get(), before);
  EXPECT_EQ(array.count(), 0u);
}

TEST(FactoryImport, CopiesComeFromAnyDocumentAndBelongToTheSession) {
  th::Session target, source;
  source.Load("<r><e a='1'>text<f/></e></r>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(source, 0, &root), 0);
  uint64_t e = First(root);

  uint64_t deep = 0, shallow = 0;
  // deep is set to 1, so the copy takes its children along; the shallow copy below does not.
  ASSERT_EQ(ZEPImportNode(target, e, 1, &deep), 0);
  ASSERT_EQ(ZEPImportNode(target, e, 0, &shallow), 0);
  EXPECT_NE(deep, e);
  EXPECT_EQ(NameOf(deep), "e");
  // 9 is neither answer, so the check shows the call wrote the flag.
  uint8_t has = 9;
  ASSERT_EQ(ZEPHasChildNodes(deep, &has), 0);
  EXPECT_EQ(has, 1);
  ASSERT_EQ(ZEPHasChildNodes(shallow, &has), 0);
  EXPECT_EQ(has, 0);
  ASSERT_EQ(ZEPHasAttributes(shallow, &has), 0);
  EXPECT_EQ(has, 1);  // attributes come along even in a shallow copy
  uint64_t owner = 0, parent = kSentinel;
  ASSERT_EQ(ZEPGetOwnerDocument(deep, 0, &owner), 0);
  EXPECT_EQ(owner, static_cast<uint64_t>(target));
  EXPECT_EQ(ZEPGetParentNode(deep, 0, &parent), DZ_E_GET_PARENT_NODE);
  // The source stays where it was.
  ASSERT_EQ(ZEPGetParentNode(e, 0, &parent), 0);
  EXPECT_EQ(parent, root);

  // Importing a document is not supported, whether named by its session or
  // by its node; an unlisted-kind handle is refused before the DOM.
  uint64_t copy = kSentinel;
  // The session handle itself is taken as the document to import.
  EXPECT_EQ(ZEPImportNode(target, source, 1, &copy), DZ_DOM_NOT_SUPPORTED);
  EXPECT_EQ(copy, 0u);
  uint64_t documentNode = 0;
  ASSERT_EQ(ZEPGetParentNode(root, 0, &documentNode), 0);
  // The document's own node is refused the same way, even for a shallow copy.
  EXPECT_EQ(ZEPImportNode(target, documentNode, 0, &copy), DZ_DOM_NOT_SUPPORTED);
  EXPECT_EQ(copy, 0u);

  ZEPNodeListClose(owner);
  for (uint64_t h : {deep, shallow, root, e, parent, documentNode}) ZEPNodeClose(h);
}

// A node made by a factory is held for its session until it is put into a
// tree: closing its handle before that frees it (a second handle of it, and
// handles of its children, stop working), after that frees nothing.
TEST(FactoryOwnership, ClosingAFreeStandingNodeFreesItAndAnAttachedOneNot) {
  th::Session s;
  s.Load("<r/>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  // The free-standing case runs first; the attached case leaves the element under root.
  for (bool attach : {false, true}) {
    SCOPED_TRACE(attach ? "attached" : "free-standing");
    th::Str tag("made"), data("inside");
    uint64_t element = 0, text = 0, secondRef = 0;
    ASSERT_EQ(ZEPCreateElement(s, &tag, &element), 0);
    ASSERT_EQ(ZEPCreateTextNode(s, &data, &text), 0);
    // The text is put inside the element, so it shares whatever happens to the element.
    ASSERT_EQ(ZEPAppendChild(element, text), 0);
    // A second handle of the element, reached through its child, with the same value.
    ASSERT_EQ(ZEPGetParentNode(text, 0, &secondRef), 0);
    ASSERT_EQ(secondRef, element);
    if (attach) {
      ASSERT_EQ(ZEPAppendChild(root, element), 0);
    }
    // Only this close decides the outcome: it frees the element and its text unless the element is
    // already in the tree.
    ZEPNodeClose(element);
    if (attach) {
      EXPECT_EQ(TypeOf(secondRef), 1);
      EXPECT_EQ(TypeOf(text), 3);
    } else {
      EXPECT_EQ(TypeOf(secondRef), DZ_E_GET_NODE_TYPE);
      EXPECT_EQ(TypeOf(text), DZ_E_GET_NODE_TYPE);
    }
    // The handles are closed even when their nodes are gone.
    ZEPNodeClose(secondRef);
    ZEPNodeClose(text);
  }
  uint8_t has = 0;
  // The element appended in the attached case is still there.
  ASSERT_EQ(ZEPHasChildNodes(root, &has), 0);
  EXPECT_EQ(has, 1);
  ZEPNodeClose(root);
}

TEST(FactoryOwnership, AnImportedCopyIsFreeStandingAndItsSourceIsNot) {
  th::Session target, source;
  source.Load("<r><e><f/></e></r>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(source, 0, &root), 0);
  uint64_t e = First(root);
  uint64_t copy = 0;
  ASSERT_EQ(ZEPImportNode(target, e, 1, &copy), 0);
  // The copy is free-standing, so closing it frees its child too; the source's child stays in its
  // tree.
  uint64_t copyChild = First(copy);
  uint64_t sourceChild = First(e);
  ZEPNodeClose(copy);
  EXPECT_EQ(TypeOf(copyChild), DZ_E_GET_NODE_TYPE);
  // Closing the source's handle only drops that handle.
  ZEPNodeClose(e);
  EXPECT_EQ(TypeOf(sourceChild), 1);
  EXPECT_EQ(NameOf(sourceChild), "f");
  for (uint64_t h : {copyChild, sourceChild, root}) ZEPNodeClose(h);
}

TEST(FactoryOwnership, ClosingTheSessionFreesWhatItStillHolds) {
  // The count of live handles before anything is made; it must be the same at the end.
  const int64_t blocks = QxLiveHandles();
  uint64_t s = 0, element = 0, text = 0, list = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &s), 0);
  th::Str tag("e"), data("d");
  ASSERT_EQ(ZEPCreateElement(s, &tag, &element), 0);
  ASSERT_EQ(ZEPCreateTextNode(s, &data, &text), 0);
  ASSERT_EQ(ZEPGetElementsByTagNameList(s, &tag, &list), 0);
  // The session still holds the element and the text, which it frees as it closes.
  ZEPDocumentClose(s);
  EXPECT_EQ(TypeOf(element), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(TypeOf(text), DZ_E_GET_NODE_TYPE);
  ZEPNodeClose(element);
  ZEPNodeClose(text);
  ZEPNodeListClose(list);
  // The strings are freed by hand so that they are not counted, as their own cleanup would only
  // come when the test ends.
  tag.Free();
  data.Free();
  EXPECT_EQ(QxLiveHandles(), blocks);
}

}  // namespace
