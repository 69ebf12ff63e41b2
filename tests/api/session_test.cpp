// Sessions and the close functions, through the exported interface.
#include <gtest/gtest.h>

#include "support.h"

namespace {

TEST(Session, OpenedSessionIsAnEmptyDocumentNode) {
  th::Session s;
  int32_t type = -1;
  EXPECT_EQ(ZEPGetNodeType(s, 0, &type), 0);
  // A fresh session is the document node itself (DOM type 9) with no children; the seed 77 shows
  // the first-child output is overwritten with 0.
  EXPECT_EQ(type, 9);
  uint64_t child = 77;
  EXPECT_EQ(ZEPGetFirstChild(s, 0, &child), 0);
  EXPECT_EQ(child, 0u);
}

TEST(Session, TwoSessionsAreIndependent) {
  uint64_t a = 0, b = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &a), 0);
  ASSERT_EQ(ZEPDocumentOpen(0, &b), 0);
  EXPECT_NE(a, b);
  ZEPDocumentClose(a);
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(b, 0, &type), 0);
  EXPECT_EQ(type, 9);
  // Closing a makes its handle unknown, so the query that still works on b fails on a.
  EXPECT_EQ(ZEPGetNodeType(a, 0, &type), DZ_E_GET_NODE_TYPE);
  ZEPDocumentClose(b);
}

TEST(Session, CloseFunctionsOnHandleZeroAndUnknownHandlesDoNothing) {
  int64_t before = QxLiveHandles();
  // Closing 0 or a never-issued handle must leave the live handle count unchanged, for every close
  // function.
  for (auto close : {ZEPDocumentClose, ZEPNodeClose, ZEPNodeListClose, ZEPNamedNodeMapClose, ZEPImplementationClose}) {
    close(0);
    close(123456);
  }
  EXPECT_EQ(QxLiveHandles(), before);
}

}  // namespace
