// The DOM implementation and documents made the DOM way, through the
// exported interface.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

using th::nodes::Live;

// Returns the node name, or the empty text if the call fails; the failure is still recorded.
std::string Name(uint64_t h) {
  th::Str s;
  EXPECT_EQ(ZEPGetNodeName(h, 0, &s), 0);
  return s.text();
}

// Each test gets its own session and that session's implementation handle; TearDown closes the
// handle once.
class Create : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZEPGetImplementation(session_, 0, &implementation_), 0); }
  void TearDown() override { ZEPImplementationClose(implementation_); }

  // The public and system ids are fixed, and the serialised DOCTYPE in
  // DocumentWithANamespaceAndAType expects exactly these.
  uint64_t Type(const std::string &name) {
    th::Str q(name), p("-//Example//EN"), s("example.dtd");
    uint64_t type = 0;
    EXPECT_EQ(ZEPCreateDocumentType(implementation_, &q, &p, &s, &type), 0);
    return type;
  }
  // Returns the raw status so tests can check refused creations as well as successful ones.
  int32_t Document(const std::string &uri, const std::string &name, uint64_t type, uint64_t *out) {
    th::Str u(uri), q(name);
    return ZEPCreateDocument(implementation_, &u, &q, type, out);
  }

  th::Session session_;
  uint64_t implementation_ = 0;
};

TEST_F(Create, OneImplementationForEverySession) {
  uint64_t again = 0, other = 0;
  th::Session second;
  ASSERT_EQ(ZEPGetImplementation(session_, 0, &again), 0);
  ASSERT_EQ(ZEPGetImplementation(second, 0, &other), 0);
  EXPECT_NE(implementation_, 0u);
  EXPECT_EQ(again, implementation_);
  // Both sessions give back the handle value the fixture already holds.
  EXPECT_EQ(other, implementation_);
  // Three references: two closes leave it usable.
  ZEPImplementationClose(again);
  ZEPImplementationClose(other);
  uint8_t result = 0;
  th::Str core("Core"), version("2.0");
  // The feature query still works after two of the three closes; TearDown makes the last one.
  EXPECT_EQ(ZEPHasFeature(implementation_, &result, &core, &version), 0);
  EXPECT_EQ(result, 1);
}

TEST_F(Create, ImplementationOfANonSessionIsRejected) {
  uint64_t out = 9;
  // An implementation handle used as a session is refused, and the output is zeroed from 9.
  EXPECT_EQ(ZEPGetImplementation(implementation_, 0, &out), DZ_E_GET_IMPLEMENTATION);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(ZEPGetImplementation(0, 0, &out), DZ_E_GET_IMPLEMENTATION);
  EXPECT_EQ(ZEPGetImplementation(session_, 0, nullptr), DZ_E_FAILURE);
}

TEST_F(Create, Features) {
  struct Case {
    const char *feature, *version;
    uint8_t expected;
  };
  // An empty version matches Core; an unknown feature or version gives 0.
  for (const Case &c : {Case{"Core", "2.0", 1}, Case{"XML", "1.0", 1}, Case{"Core", "", 1},
                        Case{"NoSuchFeature", "2.0", 0}, Case{"Core", "9.9", 0}}) {
    th::Str f(c.feature), v(c.version);
    uint8_t result = 7;
    EXPECT_EQ(ZEPHasFeature(implementation_, &result, &f, &v), 0) << c.feature;
    EXPECT_EQ(result, c.expected) << c.feature << " " << c.version;
  }
  th::Str f("Core"), v("2.0");
  uint8_t result = 7;
  // A session in place of an implementation is refused, and result goes from 7 to 0.
  EXPECT_EQ(ZEPHasFeature(session_, &result, &f, &v), DZ_E_HAS_FEATURE);
  EXPECT_EQ(result, 0);
}

TEST_F(Create, DocumentTypes) {
  uint64_t type = Type("catalog");
  ASSERT_NE(type, 0u);
  int32_t nodeType = 0;
  EXPECT_EQ(ZEPGetNodeType(type, 0, &nodeType), 0);
  // 10 is the DOM node type for a document type.
  EXPECT_EQ(nodeType, 10);
  EXPECT_EQ(Name(type), "catalog");
  th::Str q("bad name"), empty;
  uint64_t out = 5;
  // A space makes the name invalid; out is zeroed from 5.
  EXPECT_EQ(ZEPCreateDocumentType(implementation_, &q, &empty, &empty, &out), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(out, 0u);
  th::Str good("good");
  EXPECT_EQ(ZEPCreateDocumentType(session_, &good, &empty, &empty, &out), DZ_E_CREATE_DOCUMENT_TYPE);
  EXPECT_EQ(out, 0u);
  ZEPNodeClose(type);
}

// A type never used belongs to nothing: its last close releases it.
TEST_F(Create, UnusedDocumentTypeGoesWithItsLastHandle) {
  uint64_t type = Type("catalog");
  uint64_t list = 0;
  // The list is taken before the close so there is a handle to check once the type is gone.
  ASSERT_EQ(ZEPGetChildNodeList(type, 0, &list), 0);
  ZEPNodeClose(type);
  EXPECT_FALSE(Live(type));
  int32_t length = 0;
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), DZ_E_GET_LIST_LENGTH);
  ZEPNodeListClose(list);
}

TEST_F(Create, DocumentWithOnlyItsElement) {
  uint64_t created = 0;
  // An empty namespace and no document type (0).
  ASSERT_EQ(Document("", "root", 0, &created), 0);
  ASSERT_NE(created, 0u);
  th::Str xml;
  ASSERT_EQ(ZEPGetXML(created, &xml), 0);
  EXPECT_NE(xml.text().find("<root/>"), std::string::npos) << xml.text();
  uint64_t element = 0;
  ASSERT_EQ(ZEPGetDocumentElement(created, 0, &element), 0);
  EXPECT_EQ(Name(element), "root");
  uint64_t first = 0;
  // The document's first child is its element, so no other node comes before it.
  EXPECT_EQ(ZEPGetFirstChild(created, 0, &first), 0);
  EXPECT_EQ(first, element);
  // The new session is a session like any other.
  th::Str text("<other/>"), errors, exception;
  // Loading replaces the tree, so the created document's element handle stops being live; it must
  // still be closed.
  EXPECT_EQ(ZEPLoadString(created, &text, &errors, &exception), 0);
  EXPECT_FALSE(Live(element));
  ZEPNodeClose(element);
  ZEPNodeClose(first);
  ZEPDocumentClose(created);
}

TEST_F(Create, DocumentWithANamespaceAndAType) {
  uint64_t type = Type("p:root");
  uint64_t children = 0;
  ASSERT_EQ(ZEPGetChildNodeList(type, 0, &children), 0);
  uint64_t created = 0;
  // The type is passed here, so the document takes it over.
  ASSERT_EQ(Document("urn:example:p", "p:root", type, &created), 0);
  uint64_t docType = 0;
  ASSERT_EQ(ZEPGetDocType(created, 0, &docType), 0);
  EXPECT_EQ(docType, type);
  uint64_t element = 0;
  ASSERT_EQ(ZEPGetDocumentElement(created, 0, &element), 0);
  th::Str uri;
  EXPECT_EQ(ZEPGetNamespaceName(element, 0, &uri), 0);
  EXPECT_EQ(uri.text(), "urn:example:p");
  th::Str xml;
  ASSERT_EQ(ZEPGetXML(created, &xml), 0);
  EXPECT_NE(xml.text().find("<!DOCTYPE p:root PUBLIC \"-//Example//EN\" \"example.dtd\">"), std::string::npos)
      << xml.text();
  // The type now belongs to the document and goes with it, with its list.
  ZEPDocumentClose(created);
  EXPECT_FALSE(Live(type));
  EXPECT_FALSE(Live(element));
  int32_t length = 0;
  EXPECT_EQ(ZEPGetListLength(children, 0, &length), DZ_E_GET_LIST_LENGTH);
  ZEPNodeListClose(children);
  // Each of these handles still needs its close after the document has gone.
  for (uint64_t h : {type, docType, element}) ZEPNodeClose(h);
}

TEST_F(Create, DocumentTypeServesOneDocumentOnly) {
  uint64_t type = Type("root");
  uint64_t first = 0, second = 7;
  ASSERT_EQ(Document("", "root", type, &first), 0);
  // A type already used by one document is refused for a second, the output zeroed from 7, and the
  // type stays live.
  EXPECT_EQ(Document("", "root", type, &second), DZ_DOM_WRONG_DOCUMENT);
  EXPECT_EQ(second, 0u);
  EXPECT_TRUE(Live(type));
  ZEPDocumentClose(first);
  ZEPNodeClose(type);
}

// A name the DOM refuses leaves the type unused, ready for another try.
TEST_F(Create, RefusedNamesLeaveTheTypeUnused) {
  uint64_t type = Type("root");
  struct Case {
    const char *uri, *name;
    int32_t status;
  };
  // A prefix with no namespace, a name with a space, and the xml prefix bound to another
  // namespace.
  for (const Case &c : {Case{"", "p:root", DZ_DOM_NAMESPACE}, Case{"", "bad name", DZ_DOM_INVALID_CHARACTER},
                        Case{"urn:x", "xml:root", DZ_DOM_NAMESPACE}}) {
    uint64_t out = 3;
    EXPECT_EQ(Document(c.uri, c.name, type, &out), c.status) << c.name;
    EXPECT_EQ(out, 0u);
    // The same status comes back without a type, so the name is refused whether or not a type is
    // given.
    EXPECT_EQ(Document(c.uri, c.name, 0, &out), c.status) << c.name;
  }
  uint64_t created = 0;
  // The type survives the refusals and is taken by the first document that is made.
  ASSERT_EQ(Document("", "root", type, &created), 0);
  uint64_t docType = 0;
  ASSERT_EQ(ZEPGetDocType(created, 0, &docType), 0);
  EXPECT_EQ(docType, type);
  ZEPNodeClose(docType);
  ZEPDocumentClose(created);
  ZEPNodeClose(type);
}

TEST_F(Create, UnusableHandles) {
  uint64_t created = 0, out = 4;
  ASSERT_EQ(Document("", "root", 0, &created), 0);
  uint64_t element = 0;
  ASSERT_EQ(ZEPGetDocumentElement(created, 0, &element), 0);
  // An element, then an unregistered value, given as the document type: both get
  // DZ_E_CREATE_DOCUMENT_DOCTYPE and a zeroed output.
  EXPECT_EQ(Document("", "root", element, &out), DZ_E_CREATE_DOCUMENT_DOCTYPE);
  EXPECT_EQ(out, 0u);
  EXPECT_EQ(Document("", "root", 987654, &out), DZ_E_CREATE_DOCUMENT_DOCTYPE);
  th::Str u, q("root");
  // A session, then 0, given as the implementation are both refused with DZ_E_CREATE_DOCUMENT.
  EXPECT_EQ(ZEPCreateDocument(session_, &u, &q, 0, &out), DZ_E_CREATE_DOCUMENT);
  EXPECT_EQ(ZEPCreateDocument(0, &u, &q, 0, &out), DZ_E_CREATE_DOCUMENT);
  EXPECT_EQ(ZEPCreateDocument(implementation_, &u, &q, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(out, 0u);
  ZEPNodeClose(element);
  ZEPDocumentClose(created);
}

}  // namespace
