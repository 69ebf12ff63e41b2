// The views the XPath engine keeps between evaluations: one per document
// evaluated, dropped when the document changes or is released, so that a
// released document leaves nothing of the engine's behind.
#include <gtest/gtest.h>

#include "testhost.h"
#include "xpath/documentview.h"

namespace {

void Evaluate(uint64_t session, const char *expression) {
  th::Str text(expression), error;
  th::Arr nodes;
  ASSERT_EQ(XPathEvaluateContextToNodeArray(session, &text, &nodes, &error), 0) << error.text();
  for (uint64_t h : nodes.items()) ZEPNodeClose(h);
}

TEST(XPathViews, KeptWhileUnchangedAndDroppedWithTheDocument) {
  const size_t before = dz::KeptViewCount();
  {
    th::Session session;
    session.Load("<r><a/><b/></r>");
    Evaluate(session, "/r/*");
    EXPECT_EQ(dz::KeptViewCount(), before + 1);
    Evaluate(session, "/r/a");
    EXPECT_EQ(dz::KeptViewCount(), before + 1) << "an unchanged document is wrapped once";

    // A change drops the view; the next evaluation keeps a new one.
    uint64_t root = 0;
    ASSERT_EQ(ZEPGetDocumentElement(session, 0, &root), 0);
    th::Str name("k"), value("v");
    ASSERT_EQ(ZEPSetAttribute(root, &name, &value), 0);
    EXPECT_EQ(dz::KeptViewCount(), before);
    Evaluate(session, "/r/*");
    EXPECT_EQ(dz::KeptViewCount(), before + 1);
    ZEPNodeClose(root);

    // Loading replaces (and releases) the document: its view goes with it.
    session.Load("<r/>");
    EXPECT_EQ(dz::KeptViewCount(), before);
    Evaluate(session, "/r");
    EXPECT_EQ(dz::KeptViewCount(), before + 1);
  }
  EXPECT_EQ(dz::KeptViewCount(), before) << "closing the session releases its document and its view";
}

}  // namespace
