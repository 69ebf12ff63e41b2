// XPath evaluation through the exported interface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support.h"

namespace {

using th::nodes::First;

// All bits set. XPathEvaluateContextToNode writes this when nothing is selected, while its
// failures write 0, so the two outcomes can be told apart.
constexpr uint64_t kNothing = ~uint64_t{0};

// The FIXTURES environment variable overrides the directory. Otherwise the path is relative to the
// working directory.
std::string FixturePath(const std::string &name) {
  const char *dir = std::getenv("FIXTURES");
  return std::string(dir != nullptr ? dir : "tests/fixtures") + "/xpath/" + name;
}

// Loads a fixture with namespace processing on, as XPath's data model needs.
void LoadFixture(uint64_t session, const std::string &name) {
  uint8_t on = 1;
  ASSERT_EQ(ZEPSetDoNamespaces(session, 0, &on), 0);
  th::Path path(FixturePath(name));
  th::Str errors, exc;
  // Both error outputs are appended to the failure message, so a bad fixture shows why it did not
  // load.
  ASSERT_EQ(ZEPLoadFile(session, path, &errors, &exc), 0) << name << errors.text() << exc.text();
}

// Unlike a plain read, this one also expects a zero status from the getter.
std::string Get(int32_t (*get)(uint64_t, int32_t, HostString *), uint64_t h) {
  th::Str s;
  EXPECT_EQ(get(h, 0, &s), 0);
  return s.text();
}

// "/catalog[1]/book[2]": the element's path from the root, with its position
// among the preceding siblings of the same name at every step.
std::string ElementPath(uint64_t h) {
  // The position counts h itself plus every earlier sibling element of the same name. For the
  // second book, one earlier book gives position 2.
  const std::string name = Get(ZEPGetNodeName, h);
  int position = 1;
  // Each sibling's handle is closed once the next step has been taken from it; h is never closed.
  // The loop ends at the first sibling or on a failed lookup.
  for (uint64_t at = h;;) {
    uint64_t previous = 0;
    int32_t status = ZEPGetPreviousSibling(at, 0, &previous);
    if (at != h) ZEPNodeClose(at);
    if (status != 0 || previous == 0) break;
    int32_t type = 0;
    ZEPGetNodeType(previous, 0, &type);
    // Type 1 is the DOM element type. Other node kinds and elements of other names do not count.
    if (type == 1 && Get(ZEPGetNodeName, previous) == name) ++position;
    at = previous;
  }
  // The parent element, seen through entity references.
  std::string prefix;
  uint64_t parent = 0;
  // Entity reference parents (type 5) are stepped through, so an element inside an expanded entity
  // gets its enclosing element's path. A document node parent leaves `prefix` empty, so the top
  // element starts the path.
  for (uint64_t at = h; ZEPGetParentNode(at, 0, &parent) == 0;) {
    if (at != h) ZEPNodeClose(at);
    int32_t type = 0;
    ZEPGetNodeType(parent, 0, &type);
    if (type == 5) {
      at = parent;
      continue;
    }
    // The recursion builds the parent's full path, so a nested element gets one bracketed step per
    // ancestor.
    if (type == 1) prefix = ElementPath(parent);
    ZEPNodeClose(parent);
    break;
  }
  // For example, a second author in the second book yields "/catalog[1]/book[2]/author[2]".
  return prefix + "/" + name + "[" + std::to_string(position) + "]";
}

// A readable identity of a node: an element's path, "@name=value" for an
// attribute, "text:", "cdata:", "comment:" with the value, "pi:" with the
// target, "/" for a document node.
std::string Describe(uint64_t h) {
  int32_t type = 0;
  // The numbers are DOM node types: 1 element, 2 attribute, 3 text, 4 CDATA section, 7 processing
  // instruction, 8 comment, 9 document. A handle whose type cannot be read is described as no
  // node.
  if (ZEPGetNodeType(h, 0, &type) != 0) return "<not a node>";
  switch (type) {
    case 1: return ElementPath(h);
    case 2: return "@" + Get(ZEPGetNodeName, h) + "=" + Get(ZEPGetNodeValue, h);
    case 3: return "text:" + Get(ZEPGetNodeValue, h);
    case 4: return "cdata:" + Get(ZEPGetNodeValue, h);
    // A processing instruction is identified by its target, which the DOM gives as its node name.
    case 7: return "pi:" + Get(ZEPGetNodeName, h);
    case 8: return "comment:" + Get(ZEPGetNodeValue, h);
    case 9: return "/";
    default: return "type " + std::to_string(type);
  }
}

// All nodes the expression selects from the context, described, with their
// handles closed again.
std::vector<std::string> SelectAll(uint64_t context, const std::string &expression) {
  // A successful evaluation must also leave the error text null, not merely empty.
  th::Str text(expression), error;
  th::Arr nodes;
  EXPECT_EQ(XPathEvaluateContextToNodeArray(context, &text, &nodes, &error), 0) << expression << ": " << error.text();
  EXPECT_TRUE(error.null());
  std::vector<std::string> described;
  for (uint64_t h : nodes.items()) {
    described.push_back(Describe(h));
    ZEPNodeClose(h);
  }
  return described;
}

// The first node selected, described ("" for none), its handle closed again.
std::string SelectFirst(uint64_t context, const std::string &expression) {
  // `found` starts at -1, so a call that never writes it fails whichever check follows.
  th::Str text(expression), error;
  uint64_t node = 0;
  int32_t found = -1;
  EXPECT_EQ(XPathEvaluateContextToNode(context, &text, &node, &found, &error), 0) << expression << ": " << error.text();
  // kNothing, not 0, signals that nothing was selected. `found` must then be 0.
  if (node == kNothing) {
    EXPECT_EQ(found, 0);
    return "";
  }
  EXPECT_EQ(found, 1);
  std::string described = Describe(node);
  ZEPNodeClose(node);
  return described;
}

class XPath : public ::testing::Test {
 protected:
  void SetUp() override { LoadFixture(session_, "catalog.xml"); }
  th::Session session_;
};

struct Case {
  const char *expression;
  std::vector<std::string> expected;
};

// From the session, that is from the document element <catalog>.
TEST_F(XPath, SelectsTheExpectedNodeSets) {
  const std::string book1 = "/catalog[1]/book[1]", book2 = "/catalog[1]/book[2]";
  const Case cases[] = {
      // child and descendant axes, positions, predicates
      {"book", {book1, book2}},
      {"//book", {book1, book2}},
      {"book[2]/author", {book2 + "/author[1]", book2 + "/author[2]"}},
      {"book[@lang='fr']/title", {book2 + "/title[1]"}},
      {"book[price > 15]", {book2}},
      {"//author[last()]", {book1 + "/author[1]", book2 + "/author[2]"}},
      {"(//author)[last()]", {book2 + "/author[2]"}},
      {"book[1]/*[position() > 1]", {book1 + "/author[1]", book1 + "/price[1]"}},
      {"//*[@id][2]", {book2}},
      {"descendant::*[not(*)][starts-with(., 'B')]", {book2 + "/title[1]", book2 + "/author[1]"}},
      // unions come back in document order
      {"//price | //title", {book1 + "/title[1]", book1 + "/price[1]", book2 + "/title[1]", book2 + "/price[1]"}},
      // other axes
      {"//author[.='Bob']/following-sibling::*", {book2 + "/author[2]", book2 + "/price[1]"}},
      {"//price/preceding::title", {book1 + "/title[1]", book2 + "/title[1]"}},
      {"//book[author='Cid']/preceding-sibling::book", {book1}},
      {"//p:name/ancestor::*", {"/catalog[1]", "/catalog[1]/p:part[1]"}},
      {"self::catalog", {"/catalog[1]"}},
      {"..", {"/"}},
      {"/", {"/"}},
      // attributes; namespace declarations are not attributes
      {"//book/@id", {"@id=b1", "@id=b2"}},
      {"book[2]/@*", {"@id=b2", "@lang=fr"}},
      {"@*", {}},
      // namespaces: prefixes declared in the document, a default namespace
      {"p:part", {"/catalog[1]/p:part[1]", "/catalog[1]/p:part[2]"}},
      {"p:part[p:name]/@p:code", {"@p:code=x1"}},
      {"//item", {}},
      {"//*[local-name()='item' and namespace-uri()='urn:example:box']", {"/catalog[1]/box[1]/item[1]"}},
      // text, CDATA, processing instructions, comments
      {"//title/text()", {"text:Alpha", "text:Beta"}},
      {"note/node()", {"cdata:raw <text>"}},
      {"processing-instruction()", {"pi:audit"}},
      {"comment()", {"comment:end"}},
      {"//book[title='Gamma']", {}},
  };
  // Each expression goes through both exports. The array must match in document order, and the
  // single-node export must return its first entry, or nothing when the list is empty.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(SelectAll(session_, c.expression), c.expected);
    EXPECT_EQ(SelectFirst(session_, c.expression), c.expected.empty() ? "" : c.expected.front());
  }
}

TEST_F(XPath, EvaluatesFromAnElementFromAnAttributeAndFromTheDocumentNode) {
  // Relative paths from this book resolve against it, not against the document element.
  uint64_t book = First(session_, "book[2]");
  EXPECT_EQ(SelectAll(book, "author"),
            (std::vector<std::string>{"/catalog[1]/book[2]/author[1]", "/catalog[1]/book[2]/author[2]"}));
  EXPECT_EQ(SelectAll(book, "../book[1]/title"), std::vector<std::string>{"/catalog[1]/book[1]/title[1]"});
  uint64_t lang = First(book, "@lang");
  // An attribute's parent axis reaches its owner element, even though the attribute is no child of
  // it.
  EXPECT_EQ(SelectAll(lang, ".."), std::vector<std::string>{"/catalog[1]/book[2]"});
  uint64_t document = 0;
  uint64_t root = First(session_, "/catalog");
  // The document element's parent is the document node, used as a third kind of context.
  ASSERT_EQ(ZEPGetParentNode(root, 0, &document), 0);
  EXPECT_EQ(SelectAll(document, "*"), std::vector<std::string>{"/catalog[1]"});
  EXPECT_EQ(SelectAll(document, "."), std::vector<std::string>{"/"});
  // The four handles are closed once each, since the tests own them.
  for (uint64_t h : {book, lang, document, root}) ZEPNodeClose(h);
}

TEST_F(XPath, OrdersAndFirstNodesInAnotherDocument) {
  th::Session other;
  LoadFixture(other, "orders.xml");
  EXPECT_EQ(SelectAll(other, "o:order[line]/@n"), (std::vector<std::string>{"@n=1", "@n=2"}));
  EXPECT_EQ(SelectFirst(other, "//line[. > 1]/@sku"), "@sku=a");
  EXPECT_EQ(SelectFirst(other, "o:order[not(node())]"), "/orders[1]/o:order[3]");
  // The catalogue's prefix means nothing here.
  th::Str text("p:part"), error;
  th::Arr nodes;
  // orders.xml does not declare p, so the prefix cannot resolve and evaluation is refused as a
  // syntax error with a message.
  EXPECT_EQ(XPathEvaluateContextToNodeArray(other, &text, &nodes, &error), DZ_XPATH_SYNTAX);
  EXPECT_FALSE(error.null());
}

TEST_F(XPath, SessionContextIsTheDocumentElement) {
  // From the document element, "*" counts the six children of catalog in the fixture, the first
  // being the first book.
  EXPECT_EQ(SelectAll(session_, "*").size(), 6u);
  EXPECT_EQ(SelectFirst(session_, "*"), "/catalog[1]/book[1]");
  // self::* yields catalog itself, showing the context is the element and not the document node.
  EXPECT_EQ(SelectAll(session_, "self::*"), std::vector<std::string>{"/catalog[1]"});
}

// Without a document element there is no tree to select from; expressions
// are still checked.
TEST(XPathEmpty, DocumentWithoutElementSelectsNothing) {
  // A session with nothing loaded has no document element.
  th::Session s;
  for (const char *expression : {"*", ".", "/", "//*", "count(//*)"}) {
    EXPECT_EQ(SelectAll(s, expression), std::vector<std::string>{}) << expression;
    EXPECT_EQ(SelectFirst(s, expression), "") << expression;
  }
  th::Str text("*["), error;
  th::Arr nodes;
  // An unclosed predicate is still reported as a syntax error without a tree.
  EXPECT_EQ(XPathEvaluateContextToNodeArray(s, &text, &nodes, &error), DZ_XPATH_SYNTAX);
  // Its document node, as context, selects nothing either.
  th::Str comment("c");
  uint64_t node = 0, document = 0;
  // Appending a comment to the session puts a node in the document's tree. Its parent gives the
  // document node, and still there is no element.
  ASSERT_EQ(ZEPCreateComment(s, &comment, &node), 0);
  ASSERT_EQ(ZEPAppendChild(s, node), 0);
  ASSERT_EQ(ZEPGetParentNode(node, 0, &document), 0);
  for (uint64_t context : {node, document}) {
    EXPECT_EQ(SelectAll(context, "/"), std::vector<std::string>{});
    EXPECT_EQ(SelectAll(context, "preceding::node()"), std::vector<std::string>{});
  }
  ZEPNodeClose(node);
  ZEPNodeClose(document);
}

TEST_F(XPath, NothingSelected) {
  // Error and `found` are preset to values the call must overwrite: the error with null, `found`
  // with 0.
  th::Str text("//missing"), error("stale");
  uint64_t node = 0;
  int32_t found = 7;
  EXPECT_EQ(XPathEvaluateContextToNode(session_, &text, &node, &found, &error), 0);
  EXPECT_EQ(node, kNothing);
  EXPECT_EQ(found, 0);
  EXPECT_TRUE(error.null());
  th::Arr nodes(3);
  EXPECT_EQ(XPathEvaluateContextToNodeArray(session_, &text, &nodes, &error), 0);
  // An empty result still returns an array, with zero entries.
  ASSERT_FALSE(nodes.null());
  EXPECT_EQ(nodes.count(), 0u);
  EXPECT_EQ(MmHdlBytes(nodes.get()), 8u);
}

TEST_F(XPath, ErrorTextIsClearedBySuccess) {
  // A message left over from earlier must be cleared by both exports when they succeed.
  th::Str text("book"), error("left over");
  uint64_t node = 0;
  int32_t found = 0;
  ASSERT_EQ(XPathEvaluateContextToNode(session_, &text, &node, &found, &error), 0);
  EXPECT_TRUE(error.null());
  ZEPNodeClose(node);
  th::Str again("left over");
  th::Arr nodes;
  ASSERT_EQ(XPathEvaluateContextToNodeArray(session_, &text, &nodes, &again), 0);
  EXPECT_TRUE(again.null());
  for (uint64_t h : nodes.items()) ZEPNodeClose(h);
}

// Failures: the status, the node output 0 and found untouched, the array
// emptied but kept, and Xalan's message where there is one.
TEST_F(XPath, FailuresInBothFunctions) {
  // A node-list handle, which is not a node, serves as one of the bad contexts.
  uint64_t list = 0;
  ASSERT_EQ(ZEPGetChildNodeList(session_, 0, &list), 0);
  struct Failure {
    uint64_t context;
    const char *expression;
    int32_t status;
    bool message;
  };
  // Bad contexts are 0, an arbitrary number and a list handle, none carrying a message. Syntax
  // errors include an empty expression and an undeclared prefix. The last three evaluate to a
  // number, a string and a boolean rather than nodes.
  const Failure failures[] = {
      {0, "book", DZ_XPATH_BAD_CONTEXT, false},
      {987654, "book", DZ_XPATH_BAD_CONTEXT, false},
      {list, "book", DZ_XPATH_BAD_CONTEXT, false},
      {session_, "book[", DZ_XPATH_SYNTAX, true},
      {session_, "", DZ_XPATH_SYNTAX, true},
      {session_, "//book/@@id", DZ_XPATH_SYNTAX, true},
      {session_, "q:book", DZ_XPATH_SYNTAX, true},
      {session_, "count(//*)", DZ_XPATH_NOT_NODES, true},
      {session_, "string(book)", DZ_XPATH_NOT_NODES, true},
      {session_, "1 = 1", DZ_XPATH_NOT_NODES, true},
  };
  for (const Failure &f : failures) {
    SCOPED_TRACE(f.expression);
    th::Str text(f.expression), error("old");
    // `node` and `found` start at values the call would not produce, so "set to 0" and "left
    // untouched" are told apart.
    uint64_t node = 55;
    int32_t found = 9;
    EXPECT_EQ(XPathEvaluateContextToNode(f.context, &text, &node, &found, &error), f.status);
    EXPECT_EQ(node, 0u);
    EXPECT_EQ(found, 9);
    EXPECT_EQ(error.null(), !f.message);
    if (f.message) {
      EXPECT_FALSE(error.text().empty());
    }
    th::Str arrayError("old");
    // A supplied array must come back as an array with no entries, not be released.
    th::Arr nodes(2);
    EXPECT_EQ(XPathEvaluateContextToNodeArray(f.context, &text, &nodes, &arrayError), f.status);
    ASSERT_FALSE(nodes.null());
    EXPECT_EQ(nodes.count(), 0u);
    EXPECT_EQ(arrayError.null(), !f.message);
    th::Arr none;
    // An array that starts null stays null on failure.
    EXPECT_EQ(XPathEvaluateContextToNodeArray(f.context, &text, &none, &arrayError), f.status);
    EXPECT_TRUE(none.null());
  }
  ZEPNodeListClose(list);
}

TEST_F(XPath, NullOutputsAreRejected) {
  th::Str text("book"), error;
  uint64_t node = 0;
  int32_t found = 0;
  th::Arr nodes;
  // Each null output pointer is rejected with DZ_E_FAILURE, and the array output is not filled in.
  EXPECT_EQ(XPathEvaluateContextToNode(session_, &text, nullptr, &found, &error), DZ_E_FAILURE);
  EXPECT_EQ(XPathEvaluateContextToNode(session_, &text, &node, nullptr, &error), DZ_E_FAILURE);
  EXPECT_EQ(XPathEvaluateContextToNode(session_, &text, &node, &found, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(XPathEvaluateContextToNodeArray(session_, &text, nullptr, &error), DZ_E_FAILURE);
  EXPECT_EQ(XPathEvaluateContextToNodeArray(session_, &text, &nodes, nullptr), DZ_E_FAILURE);
  EXPECT_TRUE(nodes.null());
}

TEST_F(XPath, SameNodeTwiceIsOneHandleWithTwoReferences) {
  uint64_t a = First(session_, "book[2]/title");
  th::Str text("//title[.='Beta']"), error;
  th::Arr nodes;
  ASSERT_EQ(XPathEvaluateContextToNodeArray(session_, &text, &nodes, &error), 0);
  ASSERT_EQ(nodes.count(), 1u);
  // Selecting a node already held returns the same handle value, not a second one.
  EXPECT_EQ(nodes[0], a);
  ZEPNodeClose(a);
  // After the first close one reference remains, so the handle still answers.
  EXPECT_EQ(Get(ZEPGetNodeName, a), "title");  // one reference left
  ZEPNodeClose(a);
  int32_t type = 0;
  // The second close retires the handle, and reading through it now fails.
  EXPECT_EQ(ZEPGetNodeType(a, 0, &type), DZ_E_GET_NODE_TYPE);
}

TEST_F(XPath, ArrayTheHostCannotSupplyRegistersNothing) {
  th::Str text("book[1]"), error;
  th::Arr nodes;
  QxFailAfter(1);
  // With the host unable to supply the array, the call fails without producing an array or a
  // message.
  EXPECT_EQ(XPathEvaluateContextToNodeArray(session_, &text, &nodes, &error), DZ_E_FAILURE);
  EXPECT_TRUE(nodes.null());
  EXPECT_TRUE(error.null());
  // The book was not registered by the failed call: one close retires its handle.
  uint64_t book = First(session_, "book[1]");
  ZEPNodeClose(book);
  int32_t type = 0;
  // A single close was enough, which shows the failed call added no reference to the book.
  EXPECT_EQ(ZEPGetNodeType(book, 0, &type), DZ_E_GET_NODE_TYPE);
}

TEST_F(XPath, LeavesNoHostBlockBehind) {
  // The four expressions cover a result, a non-node result, a syntax error and an empty result.
  int64_t before = QxLiveHandles();
  for (const char *expression : {"//author", "count(//*)", "book[", "//missing"}) {
    th::Str text(expression), error;
    th::Arr nodes;
    uint64_t node = 0;
    int32_t found = 0;
    XPathEvaluateContextToNode(session_, &text, &node, &found, &error);
    // 0 after a failure and kNothing after an empty result are not handles, so neither is closed.
    if (node != 0 && node != kNothing) ZEPNodeClose(node);
    XPathEvaluateContextToNodeArray(session_, &text, &nodes, &error);
    for (uint64_t h : nodes.items()) ZEPNodeClose(h);
  }
  EXPECT_EQ(QxLiveHandles(), before);
}

// Nodes outside their document's tree are no XPath context.
TEST_F(XPath, ContextOutsideTheTreeIsAStatus) {
  th::Str name("loose");
  // Four contexts outside the tree: a loose element, a fragment, an element inside that fragment,
  // and a document type that is never inserted.
  uint64_t loose = 0, fragment = 0, inFragment = 0;
  ASSERT_EQ(ZEPCreateElement(session_, &name, &loose), 0);
  ASSERT_EQ(ZEPCreateDocumentFragment(session_, &fragment), 0);
  ASSERT_EQ(ZEPCreateElement(session_, &name, &inFragment), 0);
  ASSERT_EQ(ZEPAppendChild(fragment, inFragment), 0);
  uint64_t implementation = 0, type = 0;
  ASSERT_EQ(ZEPGetImplementation(session_, 0, &implementation), 0);
  th::Str typeName("catalog"), none;
  ASSERT_EQ(ZEPCreateDocumentType(implementation, &typeName, &none, &none, &type), 0);
  for (uint64_t context : {loose, fragment, inFragment, type}) {
    th::Str text("."), error;
    // Preset to 1 so that writing 0 on failure is observable.
    uint64_t node = 1;
    int32_t found = 0;
    EXPECT_EQ(XPathEvaluateContextToNode(context, &text, &node, &found, &error), DZ_XPATH_ERROR);
    EXPECT_EQ(node, 0u);
    EXPECT_FALSE(error.text().empty());
    th::Arr nodes(1);
    EXPECT_EQ(XPathEvaluateContextToNodeArray(context, &text, &nodes, &error), DZ_XPATH_ERROR);
    EXPECT_EQ(nodes.count(), 0u);
  }
  // Once in the tree, the same node is a context.
  uint64_t root = First(session_, "/catalog");
  // Once appended as catalog's last child, the element becomes a context and its path is
  // "/catalog[1]/loose[1]".
  ASSERT_EQ(ZEPAppendChild(root, loose), 0);
  EXPECT_EQ(SelectAll(loose, "."), std::vector<std::string>{"/catalog[1]/loose[1]"});
  for (uint64_t h : {loose, fragment, inFragment, root, type}) ZEPNodeClose(h);
  ZEPImplementationClose(implementation);
}

TEST_F(XPath, StaleHandleIsABadContext) {
  uint64_t book = First(session_, "book[1]");
  // The loaded orders document takes the catalogue's place, leaving `book` pointing at a released
  // node.
  LoadFixture(session_, "orders.xml");  // releases the catalogue
  th::Str text("."), error;
  uint64_t node = 1;
  int32_t found = 0;
  // A stale handle counts as a bad context, a status that carries no message.
  EXPECT_EQ(XPathEvaluateContextToNode(book, &text, &node, &found, &error), DZ_XPATH_BAD_CONTEXT);
  EXPECT_TRUE(error.null());
  ZEPNodeClose(book);
}

// A session holding `xml`, parsed with namespace processing on.
struct Loaded {
  // Namespace processing is turned on before loading, as in LoadFixture, but from a string.
  th::Session session;
  explicit Loaded(const std::string &xml) {
    uint8_t on = 1;
    EXPECT_EQ(ZEPSetDoNamespaces(session, 0, &on), 0);
    session.Load(xml);
  }
};

// Where XPath's data model differs from the DOM: every text node and CDATA
// section is a text node of its own, entity references are transparent, the
// document type is no node, strings count characters, and `xml` is bound.
TEST(XPathModel, FollowsTheRecommendation) {
  // The entity expands to text plus an i element, the ATTLIST declares xml:lang, and s begins with
  // one four-byte UTF-8 character before "ab". string-length 3 then shows characters, not bytes,
  // are counted.
  Loaded doc(
      "<!DOCTYPE r [<!ENTITY e 'ent<i>x</i>'><!ATTLIST r xml:lang CDATA #IMPLIED>]>"
      "<r xml:lang='en-GB'><a>x<![CDATA[y]]>z</a><b><![CDATA[only]]></b><p>t&e;u</p>"
      "<s>\xF0\x9F\x98\x80" "ab</s><?pi d?></r>");
  const Case cases[] = {
      {"//a/text()", {"text:x", "cdata:y", "text:z"}},
      {"//b/text()", {"cdata:only"}},
      {"//b/node()", {"cdata:only"}},
      {"//a[. = 'xyz']", {"/r[1]/a[1]"}},
      {"//p/node()", {"text:t", "text:ent", "/r[1]/p[1]/i[1]", "text:u"}},
      {"//i/..", {"/r[1]/p[1]"}},
      {"//node()[2][self::text()]", {"cdata:y", "text:ent"}},
      {"//p/node()[last()]", {"text:u"}},
      {"//p[. = 'tentxu']", {"/r[1]/p[1]"}},
      {"//i/preceding-sibling::node()", {"text:t", "text:ent"}},
      {"//i/following::node()", {"text:u", "/r[1]/s[1]", "text:\xF0\x9F\x98\x80" "ab", "pi:pi"}},
      {"/node()", {"/r[1]"}},
      {"//s[string-length() = 3]", {"/r[1]/s[1]"}},
      {"//s[substring(., 2) = 'ab']", {"/r[1]/s[1]"}},
      {"//s[substring(., 1, 1) = '\xF0\x9F\x98\x80']", {"/r[1]/s[1]"}},
      {"//s[translate(., '\xF0\x9F\x98\x80', 'X') = 'Xab']", {"/r[1]/s[1]"}},
      {"//@xml:lang", {"@xml:lang=en-GB"}},
      {"//*[lang('en')]", {"/r[1]", "/r[1]/a[1]", "/r[1]/b[1]", "/r[1]/p[1]", "/r[1]/p[1]/i[1]", "/r[1]/s[1]"}},
      {"//s[lang('EN-gb')]", {"/r[1]/s[1]"}},
      {"//s[lang('en-US')]", {}},
  };
  // Only the array export is checked for these model cases.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.expression);
    EXPECT_EQ(SelectAll(doc.session, c.expression), c.expected);
  }
}

// Each failure keeps its status class and says what went wrong.
TEST(XPathErrors, MessagesSayWhatIsWrong) {
  // Only p is declared, so q and a prefixes are undeclared.
  Loaded doc("<r xmlns:p='urn:p'><a/></r>");
  struct Failure {
    const char *expression;
    int32_t status;
    const char *says;
  };
  const Failure failures[] = {
      {"//a[", DZ_XPATH_SYNTAX, "offset 4: expected a location path or an expression"},
      {"//a[1", DZ_XPATH_SYNTAX, "offset 5: expected ']'"},
      {"a b", DZ_XPATH_SYNTAX, "offset 2: expected an operator"},
      {"'open", DZ_XPATH_SYNTAX, "not closed"},
      {"foo(1)", DZ_XPATH_SYNTAX, "Unknown function 'foo'"},
      {"//a[count()]", DZ_XPATH_SYNTAX, "'count' at offset 4 takes 1 argument, not 0"},
      {"//a[substring('x')]", DZ_XPATH_SYNTAX, "takes 2 or 3 arguments"},
      {"//q:a", DZ_XPATH_SYNTAX, "prefix 'q' is not declared"},
      {"following::a:b", DZ_XPATH_SYNTAX, "prefix 'a'"},
      {"sideways::a", DZ_XPATH_SYNTAX, "'sideways' is not an axis"},
      {"$v", DZ_XPATH_ERROR, "variable '$v'"},
      {"//a[$p:v = 1]", DZ_XPATH_ERROR, "variable '$p:v'"},
      {"count(//a)", DZ_XPATH_NOT_NODES, "evaluates to a number"},
      {"name(/r)", DZ_XPATH_NOT_NODES, "evaluates to a string"},
      {"//a = 1", DZ_XPATH_NOT_NODES, "evaluates to a boolean"},
      {"1/a", DZ_XPATH_ERROR, "evaluates to a number"},
      {"//a | 'x'", DZ_XPATH_ERROR, "evaluates to a string"},
      {"//a[count(1)]", DZ_XPATH_ERROR, "'count' needs a node-set"},
  };
  for (const Failure &f : failures) {
    SCOPED_TRACE(f.expression);
    th::Str text(f.expression), error;
    th::Arr nodes;
    EXPECT_EQ(XPathEvaluateContextToNodeArray(doc.session, &text, &nodes, &error), f.status);
    // The message is searched for a fragment, so surrounding wording may vary.
    EXPECT_NE(error.text().find(f.says), std::string::npos) << error.text();
  }
}

// Nesting deep enough to threaten the stack is refused; long flat
// expressions are not nesting.
TEST(XPathErrors, DeepNestingIsRefusedLongChainsAreNot) {
  Loaded doc("<r><a/></r>");
  auto status = [&](const std::string &expression) {
    th::Str text(expression), error;
    th::Arr nodes;
    return XPathEvaluateContextToNodeArray(doc.session, &text, &nodes, &error);
  };
  // 5000 levels are enough to be refused, while 50 levels pass.
  const int deep = 5000;
  // Nested parentheses, repeated unary minus and nested predicates each build 5000 levels and must
  // all be refused as syntax errors.
  EXPECT_EQ(status("//a[" + std::string(deep, '(') + "1" + std::string(deep, ')') + "]"), DZ_XPATH_SYNTAX);
  EXPECT_EQ(status("//a[" + std::string(deep, '-') + "1]"), DZ_XPATH_SYNTAX);
  std::string predicates = "a";
  for (int i = 0; i < deep; ++i) predicates = "a[" + predicates + "]";
  EXPECT_EQ(status(predicates), DZ_XPATH_SYNTAX);
  std::string sum = "1", either = "a";
  // The flat chains have 5001 terms each. The sum is 5001, matching deep + 1, so the predicate is
  // true and the evaluation succeeds.
  for (int i = 0; i < deep; ++i) sum += "+1", either += " | a";
  EXPECT_EQ(status("//a[" + sum + " = " + std::to_string(deep + 1) + "]"), 0);
  EXPECT_EQ(status(either), 0);
  EXPECT_EQ(status("//a[" + std::string(50, '(') + "1" + std::string(50, ')') + "]"), 0);
}

// Node-sets merged from several branches come back in document order
// without duplicates, small and large alike (large ones are ordered by a
// walk of the document, attributes included).
TEST(XPathOrder, MergedSetsAreInDocumentOrder) {
  // 3 and 3000 elements exercise the small and the large merge paths.
  for (int count : {3, 3000}) {
    SCOPED_TRACE(count);
    std::string xml = "<r>";
    for (int i = 0; i < count; ++i) xml += "<e a='" + std::to_string(i) + "' b=''><f/></e>";
    Loaded doc(xml + "</r>");
    // The branches overlap (a twice, e reached again through f's parent), yet each e yields
    // exactly e, a, b, f: element, its attributes, then its child.
    th::Str text("//f | //@b | //e/@a | //@a | //e[f]/f/.."), error;
    th::Arr nodes;
    ASSERT_EQ(XPathEvaluateContextToNodeArray(doc.session, &text, &nodes, &error), 0) << error.text();
    ASSERT_EQ(nodes.count(), 4u * static_cast<uint32_t>(count));
    std::string order;
    for (uint32_t i = 0; i < nodes.count(); ++i) {
      // Only the first eight and last eight names are recorded. With 3 elements that is all 12
      // nodes; with 3000 it is 16.
      if (i < 8 || i + 8 >= nodes.count()) order += Get(ZEPGetNodeName, nodes[i]) + " ";
      ZEPNodeClose(nodes[i]);
    }
    EXPECT_EQ(order, count == 3 ? "e a b f e a b f e a b f " : "e a b f e a b f e a b f e a b f ");
  }
}

// Two host threads evaluate on two documents at the same time, over and
// over; every result must be the expected one.
TEST(XPathThreads, TwoDocumentsAtOnce) {
  th::Session catalog, orders;
  LoadFixture(catalog, "catalog.xml");
  LoadFixture(orders, "orders.xml");
  struct Job {
    uint64_t session;
    // The expected count is the number of nodes each expression selects in its fixture.
    std::vector<std::pair<std::string, size_t>> queries;  // expression, node count
    int mismatches = 0;
  };
  Job jobs[] = {
      {catalog, {{"//author", 3}, {"p:part/@p:code", 2}, {"//title/text()", 2}, {"book[2]/*", 4}}},
      {orders, {{"//line", 3}, {"o:order[line]/@n", 2}, {"//o:order", 3}, {"//@sku", 3}}},
  };
  auto run = [](Job *job) {
    for (int round = 0; round < 60; ++round) {
      for (const auto &[expression, count] : job->queries) {
        th::Str text(expression), error;
        th::Arr nodes;
        if (XPathEvaluateContextToNodeArray(job->session, &text, &nodes, &error) != 0 || nodes.count() != count)
          ++job->mismatches;
        for (uint64_t h : nodes.items()) ZEPNodeClose(h);
        uint64_t node = 0;
        int32_t found = 0;
        // Every query selects something, so the single-node export must set `found` to 1 each
        // time.
        if (XPathEvaluateContextToNode(job->session, &text, &node, &found, &error) != 0 || found != 1)
          ++job->mismatches;
        else
          ZEPNodeClose(node);
      }
    }
  };
  // Each thread gets its own Job, so the mismatch counters are never shared.
  std::thread first(run, &jobs[0]), second(run, &jobs[1]);
  first.join();
  second.join();
  EXPECT_EQ(jobs[0].mismatches, 0);
  EXPECT_EQ(jobs[1].mismatches, 0);
}

}  // namespace
