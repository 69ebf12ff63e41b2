// Closing handles of every kind through the exported interface: each close
// drops exactly one reference, a session dies at its first close, and handles
// that outlive what they named stay harmless.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using Close = void (*)(uint64_t);

// The number the next new object will be given. Opening and closing a session
// takes that number and puts it straight back, so the registry is as before.
// A close that retired handle h makes h the next number (numbers are reused
// last-retired-first); a close that only dropped a reference does not.
uint64_t NextNumber() {
  uint64_t h = 0;
  EXPECT_EQ(ZEPDocumentOpen(0, &h), 0);
  ZEPDocumentClose(h);
  return h;
}

// A session holding <r a='1'><c/><c/></r>, with its root element.
struct Loaded {
  th::Session session;
  uint64_t root = 0;
  Loaded() {
    session.Load("<r a='1'><c/><c/></r>");
    EXPECT_EQ(ZEPGetFirstChild(session, 0, &root), 0);
    EXPECT_NE(root, 0u);
  }
  ~Loaded() { ZEPNodeClose(root); }
};

enum class What { Element, DocumentNode, ChildList, AttributeMap, Session };

const char *Name(What w) {
  switch (w) {
    case What::Element: return "element";
    case What::DocumentNode: return "document node";
    case What::ChildList: return "child list";
    case What::AttributeMap: return "attribute map";
    case What::Session: return "session";
  }
  return "";
}

// Hands out one more reference of the object of that kind.
uint64_t HandOut(What w, uint64_t session, uint64_t root) {
  uint64_t h = 0;
  switch (w) {
    case What::Element: EXPECT_EQ(ZEPGetFirstChild(session, 0, &h), 0); break;
    case What::DocumentNode: EXPECT_EQ(ZEPGetParentNode(root, 0, &h), 0); break;
    case What::ChildList: EXPECT_EQ(ZEPGetChildNodeList(root, 0, &h), 0); break;
    case What::AttributeMap: EXPECT_EQ(ZEPGetAttributes(root, 0, &h), 0); break;
    case What::Session: EXPECT_EQ(ZEPGetOwnerDocument(root, 0, &h), 0); break;
  }
  EXPECT_NE(h, 0u);
  return h;
}

// The close function meant for that kind.
Close ProperClose(What w) {
  switch (w) {
    case What::ChildList: return ZEPNodeListClose;
    case What::AttributeMap: return ZEPNamedNodeMapClose;
    case What::Session: return ZEPDocumentClose;
    default: return ZEPNodeClose;
  }
}

const std::vector<std::pair<const char *, Close>> kCloses = {
    {"ZEPDocumentClose", ZEPDocumentClose},         {"ZEPNodeClose", ZEPNodeClose},
    {"ZEPNodeListClose", ZEPNodeListClose},         {"ZEPNamedNodeMapClose", ZEPNamedNodeMapClose},
    {"ZEPImplementationClose", ZEPImplementationClose},
};

TEST(Close, EveryCloseDropsOneReferenceOfAnyKind) {
  for (What what : {What::Element, What::DocumentNode, What::ChildList, What::AttributeMap, What::Session}) {
    for (const auto &[closeName, close] : kCloses) {
      // Closing a session with its own function destroys it: tested below.
      if (what == What::Session && close == ZEPDocumentClose) continue;
      SCOPED_TRACE(std::string(closeName) + " on a " + Name(what));
      Loaded doc;
      // Two references each: the fixture already holds one of the element and
      // of the session.
      const uint64_t h = HandOut(what, doc.session, doc.root);
      if (what == What::Element) {
        ASSERT_EQ(h, doc.root) << "the same object has one handle";
      } else if (what == What::Session) {
        ASSERT_EQ(h, static_cast<uint64_t>(doc.session));
      } else {
        ASSERT_EQ(HandOut(what, doc.session, doc.root), h) << "the same object has one handle";
      }

      close(h);
      EXPECT_NE(NextNumber(), h) << "one reference is left";
      // The handle still names its object.
      int32_t value = 0;
      switch (what) {
        case What::Element: EXPECT_EQ(ZEPGetNodeType(h, 0, &value), 0); EXPECT_EQ(value, 1); break;
        case What::DocumentNode:
        case What::Session: EXPECT_EQ(ZEPGetNodeType(h, 0, &value), 0); EXPECT_EQ(value, 9); break;
        case What::ChildList: EXPECT_EQ(ZEPGetListLength(h, 0, &value), 0); EXPECT_EQ(value, 2); break;
        case What::AttributeMap: EXPECT_EQ(ZEPGetNamedNodeMapLength(h, 0, &value), 0); EXPECT_EQ(value, 1); break;
      }
      uint64_t element = 0;
      EXPECT_EQ(ZEPGetFirstChild(doc.session, 0, &element), 0) << "the session still works";
      EXPECT_EQ(element, doc.root);
      ZEPNodeClose(element);

      // The last reference: the fixture must not close it again. Closing the
      // session's last reference ends the session; its own close then only
      // finds a retired number.
      if (what == What::Session) ZEPNodeClose(doc.root);
      if (what == What::Element || what == What::Session) doc.root = 0;
      ProperClose(what)(h);
      EXPECT_EQ(NextNumber(), h) << "the last reference retires the handle";
    }
  }
}

TEST(Close, HandleZeroAndUnissuedNumbersChangeNothing) {
  Loaded doc;
  const uint64_t next = NextNumber();
  for (const auto &[closeName, close] : kCloses) {
    SCOPED_TRACE(closeName);
    close(0);
    close(next);
    close(next + 1000);
  }
  EXPECT_EQ(NextNumber(), next);
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(doc.root, 0, &type), 0);
  EXPECT_EQ(type, 1);
}

// A session handle handed out twice: the first ZEPDocumentClose destroys the
// session, the second only retires the number.
TEST(Close, SessionHandedOutTwiceDiesAtTheFirstClose) {
  uint64_t s = 0, root = 0, again = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &s), 0);
  th::Str xml("<r><c/></r>"), errors, exc;
  ASSERT_EQ(ZEPLoadString(s, &xml, &errors, &exc), 0);
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
  ASSERT_EQ(ZEPGetOwnerDocument(root, 0, &again), 0);
  ASSERT_EQ(again, s);

  ZEPDocumentClose(s);
  int32_t type = 7;
  uint64_t child = 7;
  th::Str name("stale");
  EXPECT_EQ(ZEPGetNodeType(s, 0, &type), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(ZEPGetFirstChild(s, 0, &child), DZ_E_GET_FIRST_CHILD);
  EXPECT_EQ(child, 0u);
  EXPECT_EQ(ZEPGetNodeName(s, 0, &name), DZ_E_GET_NODE_NAME);
  EXPECT_TRUE(name.null());
  EXPECT_EQ(ZEPLoadString(s, &xml, &errors, &exc), DZ_E_NOT_SESSION);
  EXPECT_EQ(ZEPGetNodeType(root, 0, &type), DZ_E_GET_NODE_TYPE) << "the session's nodes went with it";
  const uint64_t next = NextNumber();
  EXPECT_NE(next, s) << "the second copy is still registered";

  ZEPDocumentClose(s);
  EXPECT_EQ(NextNumber(), s);
  EXPECT_EQ(ZEPGetNodeType(s, 0, &type), DZ_E_GET_NODE_TYPE);
  ZEPNodeClose(root);
  EXPECT_EQ(NextNumber(), root);
}

// The document node reached as the parent of the document element belongs to
// its session: closing that handle drops the reference and nothing else.
TEST(Close, ClosingTheDocumentNodeLeavesTheSessionIntact) {
  Loaded doc;
  uint64_t d = 0;
  ASSERT_EQ(ZEPGetParentNode(doc.root, 0, &d), 0);
  ASSERT_NE(d, static_cast<uint64_t>(doc.session));
  ZEPNodeClose(d);
  EXPECT_EQ(NextNumber(), d);

  uint64_t element = 0;
  ASSERT_EQ(ZEPGetFirstChild(doc.session, 0, &element), 0);
  EXPECT_EQ(element, doc.root);
  ZEPNodeClose(element);
  th::Str name;
  ASSERT_EQ(ZEPGetNodeName(doc.root, 0, &name), 0);
  EXPECT_EQ(name.text(), "r");
  th::Arr children;
  ASSERT_EQ(ZEPGetChildNodes(doc.session, 0, &children), 0);
  EXPECT_EQ(children.items(), std::vector<uint64_t>{doc.root});
  ZEPNodeClose(doc.root);
  ASSERT_EQ(ZEPGetParentNode(doc.root, 0, &d), 0);
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(d, 0, &type), 0);
  EXPECT_EQ(type, 9);
  ZEPNodeClose(d);

  // Loading replaces the document; the session goes on with the new one.
  doc.session.Load("<other/>");
  uint64_t other = 0;
  ASSERT_EQ(ZEPGetFirstChild(doc.session, 0, &other), 0);
  ASSERT_EQ(ZEPGetNodeName(other, 0, &name), 0);
  EXPECT_EQ(name.text(), "other");
  ZEPNodeClose(other);
}

// After its session is closed, every handle into its document answers with
// the invalid-handle code of the function it is given to, and is closed like
// any other. Its number is never given to a new node while it is held.
TEST(Close, HandlesIntoAClosedSessionAreHarmless) {
  uint64_t s = 0, root = 0, d = 0, list = 0, map = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &s), 0);
  th::Str xml("<r a='1'><c/><c/></r>"), errors, exc;
  ASSERT_EQ(ZEPLoadString(s, &xml, &errors, &exc), 0);
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
  ASSERT_EQ(ZEPGetParentNode(root, 0, &d), 0);
  ASSERT_EQ(ZEPGetChildNodeList(root, 0, &list), 0);
  ASSERT_EQ(ZEPGetAttributes(root, 0, &map), 0);
  th::Arr children;
  ASSERT_EQ(ZEPGetChildNodes(root, 0, &children), 0);
  ASSERT_EQ(children.count(), 2u);
  const std::vector<uint64_t> kids = children.items();
  int32_t length = 0;
  ASSERT_EQ(ZEPGetListLength(list, 0, &length), 0);
  ASSERT_EQ(length, 2);
  ASSERT_EQ(ZEPGetNamedNodeMapLength(map, 0, &length), 0);
  ASSERT_EQ(length, 1);
  ZEPDocumentClose(s);

  std::vector<uint64_t> nodes = {root, d};
  nodes.insert(nodes.end(), kids.begin(), kids.end());
  for (uint64_t h : nodes) {
    SCOPED_TRACE(h);
    int32_t type = 5;
    uint64_t out = 5;
    th::Str text("old");
    th::Arr array(2);
    EXPECT_EQ(ZEPGetNodeType(h, 0, &type), DZ_E_GET_NODE_TYPE);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(ZEPGetNodeName(h, 0, &text), DZ_E_GET_NODE_NAME);
    EXPECT_TRUE(text.null());
    EXPECT_EQ(ZEPGetParentNode(h, 0, &out), DZ_E_GET_PARENT_NODE);
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(ZEPGetChildNodes(h, 0, &array), DZ_E_GET_CHILD_NODES);
    EXPECT_TRUE(array.null());
    EXPECT_EQ(ZEPGetChildNodeList(h, 0, &out), DZ_E_GET_CHILD_NODES);
    EXPECT_EQ(ZEPGetAttributes(h, 0, &out), DZ_E_GET_ATTRIBUTES);
    EXPECT_EQ(ZEPGetOwnerDocument(h, 0, &out), DZ_E_GET_OWNER_DOCUMENT);
  }
  {
    int32_t n = 5;
    uint64_t item = 5;
    th::Arr array(2);
    EXPECT_EQ(ZEPGetListLength(list, 0, &n), DZ_E_GET_LIST_LENGTH);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ZEPGetItem(list, 0, &item), DZ_E_GET_NODE_LIST_ARRAY);
    EXPECT_EQ(item, 0u);
    n = 5;
    EXPECT_EQ(ZEPGetNamedNodeMapLength(map, 0, &n), DZ_E_GET_NAMED_NODE_MAP_LENGTH);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(ZEPGetNamedNodeMapItem(map, 0, &item), DZ_E_GET_NAMED_NODE_MAP_ITEM);
    EXPECT_EQ(ZEPGetArray(map, 0, &array), DZ_E_GET_ARRAY);
    EXPECT_TRUE(array.null());
  }

  // Memory of the old document is reused by a new one; the old numbers are not.
  th::Session fresh;
  fresh.Load("<r a='1'><c/><c/></r>");
  uint64_t newRoot = 0;
  ASSERT_EQ(ZEPGetFirstChild(fresh, 0, &newRoot), 0);
  std::vector<uint64_t> stale = nodes;
  stale.insert(stale.end(), {s, list, map});
  for (uint64_t h : stale) EXPECT_NE(newRoot, h);
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(root, 0, &type), DZ_E_GET_NODE_TYPE);
  ZEPNodeClose(newRoot);

  // Each stale handle is closed once, with its own close function, and retires.
  ZEPDocumentClose(s);
  EXPECT_EQ(NextNumber(), s);
  for (uint64_t h : nodes) {
    ZEPNodeClose(h);
    EXPECT_EQ(NextNumber(), h);
  }
  ZEPNodeListClose(list);
  EXPECT_EQ(NextNumber(), list);
  ZEPNamedNodeMapClose(map);
  EXPECT_EQ(NextNumber(), map);
}

}  // namespace

// Closing a session's last reference with any close function destroys it as
// ZEPDocumentClose does: its document goes, with every handle into it (and
// the leak checker of the sanitizer build sees nothing left behind).
TEST(Close, LastReferenceOfASessionDestroysItWhateverTheCloseFunction) {
  for (const auto &[closeName, close] : kCloses) {
    SCOPED_TRACE(closeName);
    uint64_t s = 0, root = 0, again = 0;
    ASSERT_EQ(ZEPDocumentOpen(0, &s), 0);
    th::Str xml("<r><c/></r>"), errors, exc;
    ASSERT_EQ(ZEPLoadString(s, &xml, &errors, &exc), 0);
    ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
    ASSERT_EQ(ZEPGetOwnerDocument(root, 0, &again), 0);
    ASSERT_EQ(again, s);
    const int64_t blocks = QxLiveHandles();

    if (close != ZEPDocumentClose) {
      close(s);  // one reference of two: the session lives on
      int32_t type = 0;
      EXPECT_EQ(ZEPGetNodeType(root, 0, &type), 0);
      EXPECT_EQ(type, 1);
    }
    close(s);
    int32_t type = 7;
    EXPECT_EQ(ZEPGetNodeType(root, 0, &type), DZ_E_GET_NODE_TYPE) << "the session's document went with it";
    EXPECT_EQ(ZEPLoadString(s, &xml, &errors, &exc), DZ_E_NOT_SESSION);
    EXPECT_LE(QxLiveHandles(), blocks);
    ZEPNodeClose(root);
    if (close == ZEPDocumentClose) ZEPDocumentClose(s);
    // Both numbers are free again, the last retired first.
    EXPECT_EQ(NextNumber(), close == ZEPDocumentClose ? s : root);
  }
}
