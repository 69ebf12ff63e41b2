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

namespace {

// Xalan formats numbers into a fixed buffer of 101 bytes and overran it for
// every value of 1e90 and more: a number literal of ninety digits in an
// expression, or a large number taken as a string, ended the process
// (fuzz_xpath). Numbers of every size now read back as XPath prints them.
TEST(FuzzRegressions, LargeNumbersInXPath) {
  th::Session session;
  session.Load("<r/>");
  const std::string nines(96, '9'), ten20 = "100000000000000000000";
  std::string e100 = ten20, e300 = "-" + ten20;  // products of 5 and 15 factors 1e20
  for (int i = 1; i < 15; ++i) {
    if (i < 5) e100 += " * " + ten20;
    e300 += " * " + ten20;
  }
  // Each predicate takes a number as a string and tests the text XPath gives it.
  const std::string predicates[] = {
      "string-length(string(" + nines + ")) = 97",
      "string-length(string(-" + nines + ")) = 98",
      "string(" + e100 +
          ") = '10000000000000000159028911097599180468360808563945281389781327557747838772170381060813469985856815104'",
      "string(" + e300 +
          ") = '-1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
          "043704443832883878176942523235360430575644792184786706982848387200926575803737830233794788090059368953234970"
          "799945081119038967640880074652742780142494579258788820056842838115669472196386865459400540160'",
      "string(" + e100 + " * " + e300 + ") = '-Infinity'",
      "string(1 div 3) = '0.3333333333333333'",
      "string(0.1 + 0.2) = '0.30000000000000004'",
      "string(-2.25) = '-2.25'",
      "string(12) = '12'",
  };
  for (const std::string &predicate : predicates) {
    th::Str text("/r[" + predicate + "]"), error;
    uint64_t node = 0;
    int32_t found = 0;
    EXPECT_EQ(XPathEvaluateContextToNode(session, &text, &node, &found, &error), 0) << predicate << error.text();
    EXPECT_EQ(found, 1) << predicate;
    if (found == 1) ZEPNodeClose(node);
  }
}

}  // namespace

namespace {

// A document type made by the implementation belongs to no document; Xerces
// faulted on reading its text and on copying it (fuzz_api). Its text is the
// empty text of any document type, and it is not copied.
TEST(FuzzRegressions, DocumentTypeOfNoDocument) {
  th::Session session;
  session.Load("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>");
  uint64_t implementation = 0, loose = 0, owned = 0;
  ASSERT_EQ(ZEPGetImplementation(session, 0, &implementation), 0);
  th::Str name("r"), publicId("-//X//DTD r//EN"), systemId("r.dtd");
  ASSERT_EQ(ZEPCreateDocumentType(implementation, &name, &publicId, &systemId, &loose), 0);
  ASSERT_EQ(ZEPGetDocType(session, 0, &owned), 0);

  th::Str looseText, ownedText;
  ASSERT_EQ(ZEPGetText(loose, &looseText), 0);
  ASSERT_EQ(ZEPGetText(owned, &ownedText), 0);
  EXPECT_FALSE(looseText.null());
  EXPECT_EQ(looseText.text(), ownedText.text());

  for (uint8_t deep : {0, 1}) {
    uint64_t copy = 5;
    EXPECT_EQ(ZEPCloneNode(loose, deep, &copy), DZ_DOM_NOT_SUPPORTED);
    EXPECT_EQ(copy, 5u);
  }
  // A document type in a document is still copied.
  uint64_t copy = 0;
  ASSERT_EQ(ZEPCloneNode(owned, 1, &copy), 0);
  th::Str copyName;
  ASSERT_EQ(ZEPGetName(copy, 0, &copyName), 0);
  EXPECT_EQ(copyName.text(), "r");
  for (uint64_t handle : {copy, owned, loose, implementation}) ZEPNodeClose(handle);
}

}  // namespace
