#include <gtest/gtest.h>

#include "testhost.h"

namespace {

TEST(LoadSmoke, LoadStringThenWalk) {
  th::Session s;
  s.Load("<root a='1'><child>text</child></root>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
  th::Str name;
  ASSERT_EQ(ZEPGetNodeName(root, 0, &name), 0);
  EXPECT_EQ(name.text(), "root");
  uint64_t again = 0;
  // A second lookup of the same node gives back the same handle number.
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &again), 0);
  EXPECT_EQ(again, root);
  ZEPNodeClose(root);
  ZEPNodeClose(again);
}

TEST(LoadSmoke, IllFormedTextReportsLines) {
  th::Session s;
  th::Str text("<a><b></a>"), errors, exc;
  EXPECT_EQ(ZEPLoadString(s, &text, &errors, &exc), DZ_E_PARSE);
  EXPECT_EQ(errors.text().rfind("Line 1, Column ", 0), 0u) << errors.text();
  EXPECT_TRUE(exc.null());
}

}  // namespace
