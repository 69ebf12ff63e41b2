// Handle numbering, reference counts, rebinding and tombstones of the registry.
#include <gtest/gtest.h>

#include <memory>

#include <xercesc/dom/DOM.hpp>

#include "registry/handleregistry.h"

using namespace dz;

namespace {

// Distinct addresses to register; the registry never dereferences a Node
// entry's object except when a subtree or document is buried.
struct Objects {
  // Sixteen zeroed bytes whose addresses, bytes + 0 to bytes + 15, serve as distinct keys. The
  // tests use slots 0 to 6, and only the addresses matter.
  char bytes[16] = {};
  const void *operator[](int i) const { return bytes + i; }
};

class RegistryTest : public ::testing::Test {
 protected:
  // A registry of its own, so numbering starts fresh in each test.
  HandleRegistry map;
  Objects obj;
  // Create runs before each test and Destroy after it, so every test starts from an empty registry
  // whose first handle is 1.
  void SetUp() override { map.Create(); }
  void TearDown() override { map.Destroy(); }
  // Registers the address of slot i as an Implementation entry with no owning document.
  // Registering the same slot again returns the same handle.
  uint64_t Reg(int i) { return map.Register(obj[i], Kind::Implementation, nullptr); }
};

// Three registrations of obj[0] give handle 1 a count of three, so only the third Release reports
// true: that is the one that retires the entry. After it the handle resolves to nothing and a
// further Release is refused.
TEST_F(RegistryTest, NumbersStartAtOneAndRepeatRegistrationsShareAHandle) {
  EXPECT_EQ(Reg(0), 1u);
  EXPECT_EQ(Reg(1), 2u);
  EXPECT_EQ(Reg(0), 1u);
  EXPECT_EQ(Reg(0), 1u);
  EXPECT_FALSE(map.Release(1));
  EXPECT_FALSE(map.Release(1));
  EXPECT_TRUE(map.Release(1));
  EXPECT_EQ(map.Lookup(1).object, nullptr);
  EXPECT_FALSE(map.Release(1));
}

// Handles 2, 3 and 1 are retired in that order, so free numbers come back newest first: 1, then 3,
// then 2. Only after that does numbering continue with a fresh 4.
TEST_F(RegistryTest, RetiredNumbersAreReusedLastRetiredFirst) {
  ASSERT_EQ(Reg(0), 1u);
  ASSERT_EQ(Reg(1), 2u);
  ASSERT_EQ(Reg(2), 3u);
  EXPECT_TRUE(map.Release(2));
  EXPECT_TRUE(map.Release(3));
  EXPECT_TRUE(map.Release(1));
  EXPECT_EQ(Reg(3), 1u);
  EXPECT_EQ(Reg(4), 3u);
  EXPECT_EQ(Reg(5), 2u);
  EXPECT_EQ(Reg(6), 4u);
  EXPECT_EQ(map.Lookup(3).object, obj[4]);
}

// A null object is refused with handle 0 and uses up no number. Releasing 0, or a handle never
// issued, also changes nothing, so the first real registration still gets 1.
TEST_F(RegistryTest, NullAndZeroChangeNothing) {
  EXPECT_EQ(map.Register(nullptr, Kind::Node, nullptr), 0u);
  EXPECT_EQ(map.Lookup(0).object, nullptr);
  EXPECT_FALSE(map.Release(0));
  EXPECT_FALSE(map.Release(77));
  EXPECT_EQ(Reg(0), 1u);
}

// h carries a count of two here. After the rebind the reverse lookup finds obj[1] and no longer
// obj[0], and two releases are still needed to retire the entry.
TEST_F(RegistryTest, RebindKeepsNumberAndCount) {
  uint64_t h = Reg(0);
  Reg(0);
  map.Rebind(h, obj[1], Kind::Implementation, nullptr);
  EXPECT_EQ(map.Lookup(h).object, obj[1]);
  EXPECT_EQ(map.FindHandle(obj[1], Kind::Implementation), h);
  EXPECT_EQ(map.FindHandle(obj[0], Kind::Implementation), 0u);
  EXPECT_FALSE(map.Release(h));
  EXPECT_TRUE(map.Release(h));
}

TEST_F(RegistryTest, KindIsPartOfTheEntry) {
  uint64_t h = map.Register(obj[0], Kind::NodeList, nullptr);
  EXPECT_EQ(map.Lookup(h).kind, Kind::NodeList);
  // The reverse lookup matches on object and kind together, so the same address under another kind
  // is not found.
  EXPECT_EQ(map.FindHandle(obj[0], Kind::NamedNodeMap), 0u);
}

TEST_F(RegistryTest, TombstoneResolvesToNothingKeepsItsNumberAndRetiresOnLastClose) {
  uint64_t h = Reg(0);
  Reg(0);
  uint64_t other = Reg(1);
  // The tombstone keeps handle 1 reserved, with its count of two, while it resolves to nothing.
  // The next fresh number is therefore 3, and only after the second release does 1 return to the
  // pool for obj[3].
  map.TombstoneHandle(h);
  EXPECT_EQ(map.Lookup(h).object, nullptr);
  EXPECT_EQ(map.FindHandle(obj[0], Kind::Implementation), 0u);
  // The number is not reissued while the host still holds references.
  EXPECT_EQ(Reg(2), 3u);
  EXPECT_EQ(map.Lookup(other).object, obj[1]);
  EXPECT_FALSE(map.Release(h));
  EXPECT_TRUE(map.Release(h));
  EXPECT_EQ(Reg(3), h);
}

// Burying a document or a subtree reaches every entry inside it, lists and
// maps included, and nothing outside it.
class RegistryDomTest : public RegistryTest {
 protected:
  xercesc::DOMDocument *doc = nullptr;
  // The registry is created first, then a fresh document whose root element comes from the core
  // implementation.
  void SetUp() override {
    RegistryTest::SetUp();
    auto *impl = xercesc::DOMImplementationRegistry::getDOMImplementation(u"Core");
    doc = impl->createDocument(nullptr, u"root", nullptr);
  }
  void TearDown() override {
    // The document is released before the registry is destroyed, the reverse of the order in
    // SetUp.
    doc->release();
    RegistryTest::TearDown();
  }
  // Registers a DOM node as a Node entry, together with the document DocumentOf gives for it.
  uint64_t Node(const xercesc::DOMNode *n) { return map.Register(n, Kind::Node, DocumentOf(n)); }
};

TEST_F(RegistryDomTest, SubtreeAndDocumentBurial) {
  auto *root = doc->getDocumentElement();
  auto *a = doc->createElement(u"a");
  auto *b = doc->createElement(u"b");
  root->appendChild(a);
  a->appendChild(b);
  b->setAttribute(u"x", u"1");
  auto *attr = b->getAttributeNode(u"x");
  auto *sibling = doc->createElement(u"c");
  root->appendChild(sibling);

  uint64_t hA = Node(a), hB = Node(b), hAttr = Node(attr), hSibling = Node(sibling), hRoot = Node(root);
  // The child list and attribute map of b are registered with b after the document, so burying the
  // subtree holding b is expected to reach them too.
  uint64_t hList = map.Register(b->getChildNodes(), Kind::NodeList, doc, b);
  uint64_t hMap = map.Register(b->getAttributes(), Kind::NamedNodeMap, doc, b);

  map.TombstoneSubtree(a);
  for (uint64_t h : {hA, hB, hAttr, hList, hMap}) EXPECT_EQ(map.Lookup(h).object, nullptr) << h;
  EXPECT_EQ(map.Lookup(hSibling).object, sibling);
  // Five entries fall: a, b, b's attribute, and b's list and map. The sibling and the root stay
  // live.
  EXPECT_EQ(map.TombstoneCount(), 5u);

  map.TombstoneDocument(doc);
  EXPECT_EQ(map.Lookup(hSibling).object, nullptr);
  EXPECT_EQ(map.Lookup(hRoot).object, nullptr);
  EXPECT_EQ(map.LiveCount(), 0u);
  // Each handle was registered once, so one release retires it even as a tombstone, and the
  // registry ends empty.
  for (uint64_t h : {hA, hB, hAttr, hList, hMap, hSibling, hRoot}) EXPECT_TRUE(map.Release(h));
  EXPECT_EQ(map.RegisteredCount(), 0u);
}

}  // namespace
