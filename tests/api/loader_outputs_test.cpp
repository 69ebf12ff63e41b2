// The loaders refuse NULL output pointers, as every export does: DZ_E_FAILURE,
// with nothing parsed and nothing written, whatever the text would have given.
#include <gtest/gtest.h>

#include <string>

#include "support.h"

namespace {

std::string RootName(uint64_t session) {
  uint64_t root = 0;
  EXPECT_EQ(ZEPGetDocumentElement(session, 0, &root), 0);
  if (root == 0) return "";
  th::Str name;
  EXPECT_EQ(ZEPGetNodeName(root, 0, &name), 0);
  ZEPNodeClose(root);
  return name.text();
}

TEST(LoaderOutputs, NullOutputPointersAreRefused) {
  const int64_t live = QxLiveHandles();
  th::TempDir dir;
  th::WriteFile(dir / "good.xml", "<fromfile/>");
  th::WriteFile(dir / "bad.xml", "<a><b></a>");
  th::Session s;
  s.Load("<kept/>");
  // Well-formed text, text with parse errors, and text that cannot be read.
  for (const std::string name : {"good.xml", "bad.xml", "missing.xml"}) {
    SCOPED_TRACE(name);
    th::Path path(dir / name);
    th::Str errors("errors before"), exception("exception before");
    EXPECT_EQ(ZEPLoadFile(s, path, nullptr, &exception), DZ_E_FAILURE);
    EXPECT_EQ(ZEPLoadFile(s, path, &errors, nullptr), DZ_E_FAILURE);
    EXPECT_EQ(errors.text(), "errors before");
    EXPECT_EQ(exception.text(), "exception before");
  }
  for (const std::string xml : {"<fromstring/>", "<a><b></a>", ""}) {
    SCOPED_TRACE(xml);
    th::Str text(xml), errors("errors before"), exception("exception before");
    EXPECT_EQ(ZEPLoadString(s, &text, nullptr, &exception), DZ_E_FAILURE);
    EXPECT_EQ(ZEPLoadString(s, &text, &errors, nullptr), DZ_E_FAILURE);
    EXPECT_EQ(errors.text(), "errors before");
    EXPECT_EQ(exception.text(), "exception before");
  }
  EXPECT_EQ(RootName(s), "kept");
  EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
  EXPECT_EQ(QxLiveHandles(), live) << "a host block was left behind";
}

}  // namespace
