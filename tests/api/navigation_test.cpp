// Node navigation and properties.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "api/edits.h"
#include "support.h"

namespace {

using th::nodes::First;
using th::nodes::NameOf;
using th::nodes::TypeOf;

// Exercises the node-navigation exports against a small loaded document. Each test opens a
// th::Session, loads markup, reaches nodes through First and the ZEPGet* calls, and checks the
// returned handles, status codes and what every output holds on success and on failure. Handles
// are reference-counted numbers: asking twice for the same node yields the same number, so tests
// close every handle once per time it was received. The Navigation fixture compares the live
// handle count at teardown with the count taken at construction, so any unclosed handle fails the
// test. Two tests outside the fixture edit the tree with clone, append and normalize, then check
// sibling links and the resulting markup.
class Navigation : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), live_); }
  const int64_t live_ = QxLiveHandles();
};

// Root carrying a namespace declaration and an id attribute, with exactly four children in this
// order: prefixed element, empty element, comment, element with text. Child counts, names and
// sibling checks below depend on this order.
const char kDoc[] =
    "<root xmlns:p='urn:p' id='r'><p:first>one</p:first><second/><!--note--><third>3</third></root>";

// Closes each listed node handle once, in the order given. Callers list children before their
// parents.
void Close(std::initializer_list<uint64_t> handles) {
  for (uint64_t h : handles) ZEPNodeClose(h);
}

// The session handle doubles as the document node: DOM node type 9 and name "#document". It has no
// parent, which is an error with its own code, and no owner document, which is status 0 with
// output 0.
TEST_F(Navigation, SessionIsTheDocumentNode) {
  th::Session s;
  s.Load(kDoc);
  EXPECT_EQ(TypeOf(s), 9);
  EXPECT_EQ(NameOf(s), "#document");
  // Pre-set to 5 so the checks prove both calls overwrite their output with 0 rather than leaving
  // it alone.
  uint64_t parent = 5, owner = 5;
  EXPECT_EQ(ZEPGetParentNode(s, 0, &parent), DZ_E_GET_PARENT_NODE);
  EXPECT_EQ(parent, 0u);
  EXPECT_EQ(ZEPGetOwnerDocument(s, 0, &owner), 0);
  EXPECT_EQ(owner, 0u);
}

// The parent of the document element is the document node under a handle of
// its own, which functions needing a session reject.
TEST_F(Navigation, DocumentNodeReachedByNavigationIsNoSession) {
  th::Session s;
  s.Load(kDoc);
  uint64_t root = First(s), docNode = 0, owner = 0;
  ASSERT_EQ(ZEPGetParentNode(root, 0, &docNode), 0);
  EXPECT_NE(docNode, 0u);
  // The document node reached upward from the root is a different number from the session, even
  // though First on it leads back to the same root handle.
  EXPECT_NE(docNode, static_cast<uint64_t>(s));
  EXPECT_EQ(TypeOf(docNode), 9);
  uint64_t again = First(docNode);
  EXPECT_EQ(again, root);

  th::Str text("<other/>"), errors("e"), exc("x"), encoding("enc");
  // Session-only functions reject this handle with DZ_E_NOT_SESSION and leave the string output as
  // it was ("enc"), unlike navigation failures, which null their string outputs.
  EXPECT_EQ(ZEPLoadString(docNode, &text, &errors, &exc), DZ_E_NOT_SESSION);
  EXPECT_EQ(ZEPGetEncoding(docNode, 0, &encoding), DZ_E_NOT_SESSION);
  EXPECT_EQ(encoding.text(), "enc");
  EXPECT_EQ(NameOf(root), "root");

  // Any node leads back to the session itself.
  ASSERT_EQ(ZEPGetOwnerDocument(root, 0, &owner), 0);
  EXPECT_EQ(owner, static_cast<uint64_t>(s));
  // The owner handle is a new reference to the session and needs its own close. root and again are
  // one number holding two references, so both are closed.
  ZEPNodeClose(owner);
  Close({root, again, docNode});
}

TEST_F(Navigation, SameNodeTwiceIsOneHandleWithTwoReferences) {
  th::Session s;
  s.Load(kDoc);
  // Both lookups return one number; that handle now holds two references.
  uint64_t a = First(s), b = First(s);
  EXPECT_EQ(a, b);
  ZEPNodeClose(a);
  EXPECT_EQ(NameOf(b), "root");  // one reference is left
  ZEPNodeClose(b);
  th::Str name("before");
  // After the second close the number is retired: the call fails with its own code and nulls the
  // output even though it was pre-filled with "before".
  EXPECT_EQ(ZEPGetNodeName(a, 0, &name), DZ_E_GET_NODE_NAME);  // the number is retired
  EXPECT_TRUE(name.null());
}

TEST_F(Navigation, PropertiesOfNodes) {
  th::Session s;
  uint8_t namespaces = 1;
  // Turned on before Load so the parse that builds the tree already splits prefixed names.
  ASSERT_EQ(ZEPSetDoNamespaces(s, 0, &namespaces), 0);
  s.Load(kDoc);
  // root is <root>, first is <p:first>, text is its text child "one".
  uint64_t root = First(s), first = First(root), text = First(first);
  EXPECT_EQ(TypeOf(root), 1);
  EXPECT_EQ(TypeOf(text), 3);

  // none is pre-filled so that a null result proves the call overwrote it.
  th::Str value("before"), prefix, local, uri, none("before");
  EXPECT_EQ(ZEPGetNodeValue(root, 0, &value), 0);
  EXPECT_TRUE(value.null());  // absent value: a null string
  EXPECT_EQ(ZEPGetNodeValue(text, 0, &value), 0);
  EXPECT_EQ(value.text(), "one");
  EXPECT_EQ(ZEPGetPrefixName(first, 0, &prefix), 0);
  EXPECT_EQ(prefix.text(), "p");
  EXPECT_EQ(ZEPGetBaseName(first, 0, &local), 0);
  EXPECT_EQ(local.text(), "first");
  EXPECT_EQ(ZEPGetNamespaceName(first, 0, &uri), 0);
  EXPECT_EQ(uri.text(), "urn:p");
  EXPECT_EQ(ZEPGetPrefixName(root, 0, &none), 0);
  EXPECT_TRUE(none.null());

  // Pre-set to 7 so each call must write exactly 0 or 1.
  uint8_t flag = 7;
  EXPECT_EQ(ZEPHasChildNodes(root, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ZEPHasChildNodes(text, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ZEPHasAttributes(root, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ZEPHasAttributes(first, &flag), 0);
  EXPECT_EQ(flag, 0);

  th::Str feature("XML"), version("2.0");
  EXPECT_EQ(ZEPIsSupported(root, &feature, &version, &flag), 0);
  EXPECT_EQ(flag, 1);
  // Null feature and version strings are not an error: the call succeeds and reports the feature
  // unsupported.
  th::Str noFeature, noVersion;
  flag = 7;
  EXPECT_EQ(ZEPIsSupported(root, &noFeature, &noVersion, &flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(ZEPNormalize(root), 0);

  // An element always has an attribute map handle, even an empty one. A text node has none, which
  // is status 0 with output 0 rather than an error.
  uint64_t map = 7, noMap = 7;
  EXPECT_EQ(ZEPGetAttributes(root, 0, &map), 0);
  EXPECT_NE(map, 0u);
  EXPECT_EQ(ZEPGetAttributes(text, 0, &noMap), 0);
  EXPECT_EQ(noMap, 0u);
  // The map has its own close function; nodes are then closed children first.
  ZEPNamedNodeMapClose(map);
  Close({text, first, root});
}

TEST_F(Navigation, ChildArrayHoldsOneHandlePerChildInOrder) {
  th::Session s;
  s.Load(kDoc);
  uint64_t root = First(s);
  // Starts as a 9-item array; the call resizes it to the child count.
  th::Arr children(9);  // an existing array is resized
  ASSERT_EQ(ZEPGetChildNodes(root, 0, &children), 0);
  ASSERT_EQ(children.count(), 4u);
  // Block layout: an 8-byte header plus 8 bytes per handle, so four children take 4 × 8 + 8 = 40
  // bytes.
  EXPECT_EQ(MmHdlBytes(children.get()), 4u * 8 + 8);
  uint32_t rawCount = 0;
  // The first four bytes of the header hold the item count.
  std::memcpy(&rawCount, *children.get(), 4);
  EXPECT_EQ(rawCount, 4u);

  std::vector<std::string> names;
  // Document order, with the prefix kept in "p:first" and the comment node named "#comment".
  for (uint64_t child : children.items()) names.push_back(NameOf(child));
  EXPECT_EQ(names, (std::vector<std::string>{"p:first", "second", "#comment", "third"}));
  // The same nodes reached one by one have the same handles.
  uint64_t node = First(root);
  // Walks the siblings, comparing each with the array item at the same index. The fourth child has
  // no next sibling, so the last step returns DZ_E_GET_NEXT_SIBLING. Each walked handle is closed
  // here, and the array's references are closed separately below.
  for (uint32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(node, children[i]) << i;
    uint64_t next = 0;
    int32_t status = ZEPGetNextSibling(node, 0, &next);
    EXPECT_EQ(status, i < 3 ? 0 : DZ_E_GET_NEXT_SIBLING);
    ZEPNodeClose(node);
    node = next;
  }
  for (uint64_t child : children.items()) ZEPNodeClose(child);

  uint64_t first = First(root), leaf = 0;
  ASSERT_EQ(ZEPGetNextSibling(first, 0, &leaf), 0);  // <second/>
  // A 3-item array shrinks to zero items, leaving only the 8-byte header.
  th::Arr none(3);
  EXPECT_EQ(ZEPGetChildNodes(leaf, 0, &none), 0);
  EXPECT_EQ(none.count(), 0u);
  EXPECT_EQ(MmHdlBytes(none.get()), 8u);
  Close({leaf, first, root});
}

TEST_F(Navigation, AbsentRelatives) {
  th::Session s;
  s.Load(kDoc);
  // out is reset to 99 before each probe so every check sees a fresh write.
  uint64_t root = First(s), first = First(root), last = 0, leaf = 0, out = 99;
  ASSERT_EQ(ZEPGetLastChild(root, 0, &last), 0);
  EXPECT_EQ(NameOf(last), "third");
  ASSERT_EQ(ZEPGetNextSibling(first, 0, &leaf), 0);  // <second/>

  // A missing sibling is an error with output 0, but a missing first or last child below is status
  // 0 with output 0.
  EXPECT_EQ(ZEPGetNextSibling(last, 0, &out), DZ_E_GET_NEXT_SIBLING);
  EXPECT_EQ(out, 0u);
  out = 99;
  EXPECT_EQ(ZEPGetPreviousSibling(first, 0, &out), DZ_E_GET_PREVIOUS_SIBLING);
  EXPECT_EQ(out, 0u);
  out = 99;
  EXPECT_EQ(ZEPGetFirstChild(leaf, 0, &out), 0);
  EXPECT_EQ(out, 0u);
  out = 99;
  EXPECT_EQ(ZEPGetLastChild(leaf, 0, &out), 0);
  EXPECT_EQ(out, 0u);
  uint64_t list = 0;
  // A childless node still yields a non-zero, empty list handle, which must be closed.
  EXPECT_EQ(ZEPGetChildNodeList(leaf, 0, &list), 0);
  EXPECT_NE(list, 0u);
  ZEPNodeListClose(list);

  uint64_t previous = 0;
  ASSERT_EQ(ZEPGetPreviousSibling(leaf, 0, &previous), 0);
  // Going back from <second/> yields the same number already held in first.
  EXPECT_EQ(previous, first);
  Close({previous, leaf, last, first, root});
}

TEST_F(Navigation, CloneIsDetachedAndKeepsItsOutputOnRejection) {
  th::Session s;
  s.Load(kDoc);
  uint64_t root = First(s), deep = 0, shallow = 0;
  ASSERT_EQ(ZEPCloneNode(root, 0x10, &deep), 0);  // any non-zero byte is deep
  ASSERT_EQ(ZEPCloneNode(root, 0, &shallow), 0);
  // The deep clone is a new node that keeps the children; the shallow one has none.
  EXPECT_NE(deep, root);
  EXPECT_EQ(NameOf(deep), "root");
  uint8_t flag = 0;
  EXPECT_EQ(ZEPHasChildNodes(deep, &flag), 0);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ZEPHasChildNodes(shallow, &flag), 0);
  EXPECT_EQ(flag, 0);
  uint64_t parent = 5, owner = 0;
  // A clone is not in the tree, so it has no parent, yet its owner document is still the session.
  EXPECT_EQ(ZEPGetParentNode(deep, 0, &parent), DZ_E_GET_PARENT_NODE);
  EXPECT_EQ(parent, 0u);
  ASSERT_EQ(ZEPGetOwnerDocument(deep, 0, &owner), 0);
  EXPECT_EQ(owner, static_cast<uint64_t>(s));
  ZEPNodeClose(owner);

  uint64_t kept = 12345;
  // For CloneNode a rejected handle leaves the output untouched (12345) instead of zeroing it. A
  // null output pointer gives the generic DZ_E_FAILURE.
  EXPECT_EQ(ZEPCloneNode(987654321, 1, &kept), DZ_E_CLONE_NODE);
  EXPECT_EQ(kept, 12345u);
  EXPECT_EQ(ZEPCloneNode(root, 1, nullptr), DZ_E_FAILURE);
  Close({deep, shallow, root});
}

// The twenty exports, each with the bad handles it must reject: its own code,
// scalar outputs 0 (ZEPCloneNode: kept), string and array outputs freed.
TEST_F(Navigation, UnusableHandlesGiveEachFunctionsOwnCode) {
  th::Session s;
  s.Load(kDoc);
  uint64_t list = 0, map = 0, stale = 0;
  {
    // Scoped so root is closed at once; list and map stay open to serve as handles of the wrong
    // kind.
    uint64_t root = First(s);
    ASSERT_EQ(ZEPGetChildNodeList(root, 0, &list), 0);
    ASSERT_EQ(ZEPGetAttributes(root, 0, &map), 0);
    ZEPNodeClose(root);
  }
  th::Session other;
  other.Load("<gone/>");
  // stale belongs to a second session. Reloading that session replaces its document, so the number
  // stays registered but no longer names a usable node.
  stale = First(other);
  other.Load("<replaced/>");  // `stale` is now a tombstone

  // Every output starts with a non-default value so each case can tell whether the call reset it.
  struct Outs {
    th::Str str{"before"};
    th::Arr arr{2};
    uint64_t handle = 77;
    uint8_t flag = 7;
    int32_t number = 7;
  };
  // Selects which member of Outs a case checks after its call: string and array nulled, handle
  // zeroed or kept, flag or int zeroed, or nothing.
  enum Check { kString, kArray, kHandle, kKeptHandle, kFlag, kInt, kNothing };
  struct Case {
    const char *name;
    int32_t code;
    Check check;
    std::function<int32_t(uint64_t, Outs &)> call;
  };
  const std::vector<Case> cases = {
      {"GetNodeType", DZ_E_GET_NODE_TYPE, kInt, [](uint64_t h, Outs &o) { return ZEPGetNodeType(h, 0, &o.number); }},
      {"GetNodeName", DZ_E_GET_NODE_NAME, kString, [](uint64_t h, Outs &o) { return ZEPGetNodeName(h, 0, &o.str); }},
      {"GetNodeValue", DZ_E_GET_NODE_VALUE, kString, [](uint64_t h, Outs &o) { return ZEPGetNodeValue(h, 0, &o.str); }},
      {"GetChildNodes", DZ_E_GET_CHILD_NODES, kArray, [](uint64_t h, Outs &o) { return ZEPGetChildNodes(h, 0, &o.arr); }},
      {"GetChildNodeList", DZ_E_GET_CHILD_NODES, kHandle,
       [](uint64_t h, Outs &o) { return ZEPGetChildNodeList(h, 0, &o.handle); }},
      {"GetFirstChild", DZ_E_GET_FIRST_CHILD, kHandle, [](uint64_t h, Outs &o) { return ZEPGetFirstChild(h, 0, &o.handle); }},
      {"GetLastChild", DZ_E_GET_LAST_CHILD, kHandle, [](uint64_t h, Outs &o) { return ZEPGetLastChild(h, 0, &o.handle); }},
      {"GetParentNode", DZ_E_GET_PARENT_NODE, kHandle, [](uint64_t h, Outs &o) { return ZEPGetParentNode(h, 0, &o.handle); }},
      {"GetNextSibling", DZ_E_GET_NEXT_SIBLING, kHandle,
       [](uint64_t h, Outs &o) { return ZEPGetNextSibling(h, 0, &o.handle); }},
      {"GetPreviousSibling", DZ_E_GET_PREVIOUS_SIBLING, kHandle,
       [](uint64_t h, Outs &o) { return ZEPGetPreviousSibling(h, 0, &o.handle); }},
      {"GetOwnerDocument", DZ_E_GET_OWNER_DOCUMENT, kHandle,
       [](uint64_t h, Outs &o) { return ZEPGetOwnerDocument(h, 0, &o.handle); }},
      {"GetBaseName", DZ_E_GET_BASE_NAME, kString, [](uint64_t h, Outs &o) { return ZEPGetBaseName(h, 0, &o.str); }},
      {"GetPrefixName", DZ_E_GET_PREFIX_NAME, kString, [](uint64_t h, Outs &o) { return ZEPGetPrefixName(h, 0, &o.str); }},
      {"GetNamespaceName", DZ_E_GET_NAMESPACE_NAME, kString,
       [](uint64_t h, Outs &o) { return ZEPGetNamespaceName(h, 0, &o.str); }},
      {"GetAttributes", DZ_E_GET_ATTRIBUTES, kHandle, [](uint64_t h, Outs &o) { return ZEPGetAttributes(h, 0, &o.handle); }},
      {"CloneNode", DZ_E_CLONE_NODE, kKeptHandle, [](uint64_t h, Outs &o) { return ZEPCloneNode(h, 1, &o.handle); }},
      {"HasChildNodes", DZ_E_HAS_CHILD_NODES, kFlag, [](uint64_t h, Outs &o) { return ZEPHasChildNodes(h, &o.flag); }},
      {"Normalize", DZ_E_NORMALIZE, kNothing, [](uint64_t h, Outs &) { return ZEPNormalize(h); }},
      {"HasAttributes", DZ_E_HAS_CHILD_NODES, kFlag, [](uint64_t h, Outs &o) { return ZEPHasAttributes(h, &o.flag); }},
      {"IsSupported", DZ_E_IS_SUPPORTED, kFlag,
       [](uint64_t h, Outs &o) {
         th::Str feature("XML"), version("1.0");
         return ZEPIsSupported(h, &feature, &version, &o.flag);
       }},
  };
  // Guards against rows being dropped or added without updating the table.
  ASSERT_EQ(cases.size(), 20u);
  // Zero, a number never handed out, the tombstone, and a list handle and a map handle passed
  // where a node is expected.
  const std::vector<std::pair<const char *, uint64_t>> badHandles = {
      {"handle 0", 0}, {"unregistered", 987654321}, {"tombstone", stale}, {"node list", list}, {"node map", map}};
  for (const Case &c : cases) {
    for (const auto &[what, bad] : badHandles) {
      // Fresh outputs for every case and handle pair, so a reset by one call cannot mask another.
      Outs o;
      EXPECT_EQ(c.call(bad, o), c.code) << c.name << ", " << what;
      switch (c.check) {
        case kString: EXPECT_TRUE(o.str.null()) << c.name << ", " << what; break;
        case kArray: EXPECT_TRUE(o.arr.null()) << c.name << ", " << what; break;
        case kHandle: EXPECT_EQ(o.handle, 0u) << c.name << ", " << what; break;
        case kKeptHandle: EXPECT_EQ(o.handle, 77u) << c.name << ", " << what; break;
        case kFlag: EXPECT_EQ(o.flag, 0) << c.name << ", " << what; break;
        case kInt: EXPECT_EQ(o.number, 0) << c.name << ", " << what; break;
        case kNothing: break;
      }
    }
  }
  // All three are still registered after the loop and must be closed for the teardown count to
  // match.
  ZEPNodeListClose(list);
  ZEPNamedNodeMapClose(map);
  ZEPNodeClose(stale);
}

TEST_F(Navigation, NullOutputPointersAreFailures) {
  th::Session s;
  s.Load(kDoc);
  // Each export is given a valid session handle, so DZ_E_FAILURE here comes only from the null
  // output pointer.
  EXPECT_EQ(ZEPGetNodeType(s, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetNodeName(s, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetChildNodes(s, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetFirstChild(s, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetOwnerDocument(s, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPHasChildNodes(s, nullptr), DZ_E_FAILURE);
  th::Str feature("XML");
  EXPECT_EQ(ZEPIsSupported(s, &feature, &feature, nullptr), DZ_E_FAILURE);
}

}  // namespace

// Copies of leaf nodes that were first children, put after another child,
// have that child as their previous sibling (Xerces copies the first-child
// flag with them).
TEST(NavigationSoundness, CopiesOfFirstChildrenKnowTheirPlace) {
  th::Session s;
  // Each of the four children of <r> holds a single leaf: text, CDATA section, comment, processing
  // instruction.
  s.Load("<r><a>t</a><b><![CDATA[c]]></b><c><!--m--></c><d><?p i?></d></r>");
  th::Handles keep;
  const uint64_t root = edits::At(keep, s, {0});
  for (uint32_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The index path {i, 0} names the first child of the i-th child of root.
    const uint64_t leaf = edits::At(keep, root, {i, 0});
    uint64_t copy = 0, previous = 0, last = 0;
    // A shallow copy of a first-child leaf appended to root sits after <d> and after earlier
    // copies, so it must have a previous sibling and be root's last child.
    ASSERT_EQ(ZEPCloneNode(leaf, 0, &copy), 0);
    keep.Keep(copy);
    ASSERT_EQ(ZEPAppendChild(root, copy), 0);
    EXPECT_EQ(ZEPGetPreviousSibling(copy, 0, &previous), 0);
    keep.Keep(previous);
    EXPECT_NE(previous, 0u);
    EXPECT_EQ(ZEPGetLastChild(root, 0, &last), 0);
    EXPECT_EQ(keep.Keep(last), copy);
  }
}

// Normalizing merges adjacent text and leaves no empty text node, also a
// lone one.
TEST(NavigationSoundness, NormalizeDropsEmptyText) {
  th::Session s;
  s.Load("<r><a/><b><![CDATA[c]]></b></r>");
  th::Handles keep;
  const uint64_t root = edits::At(keep, s, {0});
  // An ASSERT inside this lambda returns only from the lambda, not from the test.
  const auto appendText = [&](uint64_t parent, const char *data) {
    th::Str text(data);
    uint64_t node = 0;
    ASSERT_EQ(ZEPCreateTextNode(s, &text, &node), 0);
    ASSERT_EQ(ZEPAppendChild(parent, keep.Keep(node)), 0);
  };
  // Lone empty text inside <a/>, empty text after the CDATA in <b>, and "x", "", "y" at the end of
  // root.
  appendText(edits::At(keep, root, {0}), "");
  appendText(edits::At(keep, root, {1}), "");
  appendText(root, "x");
  appendText(root, "");
  appendText(root, "y");
  // Normalizing from the session node reaches the whole tree: the empty nodes go, "x" and "y"
  // merge, and the CDATA section stays.
  EXPECT_EQ(ZEPNormalize(s), 0);
  EXPECT_EQ(edits::Markup(s), "<r><a/><b><![CDATA[c]]></b>xy</r>");
  uint8_t has = 1;
  // <a/> is childless again, so its empty text node was removed rather than kept.
  EXPECT_EQ(ZEPHasChildNodes(edits::At(keep, root, {0}), &has), 0);
  EXPECT_EQ(has, 0);
}
