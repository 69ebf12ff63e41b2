// Documents a host may receive from anyone: entities that expand without
// bound, and trees deep enough to exhaust a thread's stack in any recursive
// walk. Each must end in a result or a status, never in a crash.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <string>
#include <vector>

#include "testhost.h"

namespace {

// Peak resident memory of the process so far, in KiB.
long PeakKiB() {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Ten levels of entities, each ten references to the one below: fully
// expanded, the document element would hold 10^9 copies of "lol".
std::string Laughs() {
  std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n <!ENTITY lol0 \"lol\">\n";
  for (int level = 1; level <= 9; ++level) {
    xml += " <!ENTITY lol" + std::to_string(level) + " \"";
    for (int i = 0; i < 10; ++i) xml += "&lol" + std::to_string(level - 1) + ";";
    xml += "\">\n";
  }
  return xml + "]>\n<lolz>&lol9;</lolz>\n";
}

TEST(Untrusted, ExpandingEntitiesEndInAParseError) {
  const long before = PeakKiB();
  th::Session session;
  th::Str text(Laughs()), errors, exception;
  EXPECT_EQ(ZEPLoadString(session, &text, &errors, &exception), DZ_E_PARSE);
  EXPECT_NE(errors.text().find("Line "), std::string::npos) << errors.text();
  EXPECT_TRUE(exception.null()) << exception.text();

  // The same text as the replacement of an element, parsed by the session's
  // parser: the element stays as it was.
  session.Load("<root><keep/></root>");
  th::Str expression("/root/keep"), error;
  uint64_t keep = 0;
  int32_t found = 0;
  ASSERT_EQ(XPathEvaluateContextToNode(session, &expression, &keep, &found, &error), 0);
  ASSERT_EQ(found, 1);
  th::Str again(Laughs()), errors2, exception2;
  EXPECT_EQ(ZEPElementSetXML(keep, &again, &errors2, &exception2), DZ_E_PARSE);
  EXPECT_FALSE(errors2.null());
  th::Str xml;
  ASSERT_EQ(ZEPGetXML(session, &xml), 0);
  // The replacement is what the parser built before it stopped: the
  // element with its unexpanded reference.
  EXPECT_LT(xml.text().size(), 200u) << xml.text();
  ZEPNodeClose(keep);
  // Far below the gigabytes a full expansion takes.
  EXPECT_LT(PeakKiB() - before, 256 * 1024);
}

}  // namespace

// ---- A tree 100,000 elements deep ------------------------------------------------

constexpr int kDepth = 100000;

// Elements <d> nested kDepth deep, the innermost holding "bottom".
std::string DeepXML(int depth) {
  std::string xml;
  xml.reserve(static_cast<size_t>(depth) * 7 + 8);
  for (int i = 0; i < depth; ++i) xml += "<d>";
  xml += "bottom";
  for (int i = 0; i < depth; ++i) xml += "</d>";
  return xml;
}

class Deep : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { xml_ = new std::string(DeepXML(kDepth)); }
  static void TearDownTestSuite() { delete xml_; }
  void SetUp() override {
    session_.Load(*xml_);
    ASSERT_EQ(ZEPGetDocumentElement(session_, 0, &root_), 0);
  }
  void TearDown() override { ZEPNodeClose(root_); }
  static std::string *xml_;
  th::Session session_;
  uint64_t root_ = 0;
};
std::string *Deep::xml_ = nullptr;

TEST_F(Deep, Serialize) {
  th::Str xml;
  ASSERT_EQ(ZEPGetXML(root_, &xml), 0);
  EXPECT_EQ(xml.text(), *xml_);
}

TEST_F(Deep, Text) {
  th::Str text;
  ASSERT_EQ(ZEPGetText(root_, &text), 0);
  EXPECT_EQ(text.text(), "bottom");
}

TEST_F(Deep, Normalize) { EXPECT_EQ(ZEPNormalize(root_), 0); }

TEST_F(Deep, Clone) {
  uint64_t copy = 0;
  ASSERT_EQ(ZEPCloneNode(root_, 1, &copy), 0);
  ZEPNodeClose(copy);
}

TEST_F(Deep, Import) {
  th::Session other;
  uint64_t copy = 0;
  ASSERT_EQ(ZEPImportNode(other, root_, 1, &copy), 0);
  ZEPNodeClose(copy);
}

TEST_F(Deep, Remove) {
  uint64_t child = 0;
  ASSERT_EQ(ZEPGetFirstChild(root_, 0, &child), 0);
  EXPECT_EQ(ZEPRemoveChild(root_, child), 0);
}

TEST_F(Deep, XPath) {
  th::Str expression("//*"), error;
  th::Arr nodes;
  ASSERT_EQ(XPathEvaluateContextToNodeArray(session_, &expression, &nodes, &error), 0) << error.text();
  EXPECT_EQ(nodes.count(), static_cast<uint32_t>(kDepth));
  for (uint64_t h : nodes.items()) ZEPNodeClose(h);
}

TEST_F(Deep, Close) {}
