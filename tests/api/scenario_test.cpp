// A host's whole session, through the exported interface only: build a small
// namespaced document by hand, bring in a node from a second session, edit
// it, serialize it, and close everything it was given without leaving a host
// block or a usable handle behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using th::nodes::Xml;

// The host side: every handle it is given is remembered and closed at the end
// with the close function of its kind.
class Host {
 public:
  uint64_t Node(uint64_t h) {
    EXPECT_NE(h, 0u);
    nodes_.push_back(h);
    return h;
  }
  uint64_t Collection(uint64_t h) {
    EXPECT_NE(h, 0u);
    collections_.push_back(h);
    return h;
  }
  void CloseAll() {
    for (uint64_t h : nodes_) ZEPNodeClose(h);
    for (uint64_t h : collections_) ZEPNamedNodeMapClose(h);
    nodes_.clear();
    collections_.clear();
  }
  // Handles it gave back itself (a removal consumes one reference).
  void Forget(uint64_t h) {
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it)
      if (*it == h) {
        nodes_.erase(it);
        return;
      }
    ADD_FAILURE() << "handle " << h << " was never given";
  }

 private:
  std::vector<uint64_t> nodes_, collections_;
};

TEST(Scenario, BuildEditSerializeAndCloseEverything) {
  const int64_t blocks = QxLiveHandles();
  Host host;
  uint64_t s = 0, library = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &s), 0);
  ASSERT_EQ(ZEPDocumentOpen(0, &library), 0);
  uint64_t book = 0, bookTitle = 0;
  {
    th::Str xml("<shelf><book isbn='42'><title>Dune</title></book></shelf>"), errors, exc;
    ASSERT_EQ(ZEPLoadString(library, &xml, &errors, &exc), 0);
    th::Str name("book");
    th::Arr found;
    ASSERT_EQ(ZEPGetElementsByTagName(library, &name, &found), 0);
    ASSERT_EQ(found.count(), 1u);
    book = host.Node(found[0]);
    ASSERT_EQ(ZEPGetFirstChild(book, 0, &bookTitle), 0);
    host.Node(bookTitle);
  }

  auto element = [&](const char *name) {
    th::Str tag(name);
    uint64_t h = 0;
    EXPECT_EQ(ZEPCreateElement(s, &tag, &h), 0);
    return host.Node(h);
  };
  auto elementNS = [&](const char *uri, const char *qname) {
    th::Str u(uri), q(qname);
    uint64_t h = 0;
    EXPECT_EQ(ZEPCreateElementNS(s, &u, &q, &h), 0);
    return host.Node(h);
  };
  auto setText = [](uint64_t node, const char *text) {
    th::Str t(text);
    EXPECT_EQ(ZEPSetText(node, &t), 0);
  };
  auto setAttribute = [](uint64_t node, const char *name, const char *value) {
    th::Str n(name), v(value);
    EXPECT_EQ(ZEPSetAttribute(node, &n, &v), 0);
  };
  auto setAttributeNS = [](uint64_t node, const char *uri, const char *qname, const char *value) {
    th::Str u(uri), q(qname), v(value);
    EXPECT_EQ(ZEPSetAttributeNS(node, &u, &q, &v), 0);
  };

  // ---- Build --------------------------------------------------------------
  uint64_t root = elementNS("urn:cat", "c:catalog");
  ASSERT_EQ(ZEPAppendChild(s, root), 0);
  setAttributeNS(root, "http://www.w3.org/2000/xmlns/", "xmlns:c", "urn:cat");
  setAttributeNS(root, "http://www.w3.org/2000/xmlns/", "xmlns:m", "urn:meta");
  {
    th::Str target("render"), data("mode=\"fast\"");
    uint64_t pi = 0;
    ASSERT_EQ(ZEPCreateProcessingInstruction(s, &target, &data, &pi), 0);
    ASSERT_EQ(ZEPInsertBefore(s, root, host.Node(pi)), 0);
  }
  uint64_t comment = 0;
  {
    th::Str data(" draft ");
    ASSERT_EQ(ZEPCreateComment(s, &data, &comment), 0);
    ASSERT_EQ(ZEPAppendChild(root, host.Node(comment)), 0);
  }
  uint64_t item = elementNS("urn:cat", "c:item");
  ASSERT_EQ(ZEPAppendChild(root, item), 0);
  setAttributeNS(item, "urn:meta", "m:id", "i1");
  setAttribute(item, "kind", "plain");
  setAttribute(item, "temp", "x");
  uint64_t text = 0, cdata = 0;
  {
    th::Str hello("Hello world"), raw("a < b");
    ASSERT_EQ(ZEPCreateTextNode(s, &hello, &text), 0);
    ASSERT_EQ(ZEPCreateCDATASection(s, &raw, &cdata), 0);
    ASSERT_EQ(ZEPAppendChild(item, host.Node(text)), 0);
    ASSERT_EQ(ZEPAppendChild(item, host.Node(cdata)), 0);
  }
  uint64_t fragment = 0;
  ASSERT_EQ(ZEPCreateDocumentFragment(s, &fragment), 0);
  host.Node(fragment);
  uint64_t first = element("note"), second = element("note");
  setText(first, "one");
  setText(second, "two");
  ASSERT_EQ(ZEPAppendChild(fragment, first), 0);
  ASSERT_EQ(ZEPAppendChild(fragment, second), 0);
  ASSERT_EQ(ZEPAppendChild(root, fragment), 0);
  uint64_t copy = 0;
  ASSERT_EQ(ZEPImportNode(s, book, 1, &copy), 0);
  ASSERT_EQ(ZEPAppendChild(root, host.Node(copy)), 0);

  // ---- Edit ---------------------------------------------------------------
  // Split the text and put an element between the halves.
  uint64_t rest = 0;
  ASSERT_EQ(ZEPSplitText(text, 5, &rest), 0);
  host.Node(rest);
  ASSERT_EQ(ZEPInsertBefore(item, rest, element("b")), 0);
  // Insert before the imported copy.
  ASSERT_EQ(ZEPInsertBefore(root, copy, element("sep")), 0);
  // Replace the first note; closing the old one frees it.
  uint64_t memo = element("memo");
  setText(memo, "uno");
  uint64_t oldText = 0;
  ASSERT_EQ(ZEPGetFirstChild(first, 0, &oldText), 0);
  ASSERT_EQ(ZEPReplaceChild(root, memo, first), 0);
  ZEPNodeClose(first);
  host.Forget(first);
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(oldText, 0, &type), DZ_E_GET_NODE_TYPE);
  ZEPNodeClose(oldText);
  // Remove the comment: the removal consumes the host's only reference.
  ASSERT_EQ(ZEPRemoveChild(root, comment), 0);
  host.Forget(comment);
  EXPECT_EQ(ZEPGetNodeType(comment, 0, &type), DZ_E_GET_NODE_TYPE);
  // Attributes through the element.
  setAttribute(item, "kind", "fancy");
  {
    th::Str temp("temp");
    ASSERT_EQ(ZEPRemoveAttribute(item, &temp), 0);
  }
  // Attributes through the element's map.
  uint64_t map = 0;
  ASSERT_EQ(ZEPGetAttributes(item, 0, &map), 0);
  host.Collection(map);
  {
    th::Str kind("kind");
    uint64_t removed = 0;
    ASSERT_EQ(ZEPRemoveNamedItem(map, &kind, &removed), 0);
    ZEPNodeClose(removed);
    th::Str uri("urn:meta"), qname("m:lang"), value("en");
    uint64_t lang = 0, replaced = 0;
    ASSERT_EQ(ZEPCreateAttributeNS(s, &uri, &qname, &lang), 0);
    ASSERT_EQ(ZEPSetAttrValue(host.Node(lang), 0, &value), 0);
    ASSERT_EQ(ZEPSetNamedItemNS(map, lang, &replaced), 0);
    EXPECT_EQ(replaced, 0u);
  }

  // ---- Serialize ----------------------------------------------------------
  EXPECT_EQ(Xml(s),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>"
            "<?render mode=\"fast\"?>"
            "<c:catalog xmlns:c=\"urn:cat\" xmlns:m=\"urn:meta\">"
            "<c:item m:id=\"i1\" m:lang=\"en\">Hello<b/> world<![CDATA[a < b]]></c:item>"
            "<memo>uno</memo><note>two</note><sep/>"
            "<book isbn=\"42\"><title>Dune</title></book>"
            "</c:catalog>");
  // On its own, the element carries the declarations it uses.
  EXPECT_EQ(Xml(item),
            "<c:item xmlns:c=\"urn:cat\" xmlns:m=\"urn:meta\" m:id=\"i1\" m:lang=\"en\">"
            "Hello<b/> world<![CDATA[a < b]]></c:item>");
  // The source of the import is as it was.
  EXPECT_EQ(Xml(book), "<book isbn=\"42\"><title>Dune</title></book>");

  // ---- Close everything ---------------------------------------------------
  host.CloseAll();
  ZEPDocumentClose(library);
  ZEPDocumentClose(s);
  EXPECT_EQ(ZEPGetNodeType(root, 0, &type), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(ZEPGetNodeType(s, 0, &type), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(QxLiveHandles(), blocks);
}

}  // namespace
