// Releasing a subtree takes its ID attributes out of the document's ID index.
#include <gtest/gtest.h>

#include "support.h"

namespace {

TEST(Release, RemovedElementIsNoLongerFoundById) {
  th::Session s;
  // The ATTLIST makes id an ID attribute, which is what lets GetElementById find these elements; e
  // 'b' is nested inside e 'a', so removing 'a' also removes 'b'.
  s.Load("<!DOCTYPE r [<!ATTLIST e id ID #IMPLIED>]><r><e id='a'><e id='b'/></e><e id='c'/></r>");
  for (const char *id : {"a", "b", "c"}) {
    th::Str text(id);
    uint64_t found = 0;
    ASSERT_EQ(ZEPGetElementById(s, &text, &found), 0);
    EXPECT_NE(found, 0u) << id;
    ZEPNodeClose(found);
  }
  uint64_t root = 0, first = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  ASSERT_EQ(ZEPGetFirstChild(root, 0, &first), 0);
  ASSERT_EQ(ZEPRemoveChild(root, first), 0);  // the only reference: released
  for (const char *id : {"a", "b"}) {
    th::Str text(id);
    // Preset to 99 so that the expected 0 shows the lookup wrote a result rather than leaving the
    // output alone.
    uint64_t found = 99;
    EXPECT_EQ(ZEPGetElementById(s, &text, &found), 0);
    EXPECT_EQ(found, 0u) << id;
  }
  th::Str c("c");
  uint64_t still = 0;
  // 'c' is a sibling outside the removed subtree, so it must still be found.
  EXPECT_EQ(ZEPGetElementById(s, &c, &still), 0);
  EXPECT_NE(still, 0u);
  ZEPNodeClose(still);
  ZEPNodeClose(root);
}

}  // namespace
