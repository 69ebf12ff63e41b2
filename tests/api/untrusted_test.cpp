// Documents a host may receive from anyone: entities that expand without
// bound, and trees deep enough to exhaust a thread's stack in any recursive
// walk. Each must end in a result or a status, never in a crash.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "support.h"

namespace {

using th::nodes::First;
using th::nodes::Live;
using th::nodes::Select;
using th::nodes::Xml;

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long StatusKiB(const std::string &field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  return -1;
}

// Makes the peak resident memory of the process what it uses now.
bool ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5" << std::flush;
  return static_cast<bool>(clear);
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
  ASSERT_TRUE(ResetPeak());
  const long before = StatusKiB("VmRSS");
  th::Session session;
  th::Str text(Laughs()), errors, exception;
  EXPECT_EQ(ZEPLoadString(session, &text, &errors, &exception), DZ_E_PARSE);
  EXPECT_NE(errors.text().find("Line "), std::string::npos) << errors.text();
  EXPECT_TRUE(exception.null()) << exception.text();

  // The same text as the replacement of an element, parsed by the session's
  // parser, stops the same way.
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
  EXPECT_LT(StatusKiB("VmHWM") - before, 256 * 1024);
}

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

std::string Text(uint64_t node) {
  th::Str text;
  EXPECT_EQ(ZEPGetText(node, &text), 0);
  return text.text();
}

TEST_F(Deep, WalksDownAndUp) {
  int elements = 0;
  uint64_t node = root_;
  for (uint64_t next = 0; ZEPGetFirstChild(node, 0, &next) == 0 && next != 0; node = next) {
    int32_t type = 0;
    ASSERT_EQ(ZEPGetNodeType(node, 0, &type), 0);
    ASSERT_EQ(type, 1);
    ++elements;
    if (node != root_) ZEPNodeClose(node);
  }
  EXPECT_EQ(elements, kDepth);
  th::Str value;
  ASSERT_EQ(ZEPGetNodeValue(node, 0, &value), 0);
  EXPECT_EQ(value.text(), "bottom");
  uint64_t parent = 0;
  ASSERT_EQ(ZEPGetParentNode(node, 0, &parent), 0);
  EXPECT_EQ(Text(parent), "bottom");
  ZEPNodeClose(parent);
  ZEPNodeClose(node);
}

TEST_F(Deep, Serializes) {
  // The whole document first, as loaded: its depth comes from the parser.
  const std::string whole = Xml(session_);
  ASSERT_GE(whole.size(), xml_->size());
  EXPECT_EQ(whole.substr(whole.size() - xml_->size()), *xml_);
  EXPECT_EQ(Xml(root_), *xml_);
  th::TempDir dir;
  th::Path path(dir / "deep.xml");
  th::Str message;
  ASSERT_EQ(ZEPSaveFile(session_, path, &message), 0) << message.text();
  const std::string saved = th::ReadFile(dir / "deep.xml");
  EXPECT_EQ(saved.substr(saved.size() - xml_->size()), *xml_);
  // And back: the saved file loads to the same depth.
  th::Session copy;
  th::Str errors, exception;
  ASSERT_EQ(ZEPLoadFile(copy, path, &errors, &exception), 0) << errors.text() << exception.text();
  std::vector<uint64_t> all = Select(copy, "/descendant::*");
  EXPECT_EQ(all.size(), static_cast<size_t>(kDepth));
  for (uint64_t h : all) ZEPNodeClose(h);
}

// Indentation alone would exceed what a host string holds: refused at once,
// the output left as it was.
TEST_F(Deep, PrettyPrintTooLargeIsRefused) {
  const uint64_t nodes[] = {session_, root_};
  for (uint64_t node : nodes) {
    th::Str xml("before");
    EXPECT_EQ(ZEPGetXMLPP(node, &xml), DZ_E_FAILURE);
    EXPECT_EQ(xml.text(), "before");
  }
}

// Deeper than the inline limit, small enough to print: printed in full.
TEST(DeepPretty, PrintsAFewThousandLevels) {
  const int depth = 3000;
  th::Session session;
  session.Load(DeepXML(depth));
  th::Str xml;
  ASSERT_EQ(ZEPGetXMLPP(session, &xml), 0);
  std::string compact;
  for (char c : xml.text())
    if (c != ' ' && c != '\n' && c != '\r') compact += c;
  EXPECT_NE(compact.find(DeepXML(depth)), std::string::npos);
  // Two spaces per level before the innermost element.
  EXPECT_NE(xml.text().find("\n" + std::string(2 * (depth - 1), ' ') + "<d>bottom</d>"), std::string::npos);
}

TEST_F(Deep, EvaluatesXPath) {
  std::vector<uint64_t> all = Select(session_, "/descendant::*");
  ASSERT_EQ(all.size(), static_cast<size_t>(kDepth));
  EXPECT_EQ(all.front(), root_);
  uint64_t bottom = First(session_, "//d[not(d)]");
  EXPECT_EQ(bottom, all.back());
  EXPECT_EQ(Text(bottom), "bottom");
  for (uint64_t h : all) ZEPNodeClose(h);
  std::vector<uint64_t> ancestors = Select(bottom, "ancestor::d");
  EXPECT_EQ(ancestors.size(), static_cast<size_t>(kDepth - 1));
  for (uint64_t h : ancestors) ZEPNodeClose(h);
  ZEPNodeClose(bottom);
}

TEST_F(Deep, ClonesAndImports) {
  uint64_t copy = 0;
  ASSERT_EQ(ZEPCloneNode(root_, 1, &copy), 0);
  EXPECT_EQ(Xml(copy), *xml_);
  ZEPNodeClose(copy);

  th::Session other;
  uint64_t imported = 0;
  ASSERT_EQ(ZEPImportNode(other, root_, 1, &imported), 0);
  ASSERT_EQ(ZEPAppendChild(other, imported), 0);
  EXPECT_EQ(Xml(imported), *xml_);
  ZEPNodeClose(imported);
}

TEST_F(Deep, ReadsTextAndNormalizes) {
  EXPECT_EQ(Text(root_), "bottom");
  uint64_t bottom = First(session_, "//d[not(d)]"), more = 0;
  th::Str tail(" and more");
  ASSERT_EQ(ZEPCreateTextNode(session_, &tail, &more), 0);
  ASSERT_EQ(ZEPAppendChild(bottom, more), 0);
  ZEPNodeClose(more);
  EXPECT_EQ(ZEPNormalize(root_), 0);
  th::Arr children;
  ASSERT_EQ(ZEPGetChildNodes(bottom, 0, &children), 0);
  EXPECT_EQ(children.count(), 1u);
  for (uint64_t h : children.items()) ZEPNodeClose(h);
  EXPECT_EQ(Text(root_), "bottom and more");
  ZEPNodeClose(bottom);
}

// Removing the subtree under the root releases all of it: a handle deep
// inside becomes stale.
TEST_F(Deep, RemovesADeepSubtree) {
  uint64_t bottom = First(session_, "//d[not(d)]"), child = 0;
  ASSERT_EQ(ZEPGetFirstChild(root_, 0, &child), 0);
  EXPECT_EQ(ZEPRemoveChild(root_, child), 0);
  EXPECT_FALSE(Live(bottom));
  EXPECT_FALSE(Live(child));
  ZEPNodeClose(bottom);
  EXPECT_EQ(Xml(root_), "<d/>");
}

// Replacing an element of the deep tree with a deep element: the old subtree
// is released, the new one takes its place.
TEST_F(Deep, ReplacesByDeepXML) {
  uint64_t bottom = First(session_, "//d[not(d)]"), child = 0;
  ASSERT_EQ(ZEPGetFirstChild(root_, 0, &child), 0);
  th::Str text("<e>" + *xml_ + "</e>"), errors, exception;
  ASSERT_EQ(ZEPElementSetXML(child, &text, &errors, &exception), 0) << errors.text() << exception.text();
  EXPECT_FALSE(Live(bottom));
  ZEPNodeClose(bottom);
  th::Str name;
  ASSERT_EQ(ZEPGetNodeName(child, 0, &name), 0);
  EXPECT_EQ(name.text(), "e");
  EXPECT_EQ(Xml(root_), "<d><e>" + *xml_ + "</e></d>");
  ZEPNodeClose(child);
}

// Closing the session releases the whole tree, with handles still held into it.
TEST_F(Deep, ClosesWithHandlesInside) {
  uint64_t bottom = First(session_, "//d[not(d)]");
  uint64_t session = 0;
  ASSERT_EQ(ZEPGetOwnerDocument(bottom, 0, &session), 0);
  ZEPNodeClose(session);
  th::Str text("<small/>"), errors, exception;
  ASSERT_EQ(ZEPLoadString(session_, &text, &errors, &exception), 0);  // releases the deep document
  EXPECT_FALSE(Live(bottom));
  EXPECT_FALSE(Live(root_));
  ZEPNodeClose(bottom);
}

}  // namespace
