// Faults the fuzz targets (fuzz/) found, each reduced to the calls that
// showed it. The inputs themselves are kept in fuzz/corpus/<target>/ too.
#include "testhost.h"

namespace {

// A copy of a document belongs to no session, so nothing would ever release
// it: closing its handle left the whole copy to the process (fuzz_api). The
// session handle and the document node's own handle are both refused, and
// the output keeps what the host put there.
TEST(FuzzRegressions, DocumentsAreNotCopied) {
  th::Session session;
  session.Load("<r><a/></r>");
  uint64_t root = 0, document = 0;
  ASSERT_EQ(ZEPGetDocumentElement(session, 0, &root), 0);
  ASSERT_EQ(ZEPGetParentNode(root, 0, &document), 0);
  for (uint64_t handle : {static_cast<uint64_t>(session), document}) {
    for (uint8_t deep : {0, 1}) {
      uint64_t copy = 77;
      EXPECT_EQ(ZEPCloneNode(handle, deep, &copy), DZ_DOM_NOT_SUPPORTED);
      EXPECT_EQ(copy, 77u);
    }
  }
  // Any other node is still copied.
  uint64_t copy = 0;
  ASSERT_EQ(ZEPCloneNode(root, 1, &copy), 0);
  th::Str xml;
  ASSERT_EQ(ZEPGetXML(copy, &xml), 0);
  EXPECT_EQ(xml.text(), "<r><a/></r>");
  for (uint64_t handle : {copy, document, root}) ZEPNodeClose(handle);
}

}  // namespace
