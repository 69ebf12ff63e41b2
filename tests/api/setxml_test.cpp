// Replacing an element by XML text through the exported interface.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using th::nodes::First;
using th::nodes::Live;
using th::nodes::NameOf;
using th::nodes::Select;

// The names of the element children of a node, with their handles closed.
std::vector<std::string> ChildNames(uint64_t context) {
  std::vector<std::string> names;
  // Select returns new handles for the element children, so each is closed once its name is read
  // to keep handle counts balanced.
  for (uint64_t h : Select(context, "*")) {
    names.push_back(NameOf(h));
    ZEPNodeClose(h);
  }
  return names;
}

class SetXML : public ::testing::Test {
 protected:
  void SetUp() override {
    // The element to replace sits between two siblings and holds an attribute and a nested element
    // with text, so later tests can check order and stale handles.
    session_.Load("<root><x/><old a='1'><deep>text</deep></old><y/></root>");
    root_ = First(session_, "/root");
    old_ = First(root_, "old");
  }
  void TearDown() override {
    ZEPNodeClose(old_);
    ZEPNodeClose(root_);
  }
  // Both message outputs are emptied first, so whatever a call leaves in them comes from that call
  // alone.
  int32_t Set(uint64_t element, const std::string &xml) {
    th::Str text(xml);
    errors_.Free();
    exception_.Free();
    return ZEPElementSetXML(element, &text, &errors_, &exception_);
  }
  th::Session session_;
  uint64_t root_ = 0, old_ = 0;
  th::Str errors_, exception_;
};

TEST_F(SetXML, HandleNamesTheNewElementInTheOldPlace) {
  ASSERT_EQ(Set(old_, "<b k='v'><c/></b>"), 0) << errors_.text() << exception_.text();
  EXPECT_TRUE(errors_.null());
  EXPECT_TRUE(exception_.null());
  // The handle value is unchanged but now names the parsed element, which took the old one's
  // place.
  EXPECT_EQ(NameOf(old_), "b");
  uint64_t k = First(old_, "@k");
  th::Str value;
  EXPECT_EQ(ZEPGetNodeValue(k, 0, &value), 0);
  EXPECT_EQ(value.text(), "v");
  EXPECT_EQ(ChildNames(old_), std::vector<std::string>{"c"});
  EXPECT_EQ(ChildNames(root_), (std::vector<std::string>{"x", "b", "y"}));
  // The parent's second element is the very node the handle names.
  uint64_t second = First(root_, "*[2]");
  // Asking for the same node again yields the same handle value, so the node at the old position
  // is the one old_ names.
  EXPECT_EQ(second, old_);
  ZEPNodeClose(second);
  ZEPNodeClose(k);
}

TEST_F(SetXML, HandleKeepsItsReferenceCount) {
  // The same node found twice gives the same handle, now held twice; after the replacement one
  // close still leaves the fixture's reference.
  uint64_t again = First(root_, "old");
  ASSERT_EQ(again, old_);
  ASSERT_EQ(Set(old_, "<b/>"), 0);
  ZEPNodeClose(again);
  EXPECT_TRUE(Live(old_));  // one reference left, held by the fixture
}

TEST_F(SetXML, PrologAndTrailingMiscellanyAreDropped) {
  ASSERT_EQ(Set(old_, "<?xml version='1.0'?><!-- before --><?pi data?><b/><!-- after -->"), 0);
  EXPECT_EQ(NameOf(old_), "b");
  // Selects the root's non-element children; the original document has none, so any found would be
  // prolog or trailing comments and instructions that were inserted.
  std::vector<uint64_t> others = Select(root_, "node()[not(self::*)]");
  EXPECT_TRUE(others.empty());
  // Closes anything selected, so a failure here does not also leave live handles behind.
  for (uint64_t h : others) ZEPNodeClose(h);
}

TEST_F(SetXML, HandlesIntoTheOldSubtreeBecomeStale) {
  uint64_t deep = First(old_, "deep"), text = First(old_, "deep/text()"), attr = First(old_, "@a");
  uint64_t list = 0;
  ASSERT_EQ(ZEPGetChildNodeList(old_, 0, &list), 0);
  ASSERT_EQ(Set(old_, "<b/>"), 0);
  EXPECT_FALSE(Live(deep));
  EXPECT_FALSE(Live(text));
  EXPECT_FALSE(Live(attr));
  int32_t length = 0;
  // A child list taken from the replaced element goes stale with its subtree, so asking for its
  // length fails.
  EXPECT_EQ(ZEPGetListLength(list, 0, &length), DZ_E_GET_LIST_LENGTH);
  EXPECT_TRUE(Live(old_));
  EXPECT_TRUE(Live(root_));
  for (uint64_t h : {deep, text, attr}) ZEPNodeClose(h);
  ZEPNodeListClose(list);
}

TEST_F(SetXML, TheDocumentElementCanBeReplaced) {
  // Replacing the document element works the same way: the root handle follows the new element,
  // and old_, which lay inside it, goes stale.
  ASSERT_EQ(Set(root_, "<top><z/></top>"), 0);
  uint64_t element = 0;
  ASSERT_EQ(ZEPGetDocumentElement(session_, 0, &element), 0);
  EXPECT_EQ(element, root_);
  EXPECT_EQ(ChildNames(session_), std::vector<std::string>{"z"});
  EXPECT_FALSE(Live(old_));
  ZEPNodeClose(element);
}

TEST_F(SetXML, TwoTopLevelElementsAreAParseError) {
  EXPECT_EQ(Set(old_, "<b/><c/>"), DZ_E_PARSE);
  // rfind at position 0 tests for a prefix, so the message must begin with the line and column.
  EXPECT_EQ(errors_.text().rfind("Line 1, Column ", 0), 0u) << errors_.text();
  EXPECT_TRUE(exception_.null());
  // What the parser built before the error replaced the old element.
  EXPECT_EQ(NameOf(old_), "b");
}

TEST_F(SetXML, EmptyTextKeepsTheOldElement) {
  // Empty text gives a nonzero status without building anything, so the tree stays as it was.
  EXPECT_NE(Set(old_, ""), 0);
  EXPECT_EQ(NameOf(old_), "old");
  EXPECT_EQ(ChildNames(root_), (std::vector<std::string>{"x", "old", "y"}));
}

TEST_F(SetXML, MessagesBelongToOneParse) {
  ASSERT_EQ(Set(old_, "<b><unclosed></b>"), DZ_E_PARSE);
  EXPECT_FALSE(errors_.null());
  ASSERT_EQ(Set(old_, "<b/>"), 0);
  EXPECT_TRUE(errors_.null());
}

TEST_F(SetXML, NotAnElementIsRejectedWithoutTouchingOutputs) {
  uint64_t attr = First(old_, "@a");
  // An attribute, the document, 0 and an unknown handle are all refused with the same status; the
  // preset "e" and "x" show that neither output was written.
  for (uint64_t h : {attr, static_cast<uint64_t>(session_), uint64_t{0}, uint64_t{424242}}) {
    th::Str text("<b/>"), errors("e"), exception("x");
    EXPECT_EQ(ZEPElementSetXML(h, &text, &errors, &exception), DZ_E_NOT_SESSION);
    EXPECT_EQ(errors.text(), "e");
    EXPECT_EQ(exception.text(), "x");
  }
  EXPECT_EQ(NameOf(old_), "old");
  ZEPNodeClose(attr);
}

TEST_F(SetXML, ElementWithoutParentIsAFailure) {
  th::Str tag("loose");
  uint64_t loose = 0;
  // A created element has no parent to hold a replacement, so the call fails with a fixed
  // exception message and leaves the errors output and the element as they were.
  ASSERT_EQ(ZEPCreateElement(session_, &tag, &loose), 0);
  th::Str errors("kept");
  th::Str text("<b/>");
  th::Str exception;
  EXPECT_EQ(ZEPElementSetXML(loose, &text, &errors, &exception), DZ_E_FAILURE);
  EXPECT_EQ(exception.text(), "Error occurred while seting element XML.");
  EXPECT_EQ(errors.text(), "kept");
  EXPECT_EQ(NameOf(loose), "loose");
  ZEPNodeClose(loose);
}

// The session's parser options apply to the text.
TEST_F(SetXML, ParsesWithTheSessionsOptions) {
  // With namespace processing on, the prefix resolves to its URI; once it is off, the element's
  // namespace name comes back null.
  uint8_t on = 1;
  ASSERT_EQ(ZEPSetDoNamespaces(session_, 0, &on), 0);
  ASSERT_EQ(Set(old_, "<p:b xmlns:p='urn:example:p'/>"), 0);
  th::Str uri;
  EXPECT_EQ(ZEPGetNamespaceName(old_, 0, &uri), 0);
  EXPECT_EQ(uri.text(), "urn:example:p");
  uint8_t off = 0;
  ASSERT_EQ(ZEPSetDoNamespaces(session_, 0, &off), 0);
  ASSERT_EQ(Set(old_, "<p:c xmlns:p='urn:example:p'/>"), 0);
  EXPECT_EQ(ZEPGetNamespaceName(old_, 0, &uri), 0);
  EXPECT_TRUE(uri.null());
}

TEST_F(SetXML, NullOutputsAreRejected) {
  th::Str text("<b/>"), out;
  // Either output being null is refused before any parsing, so the element keeps its name.
  EXPECT_EQ(ZEPElementSetXML(old_, &text, nullptr, &out), DZ_E_FAILURE);
  EXPECT_EQ(ZEPElementSetXML(old_, &text, &out, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(NameOf(old_), "old");
}

TEST_F(SetXML, LeavesNoHostBlockBehind) {
  // The texts cover success, a parse error, empty input and an unclosed tag; whatever each status,
  // the live handle count must end where it began.
  int64_t before = QxLiveHandles();
  for (const char *xml : {"<b><c/></b>", "<b/><c/>", "", "<d>"}) {
    th::Str text(xml), errors, exception;
    ZEPElementSetXML(old_, &text, &errors, &exception);
  }
  EXPECT_EQ(QxLiveHandles(), before);
}

}  // namespace
