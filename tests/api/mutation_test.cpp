// Tree mutation, through the exported interface: the handles each function
// refuses (in order), the DOM exceptions it reports, and what happens to the
// ownership of nodes that are attached, replaced and removed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/edits.h"
#include "support.h"

namespace {

using th::nodes::First;
using th::nodes::NameOf;
using th::nodes::TypeOf;
using th::rejections::kUnregistered;

// Reads the node's text through ZEPGetText and returns "(null)" when the output string stays null,
// so an assertion can tell a null result from an empty one; any nonzero status fails the calling
// test.
std::string TextOf(uint64_t h) {
  th::Str text;
  EXPECT_EQ(ZEPGetText(h, &text), 0);
  return text.null() ? "(null)" : text.text();
}

// Returns the handle of the last child; the caller owns it and closes it, as the tests do after
// comparing it.
uint64_t Last(uint64_t h) {
  uint64_t child = 0;
  EXPECT_EQ(ZEPGetLastChild(h, 0, &child), 0);
  return child;
}

// Judges attachment by the status of ZEPGetParentNode, not by the value written, and closes the
// parent handle only on success so that asking leaves no extra hold behind.
bool HasParent(uint64_t h) {
  uint64_t parent = 0;
  int32_t status = ZEPGetParentNode(h, 0, &parent);
  if (status == 0) ZEPNodeClose(parent);
  return status == 0;
}

// The names of the children, in order ("" for a node without a name).
std::string ChildNames(uint64_t h) {
  // Each child handle is closed right after its name is read, so listing the children leaves the
  // count of live handles as it was.
  th::Arr children;
  EXPECT_EQ(ZEPGetChildNodes(h, 0, &children), 0);
  std::string names;
  for (uint64_t child : children.items()) {
    // The comma goes only before names after the first; for the fixture tree the loop builds "a",
    // then "a,b", then "a,b,c".
    names += (names.empty() ? "" : ",") + NameOf(child);
    ZEPNodeClose(child);
  }
  return names;
}

// The element is created free-standing in the session's document; the caller owns the handle and
// must close it or attach the node.
uint64_t NewElement(uint64_t session, const char *name) {
  th::Str tag(name);
  uint64_t element = 0;
  EXPECT_EQ(ZEPCreateElement(session, &tag, &element), 0);
  return element;
}

// A session holding <r><a><a1/></a><b>text</b><c/></r>, with handles of its
// nodes, and handles of every kind that no node position accepts.
class Mutation : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every Mutation test starts from this tree, so expected strings such as "a,b,c" below refer
    // to it.
    s_.Load("<r><a><a1/></a><b>text</b><c/></r>");
    ASSERT_EQ(ZEPGetDocumentElement(s_, 0, &root_), 0);
    a_ = First(root_);
    a1_ = First(a_);
    // b_ comes from a's next sibling and c_ from the root's last child, so each of the four nodes
    // has its own handle, which TearDown closes.
    ASSERT_EQ(ZEPGetNextSibling(a_, 0, &b_), 0);
    c_ = Last(root_);
    // The child list and attribute map are handles of other kinds, kept only so that Unusable can
    // offer them where a node is expected.
    ASSERT_EQ(ZEPGetChildNodeList(root_, 0, &list_), 0);
    ASSERT_EQ(ZEPGetAttributes(root_, 0, &map_), 0);
    // A handle held twice whose node is then freed: the copy left is a
    // tombstone.
    uint64_t text = 0;
    th::Str data("t");
    tombstone_ = NewElement(s_, "gone");
    ASSERT_EQ(ZEPCreateTextNode(s_, &data, &text), 0);
    // The text node gets a parent here, so that the parent lookup below has something to return.
    ASSERT_EQ(ZEPAppendChild(tombstone_, text), 0);
    uint64_t again = 0;
    ASSERT_EQ(ZEPGetParentNode(text, 0, &again), 0);
    // The parent lookup hands back the same value tombstone_ holds, so that handle value is now
    // held twice.
    ASSERT_EQ(again, tombstone_);
    ZEPNodeClose(tombstone_);
    ZEPNodeClose(text);
    // After both closes the element is gone while tombstone_ still carries its handle value; node
    // calls then fail, as TypeOf's error code shows.
    ASSERT_EQ(TypeOf(tombstone_), DZ_E_GET_NODE_TYPE);
  }
  void TearDown() override {
    // Tests that free a node through the API set its member to 0 first, so this loop does not
    // close a freed handle a second time.
    for (uint64_t h : {root_, a_, a1_, b_, c_, tombstone_}) ZEPNodeClose(h);
    ZEPNodeListClose(list_);
    ZEPNamedNodeMapClose(map_);
  }

  std::vector<std::pair<const char *, uint64_t>> Unusable() const {
    // Five handles, one of each kind that a node parameter must refuse; the InsertBefore test
    // below counts on exactly these five, naming its new elements n0 to n4.
    return {{"zero", 0}, {"unregistered", kUnregistered}, {"tombstone", tombstone_},
            {"node list", list_}, {"named node map", map_}};
  }

  th::Session s_;
  uint64_t root_ = 0, a_ = 0, a1_ = 0, b_ = 0, c_ = 0, list_ = 0, map_ = 0, tombstone_ = 0;
};

// One row per exported mutator: the refusal code expected at each handle position, and a call that
// takes its handles from a three-slot array plus one string.
struct Function {
  const char *name;
  std::vector<int32_t> codes;  // per handle argument; 0: never refused
  // The call reads only as many slots as the function has handle arguments; the string is ignored
  // by the tree functions.
  std::function<int32_t(const uint64_t *handles, HostString *text)> call;
};

const std::vector<Function> &Functions() {
  // Built once on first use. ZEPInsertBefore's arguments are parent, reference, new child; the
  // reference has code 0 because an unusable reference is accepted and means append.
  static const std::vector<Function> all = {
      {"ZEPSetPrefixName", {DZ_E_SET_PREFIX_NAME},
       [](const uint64_t *h, HostString *t) { return ZEPSetPrefixName(h[0], 0, t); }},
      {"ZEPSetNodeValue", {DZ_E_SET_NODE_VALUE},
       [](const uint64_t *h, HostString *t) { return ZEPSetNodeValue(h[0], 0, t); }},
      {"ZEPGetText", {DZ_E_GET_TEXT}, [](const uint64_t *h, HostString *t) { return ZEPGetText(h[0], t); }},
      {"ZEPSetText", {DZ_E_SET_TEXT}, [](const uint64_t *h, HostString *t) { return ZEPSetText(h[0], t); }},
      {"ZEPAppendChild", {DZ_E_APPEND_CHILD_PARENT, DZ_E_APPEND_CHILD_CHILD},
       [](const uint64_t *h, HostString *) { return ZEPAppendChild(h[0], h[1]); }},
      {"ZEPInsertBefore", {DZ_E_INSERT_BEFORE_PARENT, 0, DZ_E_INSERT_BEFORE_CHILD},
       [](const uint64_t *h, HostString *) { return ZEPInsertBefore(h[0], h[1], h[2]); }},
      {"ZEPReplaceChild", {DZ_E_REPLACE_CHILD_PARENT, DZ_E_REPLACE_CHILD_NEW, DZ_E_REPLACE_CHILD_OLD},
       [](const uint64_t *h, HostString *) { return ZEPReplaceChild(h[0], h[1], h[2]); }},
      {"ZEPRemoveChild", {DZ_E_REMOVE_CHILD_PARENT, DZ_E_REMOVE_CHILD_CHILD},
       [](const uint64_t *h, HostString *) { return ZEPRemoveChild(h[0], h[1]); }},
  };
  return all;
}

// Each position refuses every unusable handle with its own code, whatever
// follows it; nothing is changed, and a string output is freed and null.
TEST_F(Mutation, EachHandlePositionRefusesUnusableHandlesInOrder) {
  for (const Function &f : Functions()) {
    for (size_t pos = 0; pos < f.codes.size(); ++pos) {
      // Positions that are never refused are skipped; only ZEPInsertBefore's reference has one.
      if (f.codes[pos] == 0) continue;
      for (auto [what, bad] : Unusable()) {
        SCOPED_TRACE(std::string(f.name) + " argument " + std::to_string(pos) + " " + what);
        // Usable handles before the bad one, unusable ones after it.
        uint64_t handles[3] = {root_, c_, a_};
        // Every slot from pos onward gets the bad handle; for ZEPReplaceChild at position 1 the
        // array is {root_, bad, bad}, and expecting DZ_E_REPLACE_CHILD_NEW shows that earlier
        // positions are checked before later ones.
        for (size_t i = pos; i < 3; ++i) handles[i] = bad;
        // The string starts non-null so that ZEPGetText's refusal can be seen to free it and leave
        // it null.
        th::Str text("keep");
        EXPECT_EQ(f.call(handles, &text), f.codes[pos]);
        // Only ZEPGetText writes to the string; the setters read it, and for them only the status
        // is checked.
        if (std::string(f.name) == "ZEPGetText") {
          EXPECT_TRUE(text.null());
        }
      }
    }
  }
  // After all the refused calls the tree, its text (b's "text" is the only text) and the root's
  // name are as SetUp left them.
  EXPECT_EQ(ChildNames(root_), "a,b,c");
  EXPECT_EQ(TextOf(root_), "text");
  EXPECT_EQ(NameOf(root_), "r");
}

TEST_F(Mutation, AppendingANodeToItselfIsRefused) {
  uint64_t documentNode = 0;
  // The root's parent is the document node, a handle distinct from the session that stands for the
  // same document.
  ASSERT_EQ(ZEPGetParentNode(root_, 0, &documentNode), 0);
  EXPECT_EQ(ZEPAppendChild(root_, root_), DZ_E_APPEND_CHILD_CHILD);
  // A session is accepted as a parent handle, and appending its document to itself is refused with
  // the child-position code.
  EXPECT_EQ(ZEPAppendChild(s_, s_), DZ_E_APPEND_CHILD_CHILD);
  EXPECT_EQ(ZEPAppendChild(s_, documentNode), DZ_E_APPEND_CHILD_CHILD);
  // The DOM would accept a node inserted into itself, or put in place of its
  // own child, and make it its own parent; that is a hierarchy error here.
  EXPECT_EQ(ZEPInsertBefore(a_, 0, a_), DZ_DOM_HIERARCHY_REQUEST);
  // Whether the reference is 0 or a real child of a_, putting a_ inside itself is a hierarchy
  // error, not an argument refusal.
  EXPECT_EQ(ZEPInsertBefore(a_, a1_, a_), DZ_DOM_HIERARCHY_REQUEST);
  EXPECT_EQ(ZEPReplaceChild(a_, a_, a1_), DZ_DOM_HIERARCHY_REQUEST);
  // The refused calls left a_ and the root with their children.
  EXPECT_EQ(ChildNames(a_), "a1");
  EXPECT_EQ(ChildNames(root_), "a,b,c");
  ZEPNodeClose(documentNode);
}

// A reference child that names no live node counts as none: the new child
// goes to the end.
TEST_F(Mutation, InsertBeforeWithoutAUsableReferenceAppends) {
  // Gives each inserted element its own name, n0 to n4, so the final child list shows their order.
  int n = 0;
  for (auto [what, reference] : Unusable()) {
    SCOPED_TRACE(what);
    std::string name = "n" + std::to_string(n++);
    uint64_t fresh = NewElement(s_, name.c_str());
    // An unusable reference is not refused; the insertion succeeds and appends.
    ASSERT_EQ(ZEPInsertBefore(root_, reference, fresh), 0);
    uint64_t last = Last(root_);
    // The last child comes back as the very handle value fresh holds, so both variables are
    // closed, one hold each.
    EXPECT_EQ(last, fresh);
    ZEPNodeClose(last);
    ZEPNodeClose(fresh);
  }
  EXPECT_EQ(ChildNames(root_), "a,b,c,n0,n1,n2,n3,n4");
  // A usable reference is honoured; a session stands for its document, which
  // is no child of anything.
  uint64_t fresh = NewElement(s_, "before-b");
  // With the usable reference b_ the same call inserts before b.
  ASSERT_EQ(ZEPInsertBefore(root_, b_, fresh), 0);
  // fresh is already in the tree here; the refused move leaves it where it was, as the next child
  // list shows.
  EXPECT_EQ(ZEPInsertBefore(root_, s_, fresh), DZ_DOM_NOT_FOUND);
  EXPECT_EQ(ChildNames(root_), "a,before-b,b,c,n0,n1,n2,n3,n4");
  ZEPNodeClose(fresh);
}

TEST_F(Mutation, DomExceptionsMapToTheirCodes) {
  // A second session supplies a node from a different document for the wrong-document cases.
  th::Session other;
  other.Load("<o><p/></o>");
  uint64_t foreign = 0;
  ASSERT_EQ(ZEPGetDocumentElement(other, 0, &foreign), 0);
  uint64_t fresh = NewElement(s_, "fresh");
  uint64_t nsElement = 0;
  th::Str uri("urn:x"), qname("p:e");
  // A namespaced element with prefix "p", so a prefix change on it passes the namespace check and
  // reaches the character check.
  ASSERT_EQ(ZEPCreateElementNS(s_, &uri, &qname, &nsElement), 0);
  th::Str prefix("q"), badPrefix("1q");
  // The text child of b, used to show that a node without a namespace refuses a prefix.
  uint64_t bText = First(b_);
  struct Case {
    const char *what;
    std::function<int32_t()> call;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"append an ancestor", [&] { return ZEPAppendChild(a1_, root_); }, DZ_DOM_HIERARCHY_REQUEST},
      {"append its own parent", [&] { return ZEPAppendChild(a_, root_); }, DZ_DOM_HIERARCHY_REQUEST},
      {"a second document element", [&] { return ZEPAppendChild(s_, fresh); }, DZ_DOM_HIERARCHY_REQUEST},
      {"append from another session", [&] { return ZEPAppendChild(root_, foreign); }, DZ_DOM_WRONG_DOCUMENT},
      {"insert from another session", [&] { return ZEPInsertBefore(root_, a_, foreign); }, DZ_DOM_WRONG_DOCUMENT},
      {"replace by another session's", [&] { return ZEPReplaceChild(root_, foreign, a_); }, DZ_DOM_WRONG_DOCUMENT},
      {"append a session's document", [&] { return ZEPAppendChild(root_, s_); }, DZ_DOM_WRONG_DOCUMENT},
      {"remove a non-child", [&] { return ZEPRemoveChild(a_, c_); }, DZ_DOM_NOT_FOUND},
      {"remove a grandchild", [&] { return ZEPRemoveChild(root_, a1_); }, DZ_DOM_NOT_FOUND},
      {"insert before a non-child", [&] { return ZEPInsertBefore(a_, c_, fresh); }, DZ_DOM_NOT_FOUND},
      {"replace a non-child", [&] { return ZEPReplaceChild(a_, fresh, c_); }, DZ_DOM_NOT_FOUND},
      {"prefix without namespace", [&] { return ZEPSetPrefixName(root_, 0, &prefix); }, DZ_DOM_NAMESPACE},
      {"prefix of a text node", [&] { return ZEPSetPrefixName(bText, 0, &prefix); }, DZ_DOM_NAMESPACE},
      // An invalid character is not among the codes ZEPSetPrefixName lists.
      {"unlisted DOM code", [&] { return ZEPSetPrefixName(nsElement, 0, &badPrefix); }, DZ_E_FAILURE},
  };
  // Each case runs against the same tree; none may change it, which the checks after the loop
  // confirm.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.call(), c.code);
  }
  // The refused hierarchy, document and not-found cases moved no node.
  EXPECT_EQ(ChildNames(root_), "a,b,c");
  EXPECT_EQ(ChildNames(a_), "a1");
  // The prefix "1q" was refused, so the element still has its original qualified name.
  EXPECT_EQ(NameOf(nsElement), "p:e");
  // The child that was not removed keeps its handle.
  EXPECT_EQ(TypeOf(c_), 1);
  // 1 is the DOM type of an element: a1, named in the refused removal of a grandchild, is still
  // alive.
  EXPECT_EQ(TypeOf(a1_), 1);
  for (uint64_t h : {foreign, fresh, nsElement, bText}) ZEPNodeClose(h);
}

TEST(MutationReadOnly, EntityContentRefusesChanges) {
  th::Session s;
  // The entity reference stays a node of its own in the tree, with the entity's text beneath it.
  s.Load("<!DOCTYPE r [<!ENTITY ent 'hello'>]><r>&ent;</r>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  uint64_t reference = First(root);
  // 5 is the DOM type of an entity reference.
  ASSERT_EQ(TypeOf(reference), 5);
  // The text node inside the reference, which holds "hello".
  uint64_t text = First(reference);
  uint64_t fresh = NewElement(s, "x");
  th::Str value("changed");
  // Every change to the reference's children and to its text is refused with the no-modification
  // code.
  EXPECT_EQ(ZEPAppendChild(reference, fresh), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPInsertBefore(reference, text, fresh), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPReplaceChild(reference, fresh, text), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPRemoveChild(reference, text), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPSetNodeValue(text, 0, &value), DZ_DOM_NO_MODIFICATION_ALLOWED);
  EXPECT_EQ(ZEPSetText(reference, &value), DZ_DOM_NO_MODIFICATION_ALLOWED);
  // The root's text still reads through the reference to the entity's content.
  EXPECT_EQ(TextOf(root), "hello");
  EXPECT_EQ(TypeOf(text), 3);  // the refused removal left the handle alone
  for (uint64_t h : {root, reference, text, fresh}) ZEPNodeClose(h);
}

TEST(MutationText, TextIsReadAndWrittenThroughTheDom) {
  th::Session s;
  // The comment is not part of the text, so the root's text is "abcd".
  s.Load("<r>a<x>b<y>c</y></x>d<!--not text--></r>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  EXPECT_EQ(TextOf(root), "abcd");

  // Setting the text of an element replaces its children with one text node;
  // handles of the old children keep naming the detached nodes.
  uint64_t a = First(root), x = 0;
  // x is the second child, the element holding "b" and <y>c</y>.
  ASSERT_EQ(ZEPGetNextSibling(a, 0, &x), 0);
  th::Str replacement("new");
  ASSERT_EQ(ZEPSetText(root, &replacement), 0);
  EXPECT_EQ(TextOf(root), "new");
  EXPECT_EQ(ChildNames(root), "#text");
  // The detached x keeps its own subtree and text.
  EXPECT_EQ(TextOf(x), "bc");
  EXPECT_FALSE(HasParent(x));

  th::Str null;
  // A null string given to ZEPSetText is accepted.
  ASSERT_EQ(ZEPSetText(root, &null), 0);
  th::Str text;
  ASSERT_EQ(ZEPGetText(root, &text), 0);
  // After a null was set, the text read back is an empty string, not a null one.
  ASSERT_FALSE(text.null());
  EXPECT_EQ(QxStringLength(text.get()), 0);

  // A node value is set where the node has one and ignored elsewhere.
  th::Str value("v");
  // An element has no node value; the call succeeds and changes nothing, not even the name.
  ASSERT_EQ(ZEPSetNodeValue(root, 0, &value), 0);
  EXPECT_EQ(NameOf(root), "r");
  uint64_t first = First(x);
  // first is the text "b" inside x; setting its value turns x's text into "vc".
  ASSERT_EQ(ZEPSetNodeValue(first, 0, &value), 0);
  EXPECT_EQ(TextOf(x), "vc");
  // After the null ZEPSetText above the root still has a text child, and First fetches a handle
  // for it that must be closed.
  uint64_t old = First(root);  // the handle of the text set above, detached now
  ZEPNodeClose(old);
  for (uint64_t h : {root, a, x, first}) ZEPNodeClose(h);
}

// The value of an attribute lives in child nodes that the DOM frees when the
// value is set again: their handles stop working.
TEST(MutationText, SettingAnAttributeValueRetiresHandlesOfItsOldText) {
  th::Session s;
  th::Str name("att"), one("one"), two("two"), three("three");
  uint64_t attr = 0;
  ASSERT_EQ(ZEPCreateAttribute(s, &name, &attr), 0);
  // Setting the attribute's value gives it a text child, fetched below.
  ASSERT_EQ(ZEPSetNodeValue(attr, 0, &one), 0);
  uint64_t text = First(attr);
  ASSERT_EQ(TypeOf(text), 3);
  ASSERT_EQ(ZEPSetNodeValue(attr, 0, &two), 0);
  // The second set freed that text node, so its handle reports the type error code.
  EXPECT_EQ(TypeOf(text), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(TextOf(attr), "two");
  ZEPNodeClose(text);
  // A fresh handle for the new text child, to show that ZEPSetText retires it the same way.
  text = First(attr);
  ASSERT_EQ(ZEPSetText(attr, &three), 0);
  EXPECT_EQ(TypeOf(text), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(TextOf(attr), "three");
  ZEPNodeClose(text);
  ZEPNodeClose(attr);
}

TEST(MutationText, PrefixesChangeOnNamespacedNodes) {
  th::Session s;
  th::Str uri("urn:x"), qname("p:e"), prefix("q"), null;
  uint64_t element = 0;
  ASSERT_EQ(ZEPCreateElementNS(s, &uri, &qname, &element), 0);
  ASSERT_EQ(ZEPSetPrefixName(element, 0, &prefix), 0);
  EXPECT_EQ(NameOf(element), "q:e");
  // A null prefix removes the prefix, leaving only the local name.
  ASSERT_EQ(ZEPSetPrefixName(element, 0, &null), 0);
  EXPECT_EQ(NameOf(element), "e");
  ZEPNodeClose(element);
}

// ---- Ownership ------------------------------------------------------------------

TEST_F(Mutation, ARemovedChildFetchedOnceIsFreedWithItsSubtree) {
  uint64_t children = 0;  // a live list that belongs to the removed node
  // The list belongs to a_ and is taken before the removal, so it outlives the node it lists.
  ASSERT_EQ(ZEPGetChildNodeList(a_, 0, &children), 0);
  // a_ was fetched only once, so this removal frees a and its subtree.
  ASSERT_EQ(ZEPRemoveChild(root_, a_), 0);
  EXPECT_EQ(ChildNames(root_), "b,c");
  // The call consumed the only reference: the handle is gone, and every
  // handle into the subtree is refused everywhere without touching it.
  EXPECT_EQ(TypeOf(a_), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(TypeOf(a1_), DZ_E_GET_NODE_TYPE);
  // Starts nonzero so the check below shows that the refused call writes 0.
  uint64_t out = 7;
  th::Str text("x"), name;
  EXPECT_EQ(ZEPGetNodeName(a1_, 0, &name), DZ_E_GET_NODE_NAME);
  EXPECT_EQ(ZEPGetParentNode(a1_, 0, &out), DZ_E_GET_PARENT_NODE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZEPSetText(a1_, &text), DZ_E_SET_TEXT);
  EXPECT_EQ(ZEPAppendChild(a1_, c_), DZ_E_APPEND_CHILD_PARENT);
  EXPECT_EQ(ZEPAppendChild(root_, a1_), DZ_E_APPEND_CHILD_CHILD);
  EXPECT_EQ(ZEPRemoveChild(root_, a1_), DZ_E_REMOVE_CHILD_CHILD);
  EXPECT_EQ(ZEPInsertBefore(root_, 0, a1_), DZ_E_INSERT_BEFORE_CHILD);
  // Zeroed so that TearDown does not close it again.
  a_ = 0;  // already closed by the removal
  // The list of the freed node can still be closed.
  ZEPNodeListClose(children);
  EXPECT_EQ(ChildNames(root_), "b,c");
}

// Lists that belong to a released node stop working with it; a list of a
// node still in the tree follows the change.
TEST_F(Mutation, ListsOfAReleasedSubtreeAreRefused) {
  // "*" matches every element below a_, here only a1.
  th::Str any("*");
  uint64_t children = 0, descendants = 0, inner = 0, rootChildren = 0;
  ASSERT_EQ(ZEPGetChildNodeList(a_, 0, &children), 0);
  ASSERT_EQ(ZEPElementGetElementsByTagName(a_, &any, &descendants), 0);
  ASSERT_EQ(ZEPGetChildNodeList(a1_, 0, &inner), 0);
  ASSERT_EQ(ZEPGetChildNodeList(root_, 0, &rootChildren), 0);
  int32_t length = -1;
  ASSERT_EQ(ZEPGetListLength(children, 0, &length), 0);
  // Before the removal, a_ has the single child a1 and the root has three children.
  EXPECT_EQ(length, 1);
  ASSERT_EQ(ZEPGetListLength(rootChildren, 0, &length), 0);
  EXPECT_EQ(length, 3);

  ASSERT_EQ(ZEPRemoveChild(root_, a_), 0);
  a_ = 0;
  // Each list whose node was freed refuses its length and writes 0.
  for (uint64_t list : {children, descendants, inner}) {
    length = -1;
    EXPECT_EQ(ZEPGetListLength(list, 0, &length), DZ_E_GET_LIST_LENGTH);
    EXPECT_EQ(length, 0);
  }
  ASSERT_EQ(ZEPGetListLength(rootChildren, 0, &length), 0);
  // The root's list is live and follows the removal: 3 children became 2.
  EXPECT_EQ(length, 2);
  for (uint64_t list : {children, descendants, inner, rootChildren}) ZEPNodeListClose(list);
}

TEST_F(Mutation, ARemovedChildFetchedTwiceStaysUsableDetached) {
  uint64_t again = 0;
  ASSERT_EQ(ZEPGetPreviousSibling(b_, 0, &again), 0);
  // The sibling lookup returns a_'s handle value again, so it is held twice.
  ASSERT_EQ(again, a_);
  // The removal uses up one hold; the other keeps a usable and detached, and TearDown closes it.
  ASSERT_EQ(ZEPRemoveChild(root_, a_), 0);
  EXPECT_EQ(NameOf(a_), "a");
  EXPECT_FALSE(HasParent(a_));
  EXPECT_EQ(ChildNames(a_), "a1");
  EXPECT_EQ(TypeOf(a1_), 1);
  // It can go back into the tree.
  ASSERT_EQ(ZEPAppendChild(root_, a_), 0);
  EXPECT_EQ(ChildNames(root_), "b,c,a");
}

TEST_F(Mutation, RemovingTheDocumentElementThroughTheSession) {
  // The root was fetched once, so removing it through the session frees it with its subtree, b
  // included.
  ASSERT_EQ(ZEPRemoveChild(s_, root_), 0);
  EXPECT_EQ(TypeOf(root_), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(TypeOf(b_), DZ_E_GET_NODE_TYPE);
  // Starts at 9 so the check shows that an empty document writes 0.
  uint64_t element = 9;
  ASSERT_EQ(ZEPGetDocumentElement(s_, 0, &element), 0);
  EXPECT_EQ(element, 0u);
  root_ = 0;
  // The empty document takes a new element.
  uint64_t fresh = NewElement(s_, "fresh");
  ASSERT_EQ(ZEPAppendChild(s_, fresh), 0);
  ASSERT_EQ(ZEPGetDocumentElement(s_, 0, &element), 0);
  // The new document element comes back as the same handle value fresh holds.
  EXPECT_EQ(element, fresh);
  ZEPNodeClose(element);
  ZEPNodeClose(fresh);
  EXPECT_EQ(ChildNames(s_), "fresh");
}

TEST(MutationRemove, TheDocumentTypeGoesWithItsEntities) {
  th::Session s;
  s.Load("<!DOCTYPE r [<!ENTITY e 'x'><!NOTATION n SYSTEM 'n'>]><r/>");
  uint64_t type = 0, entities = 0;
  // The doctype's entity map is taken before the doctype is removed.
  ASSERT_EQ(ZEPGetDocType(s, 0, &type), 0);
  ASSERT_EQ(ZEPGetEntities(type, 0, &entities), 0);
  // Removing the doctype frees it, and the entity map fetched from it fails from then on.
  ASSERT_EQ(ZEPRemoveChild(s, type), 0);
  EXPECT_EQ(TypeOf(type), DZ_E_GET_NODE_TYPE);
  int32_t length = -1;
  EXPECT_EQ(ZEPGetNamedNodeMapLength(entities, 0, &length), DZ_E_GET_NAMED_NODE_MAP_LENGTH);
  EXPECT_EQ(ChildNames(s), "r");
  ZEPNamedNodeMapClose(entities);
}

// A replaced node is held for its session: closing its handle frees it. The
// node that took its place is in the tree and is not freed by a close.
TEST_F(Mutation, AReplacedChildIsFreedByItsCloseAndItsReplacementIsNot) {
  uint64_t fresh = NewElement(s_, "fresh");
  th::Str data("inner");
  uint64_t inner = 0;
  ASSERT_EQ(ZEPCreateTextNode(s_, &data, &inner), 0);
  // fresh carries a text child, to show the child survives the close of a node in the tree.
  ASSERT_EQ(ZEPAppendChild(fresh, inner), 0);
  // The text child of b, to show that freeing b frees it too.
  uint64_t bText = First(b_);
  // fresh takes b's place, and b is detached.
  ASSERT_EQ(ZEPReplaceChild(root_, fresh, b_), 0);
  EXPECT_EQ(ChildNames(root_), "a,fresh,c");
  // Until its close, the old child is usable.
  EXPECT_EQ(TextOf(b_), "text");
  EXPECT_FALSE(HasParent(b_));
  // fresh is in the tree, so closing its handle does not free it or its text.
  ZEPNodeClose(fresh);
  EXPECT_EQ(TypeOf(inner), 3);
  // Closing the detached b frees it and its text child, as the next check shows.
  ZEPNodeClose(b_);
  b_ = 0;
  EXPECT_EQ(TypeOf(bText), DZ_E_GET_NODE_TYPE);
  // a1 and c hold no text, so the root's text is now only fresh's "inner".
  EXPECT_EQ(TextOf(root_), "inner");
  ZEPNodeClose(bText);
  ZEPNodeClose(inner);
}

TEST_F(Mutation, AnInsertedNodeIsNoLongerFreeStanding) {
  uint64_t fresh = NewElement(s_, "fresh");
  uint64_t child = NewElement(s_, "child");
  ASSERT_EQ(ZEPAppendChild(fresh, child), 0);
  // Inserting fresh into the tree means the close below does not free it or its child.
  ASSERT_EQ(ZEPInsertBefore(root_, a_, fresh), 0);
  ZEPNodeClose(fresh);
  EXPECT_EQ(TypeOf(child), 1);
  EXPECT_EQ(ChildNames(root_), "fresh,a,b,c");
  ZEPNodeClose(child);
}

TEST_F(Mutation, AFragmentHandsItsChildrenToTheTree) {
  uint64_t fragment = 0;
  ASSERT_EQ(ZEPCreateDocumentFragment(s_, &fragment), 0);
  uint64_t x = NewElement(s_, "x"), y = NewElement(s_, "y");
  ASSERT_EQ(ZEPAppendChild(fragment, x), 0);
  ASSERT_EQ(ZEPAppendChild(fragment, y), 0);
  // Inserting a fragment moves its children, in order, in place of it.
  ASSERT_EQ(ZEPInsertBefore(root_, c_, fragment), 0);
  EXPECT_EQ(ChildNames(root_), "a,b,x,y,c");
  EXPECT_EQ(ChildNames(fragment), "");
  // The fragment is empty after the insertion; closing it leaves x and y alive.
  ZEPNodeClose(fragment);
  EXPECT_EQ(TypeOf(x), 1);
  EXPECT_EQ(TypeOf(y), 1);
  ZEPNodeClose(x);
  ZEPNodeClose(y);
}

TEST_F(Mutation, MovingANodeWithinTheTreeKeepsItsHandle) {
  uint64_t aAgain = 0;
  // aAgain holds a_'s handle value a second time.
  ASSERT_EQ(ZEPGetPreviousSibling(b_, 0, &aAgain), 0);
  // Moving a1 to c takes it out of a; the handle stays valid.
  ASSERT_EQ(ZEPAppendChild(c_, a1_), 0);
  EXPECT_EQ(ChildNames(a_), "");
  EXPECT_EQ(ChildNames(c_), "a1");
  // c moves from the end into a's place, which gives "c,b".
  ASSERT_EQ(ZEPReplaceChild(root_, c_, a_), 0);
  EXPECT_EQ(ChildNames(root_), "c,b");
  EXPECT_EQ(TypeOf(a1_), 1);
  // The replaced a is free-standing now: closing one of its handles frees it.
  ZEPNodeClose(a_);
  a_ = 0;
  // Even with two holds, closing one handle of the replaced a freed it, so the other now fails.
  EXPECT_EQ(TypeOf(aAgain), DZ_E_GET_NODE_TYPE);
  EXPECT_EQ(TypeOf(a1_), 1);
  ZEPNodeClose(aAgain);
}

}  // namespace

// Edits that must leave the tree sound: each row loads a document (names
// read with their namespaces), makes one
// call, and compares its status and the whole document afterwards; a refused
// call leaves the document as it was. `check` looks further where the markup
// alone cannot tell.
TEST(MutationSoundness, EachEditLeavesASoundTree) {
  using edits::At;
  using edits::Attr;
  // One edit: the document to load, the call, its expected status, the markup expected after it,
  // and an optional further check.
  struct Row {
    const char *what, *xml;
    std::function<int32_t(th::Handles &, uint64_t session)> call;
    int32_t status;
    const char *after;  // null: unchanged
    std::function<void(th::Handles &, uint64_t session)> check;
  };
  // The string is held in a shared pointer inside the call, and its address is passed as &*.
  const auto text = [](const char *t) { return std::make_shared<th::Str>(t); };
  // Builds a fragment of free-standing nodes; the name "#comment" makes a comment whose data is
  // "#comment", any other name an element. Keep hands back each handle it is given, so it can be
  // used inline.
  const auto fragment = [](th::Handles &k, uint64_t s, std::initializer_list<const char *> names) {
    uint64_t f = 0;
    EXPECT_EQ(ZEPCreateDocumentFragment(s, &f), 0);
    for (const char *name : names) {
      uint64_t node = 0;
      th::Str t(name);
      if (std::string(name) == "#comment") {
        EXPECT_EQ(ZEPCreateComment(s, &t, &node), 0);
      } else {
        EXPECT_EQ(ZEPCreateElement(s, &t, &node), 0);
      }
      EXPECT_EQ(ZEPAppendChild(f, node), 0);
      k.Keep(node);
    }
    return k.Keep(f);
  };
  const std::vector<Row> rows = {
      {"a child replaced by itself stays", "<r><a/><b/></r>",
       [](th::Handles &k, uint64_t s) {
         // At follows child indexes from a handle: {0} from the session is r, {0} from r is a, and
         // {0, 0} from the session is a.
         uint64_t r = At(k, s, {0}), a = At(k, r, {0});
         return ZEPReplaceChild(r, a, a);
       },
       0, nullptr, nullptr},
      {"the document element replaced by itself stays", "<r><a/></r>",
       [](th::Handles &k, uint64_t s) {
         uint64_t r = At(k, s, {0});
         // Replacing the document element with itself keeps both the markup and the element.
         return ZEPReplaceChild(s, r, r);
       },
       0, nullptr,
       [](th::Handles &k, uint64_t s) {
         uint64_t root = 0;
         EXPECT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
         // After that, the document element is still the handle At returned.
         EXPECT_EQ(k.Keep(root), At(k, s, {0}));
       }},
      {"a fragment whose element the document cannot take moves nothing", "<r/>",
       [&](th::Handles &k, uint64_t s) { return ZEPAppendChild(s, fragment(k, s, {"#comment", "e"})); },
       DZ_DOM_HIERARCHY_REQUEST, nullptr, nullptr},
      {"a fragment of two elements for a document", "<!--c--><r/>",
       [&](th::Handles &k, uint64_t s) {
         uint64_t r = At(k, s, {1});
         // Two elements in one fragment are refused even though the one being replaced is the
         // document element.
         return ZEPReplaceChild(s, fragment(k, s, {"e", "#comment", "f"}), r);
       },
       DZ_DOM_HIERARCHY_REQUEST, nullptr, nullptr},
      {"a fragment with one element replaces the document element", "<!--c--><r/>",
       [&](th::Handles &k, uint64_t s) {
         uint64_t r = At(k, s, {1});
         // With exactly one element the fragment replaces r, and its comment is moved along before
         // e.
         return ZEPReplaceChild(s, fragment(k, s, {"#comment", "e"}), r);
       },
       0, "<!--c--><!--#comment--><e/>", nullptr},
      {"whitespace text is no child of a document", "<r/>",
       [&](th::Handles &k, uint64_t s) {
         uint64_t space = 0;
         th::Str blank("  ");
         EXPECT_EQ(ZEPCreateTextNode(s, &blank, &space), 0);
         // Text, even whitespace only, cannot be a child of a document.
         return ZEPAppendChild(s, k.Keep(space));
       },
       DZ_DOM_HIERARCHY_REQUEST, nullptr, nullptr},
      {"the document element moves before a comment", "<!--c--><r/>",
       [](th::Handles &k, uint64_t s) { return ZEPInsertBefore(s, At(k, s, {0}), At(k, s, {1})); }, 0,
       "<r/><!--c-->", nullptr},
      {"the document element takes a comment's place", "<!--c--><r/>",
       [](th::Handles &k, uint64_t s) { return ZEPReplaceChild(s, At(k, s, {1}), At(k, s, {0})); }, 0, "<r/>",
       nullptr},
      {"empty text leaves an element without children", "<r><a>x<b/></a></r>",
       [&](th::Handles &k, uint64_t s) {
         auto empty = text("");
         // Empty text, unlike the null string above, leaves the element without any child node.
         return ZEPSetText(At(k, s, {0, 0}), &*empty);
       },
       0, "<r><a/></r>",
       [](th::Handles &k, uint64_t s) {
         uint8_t has = 1;
         // Starts at 1, so reading 0 shows the call wrote that a has no children.
         EXPECT_EQ(ZEPHasChildNodes(At(k, s, {0, 0}), &has), 0);
         EXPECT_EQ(has, 0);
       }},
      {"a session's text is its document's", "<!--c--><r>a<b>b</b><![CDATA[c]]></r>",
       [](th::Handles &, uint64_t s) {
         th::Str all;
         // The comment is left out and the CDATA section counts as text, which gives "abc".
         const int32_t status = ZEPGetText(s, &all);
         EXPECT_EQ(all.text(), "abc");
         return status;
       },
       0, nullptr, nullptr},
      {"xml:lang keeps its prefix", "<r xml:lang='en'/>",
       [&](th::Handles &k, uint64_t s) {
         auto other = text("x");
         // The xml prefix of xml:lang cannot be changed.
         return ZEPSetPrefixName(Attr(k, At(k, s, {0}), "xml:lang"), 0, &*other);
       },
       DZ_DOM_NAMESPACE, nullptr, nullptr},
      {"a prefix may not give an attribute another's name",
       "<e xmlns:p='urn:p' xmlns:q='urn:q' p:a='1' q:a='2'/>",
       [&](th::Handles &k, uint64_t s) {
         auto p = text("p");
         // Changing q:a to the prefix p would give it the name p:a, which another attribute of the
         // element already has.
         return ZEPSetPrefixName(Attr(k, At(k, s, {0}), "q:a"), 0, &*p);
       },
       DZ_DOM_NAMESPACE, nullptr, nullptr},
      {"a renamed attribute leaves its element's map in order",
       "<e xmlns:p='urn:p' xmlns:zz='urn:p' a='1' p:m='2' z='3'/>",
       [&](th::Handles &k, uint64_t s) {
         auto zz = text("zz");
         // p and zz are bound to the same URI, so the rename to zz:m is allowed; the markup lists
         // the attributes sorted by name.
         return ZEPSetPrefixName(Attr(k, At(k, s, {0}), "p:m"), 0, &*zz);
       },
       0, "<e a=\"1\" xmlns:p=\"urn:p\" xmlns:zz=\"urn:p\" z=\"3\" zz:m=\"2\"/>",
       [](th::Handles &k, uint64_t s) {
         // After the rename, lookups by the old neighbour z and the new name zz:m still work, and
         // setting z and removing zz:m succeed.
         uint64_t e = At(k, s, {0});
         uint8_t has = 0;
         th::Str z("z"), zm("zz:m"), fresh("new"), value;
         EXPECT_EQ(ZEPHasAttribute(e, &z, &has), 0);
         EXPECT_EQ(has, 1);
         EXPECT_NE(Attr(k, e, "zz:m"), 0u);
         EXPECT_EQ(ZEPSetAttribute(e, &z, &fresh), 0);
         EXPECT_EQ(ZEPGetAttribute(e, &z, &value), 0);
         EXPECT_EQ(value.text(), "new");
         EXPECT_EQ(edits::Markup(s), "<e a=\"1\" xmlns:p=\"urn:p\" xmlns:zz=\"urn:p\" z=\"new\" zz:m=\"2\"/>");
         EXPECT_EQ(ZEPRemoveAttributeNode(e, Attr(k, e, "zz:m")), 0);
       }},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.what);
    th::Session s;
    th::Handles keep;
    // Loads with names read with their namespaces, so prefixes and namespace URIs are set for the
    // prefix rows.
    edits::LoadWithNamespaces(s, row.xml);
    // Markup before the call, compared with the markup after it when the row expects no change.
    const std::string before = edits::Markup(s);
    EXPECT_EQ(row.call(keep, s), row.status);
    // A null after means the markup must equal what it was before the call.
    EXPECT_EQ(edits::Markup(s), row.after != nullptr ? std::string(row.after) : before);
    // check runs after the markup comparison, with the same kept handles as the call.
    if (row.check) row.check(keep, s);
  }
}
