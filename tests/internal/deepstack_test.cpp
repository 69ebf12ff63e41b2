// Measuring how deep a subtree goes, and running work on a stack sized for it.
#include <gtest/gtest.h>

#include <pthread.h>

#include <stdexcept>
#include <string>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

#include "docio/deepstack.h"

using namespace dz;
using namespace xercesc;

namespace {

class Depth : public ::testing::Test {
 protected:
  DOMElement *Parse(const std::string &xml) {
    MemBufInputSource source(reinterpret_cast<const XMLByte *>(xml.data()), xml.size(), "depth", false);
    parser_.parse(source);
    return parser_.getDocument()->getDocumentElement();
  }
  XercesDOMParser parser_;
};

std::string Chain(int levels) {
  std::string xml;
  for (int i = 0; i < levels; ++i) xml += "<c>";
  for (int i = 0; i < levels; ++i) xml += "</c>";
  return xml;
}

// The levels below the root, wherever the deepest branch is; text counts as a
// level, attributes do not.
TEST_F(Depth, CountsTheDeepestBranch) {
  const struct {
    std::string xml;
    size_t depth;
  } cases[] = {
      {"<r/>", 0},
      {"<r a='1'/>", 0},
      {"<r>t</r>", 1},
      {"<r><a/><b/><c/></r>", 1},
      {"<r>" + Chain(5) + "<x/><y><z/></y></r>", 5},
      {"<r><x/>" + Chain(7) + "<y/></r>", 7},
      {"<r><x/><y><z/></y>" + Chain(6) + "</r>", 6},
      {"<r><a><b><c>t</c></b></a><d/></r>", 4},
  };
  for (const auto &c : cases) {
    DOMElement *root = Parse(c.xml);
    EXPECT_EQ(SubtreeDepth(root, 1000), c.depth) << c.xml;
    EXPECT_EQ(SubtreeDepth(root, 3), std::min<size_t>(c.depth, 3)) << c.xml;
  }
}

// A node's own siblings and ancestors are outside its subtree.
TEST_F(Depth, StaysInsideTheSubtree) {
  DOMElement *root = Parse("<r><a><b/></a>" + Chain(9) + "</r>");
  EXPECT_EQ(SubtreeDepth(root->getFirstChild(), 100), 1u);
  EXPECT_EQ(SubtreeDepth(root->getFirstChild()->getFirstChild(), 100), 0u);
  EXPECT_EQ(SubtreeDepth(root->getLastChild(), 100), 8u);
}

pthread_t Self() { return pthread_self(); }

// Shallow work runs on the calling thread; deep work on another, with its
// result and its exceptions passed back.
TEST_F(Depth, DeepWorkRunsOnAHelperThread) {
  DOMElement *shallow = Parse("<r><a/></r>");
  EXPECT_TRUE(pthread_equal(RunWithDeepStack(shallow, Self), pthread_self()));
  DOMElement *deep = Parse(Chain(static_cast<int>(kInlineLevels) + 2));
  EXPECT_FALSE(pthread_equal(RunWithDeepStack(deep, Self), pthread_self()));
  EXPECT_EQ(RunWithDeepStack(deep, [deep] { return SubtreeDepth(deep, 1u << 20); }), kInlineLevels + 1);
  EXPECT_THROW(RunWithDeepStack(deep, []() -> int { throw std::runtime_error("from the helper"); }),
               std::runtime_error);
  // A depth no stack can hold is refused before anything runs.
  bool ran = false;
  EXPECT_THROW(RunOnDeepStack(size_t{1} << 40, [&] { ran = true; }), std::bad_alloc);
  EXPECT_FALSE(ran);
}

}  // namespace
