// Named node maps and node lists through the exported interface: rejection
// codes and outputs, indexes, live lists, and what putting nodes into maps
// and taking them out does to their ownership.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support.h"

namespace {

using namespace th::rejections;
using th::Handles;
using th::nodes::NameOf;
using th::nodes::ValueOf;

// Freed compares ValueOf's result with this text, the text form of the DZ_E_GET_NODE_VALUE status,
// so a node whose value can no longer be read counts as gone.
const std::string kGone = "status " + std::to_string(DZ_E_GET_NODE_VALUE);

// Starts at -1 so a call that fails without writing shows as an impossible length; EXPECT_EQ
// records the failure but lets the test go on.
int32_t MapLength(uint64_t map) {
  int32_t length = -1;
  EXPECT_EQ(ZEPGetNamedNodeMapLength(map, 0, &length), 0);
  return length;
}
int32_t ListLength(uint64_t list) {
  int32_t length = -1;
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), 0);
  return length;
}

// A free-standing attribute with a text child whose handle shows whether the
// attribute was freed.
struct Probe {
  // attr is the attribute's handle and child is its text node's; child is held apart so it can be
  // read after attr's node is released.
  uint64_t attr = 0, child = 0;
  // Setting the value gives the attribute a text child, which is then fetched. Every step only
  // records a failure, so a failed step leaves 0 in attr or child.
  Probe(uint64_t session, const std::string &name, const std::string &value) {
    th::Str n(name), v(value);
    EXPECT_EQ(ZEPCreateAttribute(session, &n, &attr), 0);
    EXPECT_EQ(ZEPSetAttrValue(attr, 0, &v), 0);
    EXPECT_EQ(ZEPGetFirstChild(attr, 0, &child), 0);
  }
  // True once the text child's value can no longer be read, which happens when the attribute that
  // holds it has been freed.
  bool Freed() const { return ValueOf(child) == kGone; }
  // Only the child handle is closed here; each test closes attr itself, at the point where it
  // wants to see whether that close frees the attribute.
  ~Probe() { ZEPNodeClose(child); }
};

// A DTD with two entities, one of them unparsed, and one notation; a root with three attributes
// counting the xmlns:p declaration; and three element children with no whitespace between them.
// The tests rely on these counts: attributes 3, children 3, items 2, entities 2, notations 1.
constexpr const char *kFixture =
    "<!DOCTYPE r [<!ENTITY e 'ent'><!ENTITY u SYSTEM 'u.bin' NDATA n><!NOTATION n PUBLIC 'pub' 'sys'>]>"
    "<r xmlns:p='urn:p' a='1' p:b='2'><item/><item k='v'/><x/></r>";

// kFixture loaded with namespaces, handles of its maps and lists, and
// tombstones of a list, a map and a node of the document it replaced.
struct Fixture {
  th::Session s;
  Handles keep;
  // attrs is the root's map; emptyAttrs is the map of x, which has no attributes.
  uint64_t root = 0, docType = 0, attrs = 0, emptyAttrs = 0, entities = 0, notations = 0;
  uint64_t children = 0, items = 0, item0 = 0, item1 = 0, x = 0;
  // Handles into the first loaded document, kept after that document was replaced.
  uint64_t deadList = 0, deadMap = 0, deadNode = 0;

  // The handle a call just wrote to *h (read after the call).
  uint64_t Out(int32_t status, const uint64_t *h) {
    // Status is evaluated before the body runs, so *h already holds the handle the call wrote. A
    // nonzero status is only recorded, and whatever h then holds is kept, so the same h can be
    // reused for every call below.
    EXPECT_EQ(status, 0);
    return keep.Keep(*h);
  }
  Fixture() {
    uint8_t on = 1;
    // Namespaces go on before either load, so both documents are parsed with them;
    // EntityAndNotationMaps depends on the default being different.
    EXPECT_EQ(ZEPSetDoNamespaces(s, 0, &on), 0);
    s.Load("<old o='1'><c/></old>");
    uint64_t h = 0;
    uint64_t old = Out(ZEPGetDocumentElement(s, 0, &h), &h);
    deadList = Out(ZEPGetChildNodeList(old, 0, &h), &h);
    deadMap = Out(ZEPGetAttributes(old, 0, &h), &h);
    deadNode = Out(ZEPGetFirstChild(old, 0, &h), &h);
    // Loading kFixture replaces the first document, leaving deadList, deadMap and deadNode
    // pointing at nodes that were released.
    s.Load(kFixture);
    root = Out(ZEPGetDocumentElement(s, 0, &h), &h);
    docType = Out(ZEPGetDocType(s, 0, &h), &h);
    attrs = Out(ZEPGetAttributes(root, 0, &h), &h);
    entities = Out(ZEPGetEntities(docType, 0, &h), &h);
    notations = Out(ZEPGetNotations(docType, 0, &h), &h);
    children = Out(ZEPGetChildNodeList(root, 0, &h), &h);
    th::Str item("item");
    items = Out(ZEPGetElementsByTagNameList(s, &item, &h), &h);
    // With no whitespace in kFixture the root's children are exactly item, item k='v' and x, in
    // that order.
    item0 = Out(ZEPGetFirstChild(root, 0, &h), &h);
    item1 = Out(ZEPGetNextSibling(item0, 0, &h), &h);
    x = Out(ZEPGetLastChild(root, 0, &h), &h);
    emptyAttrs = Out(ZEPGetAttributes(x, 0, &h), &h);
  }
};

TEST(CollectionsRejection, MapFunctionsRefuseAnythingButAMap) {
  Fixture f;
  // Loose is the node passed to both setters in the cases below; after the run it must still be
  // free-standing.
  Probe loose(f.s, "fresh", "v");
  // ZEPSetNamedItem is listed with KeptHandle and ZEPSetNamedItemNS with Handle. This matches the
  // later tests, where a refused plain setter leaves its output alone and a refused NS setter
  // writes 0.
  const std::vector<Rejection> cases = {
      {"ZEPGetArray", DZ_E_GET_ARRAY, Out::Array, [](uint64_t h, Outputs &o) { return ZEPGetArray(h, 0, &o.array); }},
      {"ZEPGetNamedItem", DZ_E_GET_NAMED_ITEM, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str n("a"); return ZEPGetNamedItem(h, &n, &o.handle); }},
      {"ZEPRemoveNamedItem", DZ_E_REMOVE_NAMED_ITEM, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str n("a"); return ZEPRemoveNamedItem(h, &n, &o.handle); }},
      {"ZEPRemoveNamedItemNS", DZ_E_REMOVE_NAMED_ITEM_NS, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str u("urn:p"), l("b"); return ZEPRemoveNamedItemNS(h, &u, &l, &o.handle); }},
      {"ZEPSetNamedItem", DZ_E_SET_NAMED_ITEM, Out::KeptHandle,
       [&](uint64_t h, Outputs &o) { return ZEPSetNamedItem(h, loose.attr, &o.handle); }},
      {"ZEPGetNamedItemNS", DZ_E_GET_NAMED_ITEM_NS, Out::Handle,
       [](uint64_t h, Outputs &o) { th::Str u("urn:p"), l("b"); return ZEPGetNamedItemNS(h, &u, &l, &o.handle); }},
      {"ZEPSetNamedItemNS", DZ_E_SET_NAMED_ITEM_NS, Out::Handle,
       [&](uint64_t h, Outputs &o) { return ZEPSetNamedItemNS(h, loose.attr, &o.handle); }},
      {"ZEPGetNamedNodeMapItem", DZ_E_GET_NAMED_NODE_MAP_ITEM, Out::Handle,
       [](uint64_t h, Outputs &o) { return ZEPGetNamedNodeMapItem(h, 0, &o.handle); }},
      {"ZEPGetNamedNodeMapLength", DZ_E_GET_NAMED_NODE_MAP_LENGTH, Out::Int,
       [](uint64_t h, Outputs &o) { return ZEPGetNamedNodeMapLength(h, 0, &o.number); }},
  };
  // Each handle is something other than a live named node map: zero, an unregistered value, a map
  // of the replaced document, a list, an element, a session and a document type.
  RunRejections(cases, {{"0", 0},
                        {"unregistered", kUnregistered},
                        {"tombstone", f.deadMap},
                        {"list", f.children},
                        {"element", f.root},
                        {"session", f.s},
                        {"document type", f.docType}});
  // Nothing changed: the map and the loose attribute are as they were.
  EXPECT_EQ(MapLength(f.attrs), 3);
  // Still unfreed, and the next close frees it. That shows no refused setter attached it to
  // anything.
  EXPECT_FALSE(loose.Freed());
  ZEPNodeClose(loose.attr);
  EXPECT_TRUE(loose.Freed());
}

TEST(CollectionsRejection, ListFunctionsRefuseAnythingButAList) {
  Fixture f;
  // ZEPGetItem is expected to report DZ_E_GET_NODE_LIST_ARRAY, the same code as
  // ZEPGetNodeListArray.
  const std::vector<Rejection> cases = {
      {"ZEPGetListLength", DZ_E_GET_LIST_LENGTH, Out::Int,
       [](uint64_t h, Outputs &o) { return ZEPGetListLength(h, 0, &o.number); }},
      {"ZEPGetNodeListArray", DZ_E_GET_NODE_LIST_ARRAY, Out::KeptArray,
       [](uint64_t h, Outputs &o) { return ZEPGetNodeListArray(h, 0, &o.array); }},
      {"ZEPGetItem", DZ_E_GET_NODE_LIST_ARRAY, Out::Handle,
       [](uint64_t h, Outputs &o) { return ZEPGetItem(h, 0, &o.handle); }},
  };
  // A map, an element and a session are live handles of the wrong kind; the tombstone is a list
  // whose document was replaced.
  RunRejections(cases, {{"0", 0},
                        {"unregistered", kUnregistered},
                        {"tombstone", f.deadList},
                        {"map", f.attrs},
                        {"element", f.root},
                        {"session", f.s}});
}

TEST(CollectionsRejection, SetFunctionsRefuseAnythingButANode) {
  Fixture f;
  const Refused refused = {{"0", 0}, {"unregistered", kUnregistered}, {"tombstone", f.deadNode},
                           {"list", f.children}, {"map", f.attrs}};
  for (const auto &[kind, h] : refused) {
    // 77 is a value no call writes, so it shows whether the output was touched.
    uint64_t out = 77;
    EXPECT_EQ(ZEPSetNamedItem(f.attrs, h, &out), DZ_E_SET_NAMED_ITEM_NODE) << kind;
    // The plain setter leaves its output unchanged when the node is refused, while the NS setter
    // below writes 0.
    EXPECT_EQ(out, 77u) << kind;
    EXPECT_EQ(ZEPSetNamedItemNS(f.attrs, h, &out), DZ_E_SET_NAMED_ITEM_NS_NODE) << kind;
    EXPECT_EQ(out, 0u) << kind;
  }
  // The map is examined first.
  uint64_t out = 77;
  // Both handles are bad here, and the map's code comes back rather than the node's.
  EXPECT_EQ(ZEPSetNamedItem(0, 0, &out), DZ_E_SET_NAMED_ITEM);
  EXPECT_EQ(ZEPSetNamedItemNS(f.children, 0, &out), DZ_E_SET_NAMED_ITEM_NS);
  EXPECT_EQ(MapLength(f.attrs), 3);
  // With valid handles a null output pointer still fails, with the generic DZ_E_FAILURE rather
  // than the function's own code.
  EXPECT_EQ(ZEPGetItem(f.children, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPGetNodeListArray(f.children, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, f.root, nullptr), DZ_E_FAILURE);
}

TEST(Collections, IndexesPastTheEndGiveNothing) {
  Fixture f;
  // The map of attrs also holds 3, so the same indexes lie past the end of both.
  const uint32_t length = static_cast<uint32_t>(ListLength(f.children));
  ASSERT_EQ(length, 3u);
  // 4294967295 is the top of the uint32_t range, -1 if read as a signed 32-bit value; like index 3
  // it must give status 0 and no node.
  for (uint32_t index : {length, 4294967295u}) {
    uint64_t out = 77;
    EXPECT_EQ(ZEPGetItem(f.children, index, &out), 0) << index;
    EXPECT_EQ(out, 0u) << index;
    out = 77;
    EXPECT_EQ(ZEPGetNamedNodeMapItem(f.attrs, index, &out), 0) << index;
    EXPECT_EQ(out, 0u) << index;
  }
  uint64_t last = 0;
  // Index 2 is the last child. The handle equals f.x, so fetching the same node again gives the
  // same handle value.
  EXPECT_EQ(ZEPGetItem(f.children, length - 1, &last), 0);
  EXPECT_EQ(last, f.x);
  ZEPNodeClose(last);
}

TEST(Collections, ArraysMatchItems) {
  Fixture f;
  th::Arr nodes;
  ASSERT_EQ(ZEPGetNodeListArray(f.children, 0, &nodes), 0);
  ASSERT_EQ(nodes.count(), 3u);
  for (uint32_t i = 0; i < nodes.count(); ++i) {
    uint64_t item = 0;
    EXPECT_EQ(ZEPGetItem(f.children, i, &item), 0);
    EXPECT_EQ(item, nodes[i]);
    // Every handle taken here goes to keep, like the handles the fixture took.
    f.keep.Keep(item);
    f.keep.Keep(nodes[i]);
  }
  EXPECT_EQ(nodes[0], f.item0);
  th::Arr attributes;
  ASSERT_EQ(ZEPGetArray(f.attrs, 0, &attributes), 0);
  ASSERT_EQ(attributes.count(), 3u);
  std::vector<std::string> names;
  for (uint64_t h : attributes.items()) {
    names.push_back(NameOf(h));
    f.keep.Keep(h);
  }
  // The names are sorted because the test does not fix the map's order. Index 1 below must still
  // agree with the array, so the array follows item order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a", "p:b", "xmlns:p"}));
  uint64_t second = 0;
  EXPECT_EQ(ZEPGetNamedNodeMapItem(f.attrs, 1, &second), 0);
  EXPECT_EQ(second, attributes[1]);
  f.keep.Keep(second);
  // An element without attributes: an empty map, an empty array.
  EXPECT_EQ(MapLength(f.emptyAttrs), 0);
  th::Arr empty(3);
  // An empty map still gives a real array, not null, with a count of zero.
  EXPECT_EQ(ZEPGetArray(f.emptyAttrs, 0, &empty), 0);
  EXPECT_FALSE(empty.null());
  EXPECT_EQ(empty.count(), 0u);
  // A rejected list keeps the array it was given; a rejected map frees it.
  th::Arr kept(1), freed(1);
  // The array's identity is taken before the call, so the comparison shows the very same array is
  // still in place.
  HostArray before = kept.get();
  EXPECT_EQ(ZEPGetNodeListArray(0, 0, &kept), DZ_E_GET_NODE_LIST_ARRAY);
  EXPECT_EQ(kept.get(), before);
  EXPECT_EQ(ZEPGetArray(0, 0, &freed), DZ_E_GET_ARRAY);
  EXPECT_TRUE(freed.null());
}

TEST(Collections, NamedLookups) {
  Fixture f;
  th::Str a("a"), missing("zz"), uri("urn:p"), b("b");
  uint64_t node = 0;
  EXPECT_EQ(ZEPGetNamedItem(f.attrs, &a, &node), 0);
  EXPECT_EQ(ValueOf(f.keep.Keep(node)), "1");
  node = 77;
  // A name the map does not hold is not an error: status 0, and the output is overwritten with 0.
  EXPECT_EQ(ZEPGetNamedItem(f.attrs, &missing, &node), 0);
  EXPECT_EQ(node, 0u);
  // The local name b in urn:p matches p:b. The local name a in urn:p finds nothing because a has
  // no namespace.
  EXPECT_EQ(ZEPGetNamedItemNS(f.attrs, &uri, &b, &node), 0);
  EXPECT_EQ(NameOf(f.keep.Keep(node)), "p:b");
  node = 77;
  EXPECT_EQ(ZEPGetNamedItemNS(f.attrs, &uri, &a, &node), 0);
  EXPECT_EQ(node, 0u);
}

TEST(Collections, LiveListsFollowTheTree) {
  Fixture f;
  // items lists every item element in the document; children lists only the root's direct
  // children.
  EXPECT_EQ(ListLength(f.items), 2);
  EXPECT_EQ(ListLength(f.children), 3);
  th::Str item("item");
  uint64_t added = 0;
  ASSERT_EQ(ZEPCreateElement(f.s, &item, &added), 0);
  // The new element goes under x, a grandchild of the root. Items grows to 3 but the root's
  // children stay at 3.
  ASSERT_EQ(ZEPAppendChild(f.x, added), 0);
  EXPECT_EQ(ListLength(f.items), 3);
  EXPECT_EQ(ListLength(f.children), 3);
  uint64_t third = 0;
  // In document order the new element comes after the two item children, because x follows them;
  // so it sits at index 2.
  EXPECT_EQ(ZEPGetItem(f.items, 2, &third), 0);
  EXPECT_EQ(third, added);
  ZEPNodeClose(third);
  ZEPNodeClose(added);
  // A list rooted at a node that is released stops resolving.
  uint64_t xChildren = 0;
  ASSERT_EQ(ZEPGetChildNodeList(f.x, 0, &xChildren), 0);
  EXPECT_EQ(ListLength(xChildren), 1);
  // Removing x releases it. The list of its children and its attribute map (emptyAttrs) then stop
  // resolving, and the added item is no longer counted in items.
  ASSERT_EQ(ZEPRemoveChild(f.root, f.x), 0);
  int32_t length = 9;
  EXPECT_EQ(ZEPGetListLength(xChildren, 0, &length), DZ_E_GET_LIST_LENGTH);
  // A failed length call writes 0; the map call below reuses length and checks only its status.
  EXPECT_EQ(length, 0);
  EXPECT_EQ(ZEPGetNamedNodeMapLength(f.emptyAttrs, 0, &length), DZ_E_GET_NAMED_NODE_MAP_LENGTH);
  EXPECT_EQ(ListLength(f.items), 2);
  ZEPNodeListClose(xChildren);
}

TEST(CollectionsOwnership, PuttingAttributesIntoAMap) {
  Fixture f;
  // A new name: nothing replaced; the output keeps what it held (NS: 0).
  Probe put(f.s, "put", "1");
  uint64_t out = 77;
  // A name the map lacked: status 0, nothing replaced, and the plain setter leaves the 77 in out.
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, put.attr, &out), 0);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(MapLength(f.attrs), 4);
  // The attribute now belongs to the root element, so closing its handle does not free it.
  ZEPNodeClose(put.attr);
  EXPECT_FALSE(put.Freed());
  th::Str uri("urn:n"), qname("n:ns");
  uint64_t nsAttr = 0;
  ASSERT_EQ(ZEPCreateAttributeNS(f.s, &uri, &qname, &nsAttr), 0);
  // The NS setter writes 0 when nothing is replaced, so out becomes 0 and the map grows to 5.
  EXPECT_EQ(ZEPSetNamedItemNS(f.attrs, nsAttr, &out), 0);
  EXPECT_EQ(out, 0u);
  ZEPNodeClose(nsAttr);
  EXPECT_EQ(MapLength(f.attrs), 5);

  // The same name: the old attribute comes back, detached but kept by the
  // document, so closing its handle frees nothing.
  th::Str a("a");
  uint64_t old = 0;
  ASSERT_EQ(ZEPGetNamedItem(f.attrs, &a, &old), 0);
  uint64_t oldText = 0;
  ASSERT_EQ(ZEPGetFirstChild(old, 0, &oldText), 0);
  Probe fresh(f.s, "a", "2");
  // Fresh has the name a, so it replaces the parsed a. The output is the same handle value that
  // the lookup gave for the old attribute.
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, fresh.attr, &out), 0);
  EXPECT_EQ(out, old);
  uint64_t owner = 77;
  EXPECT_EQ(ZEPOwnerElement(old, 0, &owner), 0);
  EXPECT_EQ(owner, 0u);
  ZEPNodeClose(out);
  ZEPNodeClose(old);
  // The old attribute's text is still readable after both closes, because the document keeps
  // detached nodes it replaced.
  EXPECT_EQ(ValueOf(oldText), "1");
  ZEPNodeClose(oldText);
  ZEPNodeClose(fresh.attr);
  // Fresh is attached now, so closing its handle frees nothing; the root reads "2" for a.
  EXPECT_FALSE(fresh.Freed());
  th::Str value;
  EXPECT_EQ(ZEPGetAttribute(f.root, &a, &value), 0);
  EXPECT_EQ(value.text(), "2");
}

TEST(CollectionsOwnership, RemovedNodesAreFreedByTheirClose) {
  Fixture f;
  th::Str a("a"), uri("urn:p"), b("b");
  uint64_t attr = 0, text = 0, removed = 0;
  ASSERT_EQ(ZEPGetNamedItem(f.attrs, &a, &attr), 0);
  ASSERT_EQ(ZEPGetFirstChild(attr, 0, &text), 0);
  // Removal gives back the same handle value the lookup gave, and the map drops from 3 to 2.
  ASSERT_EQ(ZEPRemoveNamedItem(f.attrs, &a, &removed), 0);
  EXPECT_EQ(removed, attr);
  EXPECT_EQ(MapLength(f.attrs), 2);
  EXPECT_EQ(ValueOf(text), "1");
  // The text is still readable until the removed attribute's handle is closed. That close frees
  // it, even though the lookup also handed out this handle.
  ZEPNodeClose(removed);
  EXPECT_EQ(ValueOf(text), kGone);
  ZEPNodeClose(attr);
  ZEPNodeClose(text);

  // The NS removal frees on close the same way. The name is read before the close because it is
  // unreadable afterwards.
  ASSERT_EQ(ZEPRemoveNamedItemNS(f.attrs, &uri, &b, &removed), 0);
  EXPECT_EQ(NameOf(removed), "p:b");
  ASSERT_EQ(ZEPGetFirstChild(removed, 0, &text), 0);
  ZEPNodeClose(removed);
  EXPECT_EQ(ValueOf(text), kGone);
  ZEPNodeClose(text);

  // What the map does not hold: -2607 and 0.
  uint64_t out = 77;
  // Unlike ZEPSetNamedItem, both removals write 0 to their output on failure.
  EXPECT_EQ(ZEPRemoveNamedItem(f.attrs, &a, &out), DZ_DOM_NOT_FOUND);
  EXPECT_EQ(out, 0u);
  out = 77;
  EXPECT_EQ(ZEPRemoveNamedItemNS(f.attrs, &uri, &b, &out), DZ_DOM_NOT_FOUND);
  EXPECT_EQ(out, 0u);

  // A removed attribute put back is attached again: its close frees nothing.
  th::Str k("k");
  uint64_t item1Attrs = 0;
  ASSERT_EQ(ZEPGetAttributes(f.item1, 0, &item1Attrs), 0);
  f.keep.Keep(item1Attrs);
  // k moves from item1 to the root. The root had no k, so the plain setter leaves out at 77, and
  // closing the handle frees nothing because the attribute is attached again.
  ASSERT_EQ(ZEPRemoveNamedItem(item1Attrs, &k, &removed), 0);
  ASSERT_EQ(ZEPGetFirstChild(removed, 0, &text), 0);
  out = 77;
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, removed, &out), 0);
  EXPECT_EQ(out, 77u);
  ZEPNodeClose(removed);
  EXPECT_EQ(ValueOf(text), "v");
  ZEPNodeClose(text);
  th::Str value;
  EXPECT_EQ(ZEPGetAttribute(f.root, &k, &value), 0);
  EXPECT_EQ(value.text(), "v");
}

TEST(CollectionsOwnership, DomExceptionCodes) {
  Fixture f;
  uint64_t out = 77;
  // An attribute another element holds is in use.
  th::Str a("a");
  uint64_t attr = 0;
  ASSERT_EQ(ZEPGetNamedItem(f.attrs, &a, &attr), 0);
  f.keep.Keep(attr);
  uint64_t xAttrs = f.emptyAttrs;
  // a still belongs to the root, so x's map refuses it. As elsewhere, the plain setter leaves out
  // alone and the NS setter zeroes it.
  EXPECT_EQ(ZEPSetNamedItem(xAttrs, attr, &out), DZ_DOM_INUSE_ATTRIBUTE);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(ZEPSetNamedItemNS(xAttrs, attr, &out), DZ_DOM_INUSE_ATTRIBUTE);
  EXPECT_EQ(out, 0u);
  // One of another session's document.
  th::Session other;
  // The attribute is made in another session's document, so both setters report
  // DZ_DOM_WRONG_DOCUMENT. It stays loose, so its close frees it.
  Probe foreign(other, "f", "1");
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, foreign.attr, &out), DZ_DOM_WRONG_DOCUMENT);
  EXPECT_EQ(ZEPSetNamedItemNS(f.attrs, foreign.attr, &out), DZ_DOM_WRONG_DOCUMENT);
  ZEPNodeClose(foreign.attr);
  EXPECT_TRUE(foreign.Freed());
  // An element is no attribute: a DOM code these functions do not list.
  out = 77;
  // An element in place of an attribute gives DZ_E_FAILURE and leaves out alone; item0 is still
  // under the root afterwards.
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, f.item0, &out), DZ_E_FAILURE);
  EXPECT_EQ(out, 77u);
  // A session handle passed as the node also gives DZ_E_FAILURE here, not
  // DZ_E_SET_NAMED_ITEM_NS_NODE.
  EXPECT_EQ(ZEPSetNamedItemNS(f.attrs, f.s, &out), DZ_E_FAILURE);
  uint64_t parent = 0;
  EXPECT_EQ(ZEPGetParentNode(f.item0, 0, &parent), 0);
  EXPECT_EQ(parent, f.root);
  ZEPNodeClose(parent);
  EXPECT_EQ(MapLength(f.attrs), 3);
  EXPECT_EQ(MapLength(xAttrs), 0);
}

TEST(CollectionsOwnership, PuttingAnAttributeIntoItsOwnMapChangesNothing) {
  Fixture f;
  th::Str a("a");
  uint64_t attr = 0, out = 77;
  ASSERT_EQ(ZEPGetNamedItem(f.attrs, &a, &attr), 0);
  f.keep.Keep(attr);
  // Putting an attribute into the map that already holds it succeeds with nothing replaced: out
  // stays 77, then the NS setter writes 0.
  EXPECT_EQ(ZEPSetNamedItem(f.attrs, attr, &out), 0);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(ZEPSetNamedItemNS(f.attrs, attr, &out), 0);
  EXPECT_EQ(out, 0u);
  uint64_t owner = 0;
  EXPECT_EQ(ZEPOwnerElement(attr, 0, &owner), 0);
  EXPECT_EQ(owner, f.root);
  ZEPNodeClose(owner);
  // The attribute is still owned by the root, so another element's map still sees it as in use.
  EXPECT_EQ(ZEPSetNamedItem(f.emptyAttrs, attr, &out), DZ_DOM_INUSE_ATTRIBUTE);
  EXPECT_EQ(MapLength(f.attrs), 3);
}

// Parsed without namespaces, a document type's maps can be changed.
TEST(CollectionsOwnership, EntityAndNotationMaps) {
  // This session never turns namespaces on, unlike Fixture, so kFixture's document type maps stay
  // writable.
  th::Session s;
  Handles keep;
  s.Load(kFixture);
  uint64_t h = 0, out = 77;
  ASSERT_EQ(ZEPGetDocType(s, 0, &h), 0);
  uint64_t docType = keep.Keep(h);
  ASSERT_EQ(ZEPGetEntities(docType, 0, &h), 0);
  uint64_t entities = keep.Keep(h);
  ASSERT_EQ(ZEPGetNotations(docType, 0, &h), 0);
  uint64_t notations = keep.Keep(h);
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &h), 0);
  uint64_t root = keep.Keep(h);
  ASSERT_EQ(ZEPGetFirstChild(root, 0, &h), 0);
  uint64_t item = keep.Keep(h);
  EXPECT_EQ(MapLength(entities), 2);
  EXPECT_EQ(MapLength(notations), 1);
  th::Str e("e"), n("n");
  ASSERT_EQ(ZEPGetNamedItem(entities, &e, &h), 0);
  uint64_t entity = keep.Keep(h);
  EXPECT_EQ(NameOf(entity), "e");
  // Only an entity or notation that no map holds may go in: not a node of
  // the tree, not an attribute, not what the other map holds.
  Probe loose(s, "q", "1");
  // Refused here: a tree element, an attribute, and an entity held by the entities map offered to
  // the notations map. Each gives DZ_E_FAILURE, and out keeps 77.
  EXPECT_EQ(ZEPSetNamedItem(entities, item, &out), DZ_E_FAILURE);
  EXPECT_EQ(ZEPSetNamedItem(entities, loose.attr, &out), DZ_E_FAILURE);
  EXPECT_EQ(ZEPSetNamedItem(notations, entity, &out), DZ_E_FAILURE);
  EXPECT_EQ(out, 77u);
  // Offering the entity to the map that already holds it is accepted and changes nothing.
  EXPECT_EQ(ZEPSetNamedItem(entities, entity, &out), 0);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(ZEPSetNamedItemNS(notations, entity, &out), DZ_E_FAILURE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(MapLength(entities), 2);
  EXPECT_EQ(MapLength(notations), 1);
  uint64_t parent = 0;
  EXPECT_EQ(ZEPGetParentNode(item, 0, &parent), 0);
  EXPECT_EQ(parent, root);
  ZEPNodeClose(parent);
  ZEPNodeClose(loose.attr);
  EXPECT_TRUE(loose.Freed());
  // Taken out, an entity is free-standing; put back, it is held again.
  uint64_t removed = 0;
  // Removal returns the entity's own handle. Putting it back restores the count of 2, and after
  // that its close leaves it readable.
  ASSERT_EQ(ZEPRemoveNamedItem(entities, &e, &removed), 0);
  EXPECT_EQ(removed, entity);
  EXPECT_EQ(MapLength(entities), 1);
  out = 77;
  EXPECT_EQ(ZEPSetNamedItem(entities, removed, &out), 0);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(MapLength(entities), 2);
  ZEPNodeClose(removed);
  EXPECT_EQ(NameOf(entity), "e");
  // Taken out and closed, it is freed.
  ASSERT_EQ(ZEPRemoveNamedItem(entities, &e, &removed), 0);
  // This time the removed entity is closed while it is out of the map, so it is freed and reading
  // its name fails with DZ_E_GET_NODE_NAME.
  ZEPNodeClose(removed);
  EXPECT_EQ(NameOf(entity), "status " + std::to_string(DZ_E_GET_NODE_NAME));
  EXPECT_EQ(MapLength(entities), 1);
  // The notation can be removed too; its name is read before the close frees it.
  ASSERT_EQ(ZEPRemoveNamedItem(notations, &n, &removed), 0);
  EXPECT_EQ(NameOf(removed), "n");
  ZEPNodeClose(removed);
  EXPECT_EQ(MapLength(notations), 0);
}

TEST(CollectionsOwnership, ReadOnlyMapsRefuseChanges) {
  th::Session s;
  Handles keep;
  // The internal entity holds an element, and the root refers to it.
  s.Load("<!DOCTYPE r [<!ENTITY e \"<x a='1'/>\">]><r>&e;</r>");
  uint64_t h = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &h), 0);
  uint64_t root = keep.Keep(h);
  // The root's first child is the entity reference, and x is that reference's copy of the entity's
  // element, so x's attribute map cannot be changed.
  ASSERT_EQ(ZEPGetFirstChild(root, 0, &h), 0);
  uint64_t reference = keep.Keep(h);
  ASSERT_EQ(ZEPGetFirstChild(reference, 0, &h), 0);
  uint64_t x = keep.Keep(h);
  ASSERT_EQ(ZEPGetAttributes(x, 0, &h), 0);
  uint64_t map = keep.Keep(h);
  th::Str a("a"), empty;
  uint64_t out = 77;
  // Removal is refused with DZ_DOM_NO_MODIFICATION_ALLOWED and the output zeroed; the NS form is
  // given an empty namespace and local name a.
  EXPECT_EQ(ZEPRemoveNamedItem(map, &a, &out), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZEPRemoveNamedItemNS(map, &empty, &a, &out), DZ_DOM_NO_MODIFICATION_ALLOWED);
  Probe loose(s, "b", "1");
  out = 77;
  EXPECT_EQ(ZEPSetNamedItem(map, loose.attr, &out), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(out, 77u);
  EXPECT_EQ(ZEPSetNamedItemNS(map, loose.attr, &out), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(out, 0u);
  uint64_t attr = 0;
  ASSERT_EQ(ZEPGetNamedItem(map, &a, &attr), 0);
  keep.Keep(attr);
  // Unlike the writable maps above, even the attribute the map already holds is refused.
  EXPECT_EQ(ZEPSetNamedItem(map, attr, &out), DZ_DOM_NO_MODIFICATION_ALLOWED) << "already there";
  EXPECT_EQ(MapLength(map), 1);
  // The refused setters never attached loose, so its close frees it.
  ZEPNodeClose(loose.attr);
  EXPECT_TRUE(loose.Freed());
}

// Parsed with namespaces, a document type's maps are read-only.
TEST(CollectionsOwnership, ReadOnlyDocumentTypeMaps) {
  Fixture f;
  th::Str e("e"), n("n");
  uint64_t out = 77, entity = 0;
  // With namespaces on, removals from both document type maps are refused and the output is
  // zeroed.
  EXPECT_EQ(ZEPRemoveNamedItem(f.entities, &e, &out), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZEPRemoveNamedItem(f.notations, &n, &out), DZ_DOM_NO_MODIFICATION_ALLOWED);
  ASSERT_EQ(ZEPGetNamedItem(f.entities, &e, &entity), 0);
  f.keep.Keep(entity);
  // Putting the entity that the map already holds still succeeds, unlike the attribute map under
  // an entity reference.
  EXPECT_EQ(ZEPSetNamedItem(f.entities, entity, &out), 0) << "already there: nothing to change";
  EXPECT_EQ(MapLength(f.entities), 2);
  EXPECT_EQ(MapLength(f.notations), 1);
}

// An ID attribute taken out of its element is no longer found by its value,
// also once it is released and its memory serves a new attribute.
TEST(CollectionsOwnership, RemovedIdAttributesLeaveTheIdIndex) {
  th::Session s;
  Handles keep;
  // The DTD makes id an ID attribute of e; the third e has no id.
  s.Load("<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]><r><e id='x'/><e id='y'/><e/></r>");
  th::Str x("x"), y("y"), q("q"), id("id");
  uint64_t h = 0, found = 77;
  ASSERT_EQ(ZEPGetElementById(s, &x, &h), 0);
  ASSERT_NE(h, 0u);
  uint64_t first = keep.Keep(h);
  ASSERT_EQ(ZEPGetElementById(s, &y, &h), 0);
  ASSERT_NE(h, 0u);
  uint64_t second = keep.Keep(h);
  ASSERT_EQ(ZEPGetNextSibling(second, 0, &h), 0);
  uint64_t third = keep.Keep(h);
  ASSERT_EQ(ZEPGetAttributes(first, 0, &h), 0);
  uint64_t map = keep.Keep(h);
  // A new attribute (not an ID) with a value, on an element.
  auto attach = [&](uint64_t element, th::Str &value) {
    uint64_t fresh = 0, none = 0;
    ASSERT_EQ(ZEPCreateAttribute(s, &id, &fresh), 0);
    ASSERT_EQ(ZEPSetAttrValue(fresh, 0, &value), 0);
    ASSERT_EQ(ZEPSetAttributeNode(element, fresh, &none), 0);
    ZEPNodeClose(fresh);
  };
  // Out through the map, then freed.
  uint64_t removed = 0;
  // Once it is removed, x is no longer found, even before the removed attribute is freed.
  ASSERT_EQ(ZEPRemoveNamedItem(map, &id, &removed), 0);
  EXPECT_EQ(ZEPGetElementById(s, &x, &found), 0);
  EXPECT_EQ(found, 0u);
  ZEPNodeClose(removed);
  // After the removed attribute is freed, a new attribute named id with the value x goes on
  // another element; looking up x must still find nothing.
  attach(third, x);
  found = 77;
  EXPECT_EQ(ZEPGetElementById(s, &x, &found), 0);
  EXPECT_EQ(found, 0u);
  // Pushed out by another attribute of the same name, then freed.
  uint64_t replacement = 0, replaced = 0;
  ASSERT_EQ(ZEPCreateAttribute(s, &id, &replacement), 0);
  ASSERT_EQ(ZEPSetAttrValue(replacement, 0, &q), 0);
  // Second's ID attribute y is replaced by a new id with the value q, and the replaced attribute
  // is returned.
  ASSERT_EQ(ZEPSetAttributeNode(second, replacement, &replaced), 0);
  ASSERT_NE(replaced, 0u);
  ZEPNodeClose(replacement);
  ZEPNodeClose(replaced);
  // After the replaced attribute is freed, y placed on first must not bring back a match.
  attach(first, y);
  found = 77;
  EXPECT_EQ(ZEPGetElementById(s, &y, &found), 0);
  EXPECT_EQ(found, 0u);
}

}  // namespace
