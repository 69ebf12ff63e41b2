// Faults the fuzz targets (fuzz/) found, each reduced to the calls that
// showed it. The inputs themselves are kept in fuzz/corpus/<target>/ too.
#include "support.h"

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

namespace {

struct LooseType {
  uint64_t implementation = 0, type = 0;
  explicit LooseType(uint64_t session) {
    th::Str name("r"), none;
    EXPECT_EQ(ZEPGetImplementation(session, 0, &implementation), 0);
    EXPECT_EQ(ZEPCreateDocumentType(implementation, &name, &none, &none, &type), 0);
  }
};

// A document type of no document put into a session's document goes with
// that document: once the session is closed its handle is a tombstone (it
// went on naming the released type) (fuzz_api).
TEST(FuzzRegressions, AdoptedDocumentTypeGoesWithItsDocument) {
  th::Session other;
  LooseType loose(other);
  uint64_t session = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &session), 0);
  ASSERT_EQ(ZEPAppendChild(session, loose.type), 0);
  ZEPDocumentClose(session);
  th::Str name, xml;
  EXPECT_EQ(ZEPGetNodeName(loose.type, 0, &name), DZ_E_GET_NODE_NAME);
  EXPECT_EQ(ZEPGetXML(loose.type, &xml), DZ_E_GET_XML);
  ZEPNodeClose(loose.type);
  ZEPImplementationClose(loose.implementation);
}

// Xerces made a document type of no document the document's before finding
// that the reference (or old) child was not there, and the type then named a
// released document once that session was closed (fuzz_api). Such a call is
// refused with NOT_FOUND_ERR and the type stays free of any document.
TEST(FuzzRegressions, FailedInsertionLeavesTheDocumentTypeFree) {
  th::Session keeper;
  LooseType loose(keeper);
  uint64_t session = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &session), 0);
  {
    th::Str text("<!DOCTYPE d [<!ELEMENT d ANY>]><d/>"), errors, exc;
    ASSERT_EQ(ZEPLoadString(session, &text, &errors, &exc), 0);
  }
  uint64_t docType = 0;
  ASSERT_EQ(ZEPGetDocType(session, 0, &docType), 0);
  EXPECT_EQ(ZEPReplaceChild(session, loose.type, loose.type), DZ_DOM_NOT_FOUND);
  EXPECT_EQ(ZEPReplaceChild(session, loose.type, session), DZ_DOM_HIERARCHY_REQUEST);  // refused before adoption
  {
    th::Str text("<e/>"), errors, exc;
    ASSERT_EQ(ZEPLoadString(keeper, &text, &errors, &exc), 0);
  }
  uint64_t elsewhere = 0;
  ASSERT_EQ(ZEPGetDocumentElement(keeper, 0, &elsewhere), 0);
  uint64_t empty = 0;
  ASSERT_EQ(ZEPDocumentOpen(0, &empty), 0);
  EXPECT_EQ(ZEPInsertBefore(empty, elsewhere, loose.type), DZ_DOM_NOT_FOUND);
  ZEPDocumentClose(session);
  ZEPDocumentClose(empty);
  // Still a type of no document: serialized, and usable for a new document.
  th::Str xml;
  EXPECT_EQ(ZEPGetXML(loose.type, &xml), 0);
  EXPECT_EQ(xml.text(), "<!DOCTYPE r>");
  th::Str name("r"), none;
  uint64_t created = 0;
  ASSERT_EQ(ZEPCreateDocument(loose.implementation, &none, &name, loose.type, &created), 0);
  th::Str whole;
  ASSERT_EQ(ZEPGetXML(created, &whole), 0);
  EXPECT_NE(whole.text().find("<!DOCTYPE r>"), std::string::npos) << whole.text();
  ZEPDocumentClose(created);
  for (uint64_t handle : {loose.type, docType, elsewhere}) ZEPNodeClose(handle);
  ZEPImplementationClose(loose.implementation);
}

}  // namespace
