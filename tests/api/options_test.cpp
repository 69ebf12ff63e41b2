// Parser options: reading and setting them, and what they change in a parse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using ::testing::HasSubstr;

class Options : public ::testing::Test {
 protected:
  // The handle count is taken when the fixture is built and compared here, so every node, list and
  // array handle a test opens must be closed before it ends, or the test fails.
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), live_); }
  const int64_t live_ = QxLiveHandles();
};

using FlagFn = int32_t (*)(uint64_t, int32_t, uint8_t *);

// Pairs each flag's getter and setter with the error code each returns when the handle passed in
// is not a session.
struct FlagOption {
  const char *name;
  FlagFn get, set;
  int32_t getCode, setCode;
};

const std::vector<FlagOption> kFlags = {
    {"PreserveWhitespace", ZEPGetPreserveWhitespace, ZEPSetPreserveWhitespace, DZ_E_GET_PRESERVE_WHITESPACE,
     DZ_E_SET_PRESERVE_WHITESPACE},
    {"DoNamespaces", ZEPGetDoNamespaces, ZEPSetDoNamespaces, DZ_E_GET_VALIDATE_ON_LOAD, DZ_E_SET_VALIDATE_ON_LOAD},
    {"DoSchema", ZEPGetDoSchema, ZEPSetDoSchema, DZ_E_GET_DO_SCHEMA, DZ_E_SET_DO_SCHEMA},
    {"ValidationSchemaFullChecking", ZEPGetValidationSchemaFullChecking, ZEPSetValidationSchemaFullChecking,
     DZ_E_GET_VALIDATION_SCHEMA_FULL_CHECKING, DZ_E_SET_VALIDATION_SCHEMA_FULL_CHECKING},
    {"LoadExternalDTD", ZEPGetLoadExternalDTD, ZEPSetLoadExternalDTD, DZ_E_GET_LOAD_EXTERNAL_DTD,
     DZ_E_SET_LOAD_EXTERNAL_DTD},
};

// The output starts at 0xEE, which is neither 0 nor 1, so a getter that reports success without
// writing shows up as a mismatch in the caller's check.
uint8_t GetFlag(const FlagOption &o, uint64_t session) {
  uint8_t value = 0xEE;
  EXPECT_EQ(o.get(session, 0, &value), 0) << o.name;
  return value;
}

// Starts at -1, which no scheme reads back as, for the same reason as in GetFlag.
int32_t GetScheme(uint64_t session) {
  int32_t value = -1;
  EXPECT_EQ(ZEPGetValidateOnLoad(session, 0, &value), 0);
  return value;
}

TEST_F(Options, FlagsReadBackAsZeroOrOne) {
  th::Session s;
  for (const FlagOption &o : kFlags) {
    // 0x80 has only the high bit set and 0xFF has all bits set, so any nonzero byte must read back
    // as exactly 1, not as the byte that was stored.
    for (uint8_t value : {uint8_t{0x80}, uint8_t{1}, uint8_t{0xFF}}) {
      ASSERT_EQ(o.set(s, 0, &value), 0) << o.name;
      EXPECT_EQ(GetFlag(o, s), 1) << o.name << " after " << int{value};
    }
    uint8_t off = 0;
    ASSERT_EQ(o.set(s, 0, &off), 0) << o.name;
    EXPECT_EQ(GetFlag(o, s), 0) << o.name;
  }
}

TEST_F(Options, ValidationSchemeReadsBack) {
  th::Session s;
  // Each value differs from the one before, and the first differs from the fresh session's 0, so a
  // setter that did nothing could not pass by chance.
  for (int32_t scheme : {2, 1, 0, 2}) {
    ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &scheme), 0);
    EXPECT_EQ(GetScheme(s), scheme);
  }
  // The parser takes any other value as automatic validation.
  int32_t other = 7;
  ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &other), 0);
  // 7 reads back as 2.
  EXPECT_EQ(GetScheme(s), 2);
}

TEST_F(Options, SessionsKeepTheirOwnOptions) {
  th::Session a, b;
  for (const FlagOption &o : kFlags) {
    // Read from the untouched session b, which has the same defaults as a, so flipped is the
    // opposite of a's current value.
    uint8_t before = GetFlag(o, b);
    uint8_t flipped = before != 0 ? 0 : 1;
    ASSERT_EQ(o.set(a, 0, &flipped), 0) << o.name;
    EXPECT_EQ(GetFlag(o, a), flipped) << o.name;
    EXPECT_EQ(GetFlag(o, b), before) << o.name;
  }
  int32_t always = 1;
  ASSERT_EQ(ZEPSetValidateOnLoad(a, 0, &always), 0);
  EXPECT_EQ(GetScheme(b), 0);
}

TEST_F(Options, OptionsOutliveALoad) {
  th::Session s;
  int32_t automatic = 2;
  uint8_t on = 1;
  ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &automatic), 0);
  ASSERT_EQ(ZEPSetDoSchema(s, 0, &on), 0);
  s.Load("<a/>");
  EXPECT_EQ(GetScheme(s), 2);
  // kFlags[2] is DoSchema; both settings must survive the load unchanged.
  EXPECT_EQ(GetFlag(kFlags[2], s), 1);
}

// Getters leave their output as the caller set it; setters change nothing.
TEST_F(Options, HandlesThatAreNoSessionAreRejected) {
  th::Session s;
  s.Load("<root/>");
  uint64_t element = 0, list = 0, docNode = 0;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &element), 0);
  ASSERT_EQ(ZEPGetChildNodeList(s, 0, &list), 0);
  ASSERT_EQ(ZEPGetParentNode(element, 0, &docNode), 0);
  // Besides 0 and a number never handed out, the list holds real element, node-list and
  // document-node handles, so a getter must reject a handle of the wrong kind, not only an unknown
  // one.
  for (uint64_t bad : {uint64_t{0}, uint64_t{987654321}, element, list, docNode}) {
    for (const FlagOption &o : kFlags) {
      uint8_t value = 0x5A;
      EXPECT_EQ(o.get(bad, 0, &value), o.getCode) << o.name << " " << bad;
      EXPECT_EQ(value, 0x5A) << o.name;
      uint8_t set = 1;
      EXPECT_EQ(o.set(bad, 0, &set), o.setCode) << o.name << " " << bad;
    }
    int32_t scheme = 0x5A5A;
    EXPECT_EQ(ZEPGetValidateOnLoad(bad, 0, &scheme), DZ_E_GET_VALIDATE_ON_LOAD);
    EXPECT_EQ(scheme, 0x5A5A);
    int32_t always = 1;
    EXPECT_EQ(ZEPSetValidateOnLoad(bad, 0, &always), DZ_E_SET_VALIDATE_ON_LOAD);
  }
  // The session's own options were not touched by any of that.
  EXPECT_EQ(GetScheme(s), 0);
  // kFlags[1] is DoNamespaces, which the loop tried to set to 1 through every bad handle.
  EXPECT_EQ(GetFlag(kFlags[1], s), 0);
  // Closed so the fixture's handle count matches again in TearDown.
  for (uint64_t h : {element, docNode}) ZEPNodeClose(h);
  ZEPNodeListClose(list);
}

TEST_F(Options, NullValuePointerIsAFailure) {
  th::Session s;
  for (const FlagOption &o : kFlags) {
    EXPECT_EQ(o.get(s, 0, nullptr), DZ_E_FAILURE) << o.name;
    EXPECT_EQ(o.set(s, 0, nullptr), DZ_E_FAILURE) << o.name;
  }
  EXPECT_EQ(ZEPGetValidateOnLoad(s, 0, nullptr), DZ_E_FAILURE);
  EXPECT_EQ(ZEPSetValidateOnLoad(s, 0, nullptr), DZ_E_FAILURE);
  // A setter reports a handle that is no session before it looks at the
  // value.
  for (const FlagOption &o : kFlags) EXPECT_EQ(o.set(987654321, 0, nullptr), o.setCode) << o.name;
  EXPECT_EQ(ZEPSetValidateOnLoad(987654321, 0, nullptr), DZ_E_SET_VALIDATE_ON_LOAD);
}

// The status and the error lines of one load.
std::pair<int32_t, std::string> LoadText(uint64_t session, const std::string &xml) {
  // exc receives the exception output of the load, which is not checked here.
  th::Str text(xml), errors, exc;
  int32_t status = ZEPLoadString(session, &text, &errors, &exc);
  return {status, errors.text()};
}

TEST_F(Options, ValidationReportsErrorsOnlyWhenOn) {
  const std::string invalid = "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]><r><b/></r>";
  th::Session s;
  // 0 turns validation off, 1 always validates, and 2 validates automatically, which here means it
  // validates, since the document has an internal DTD.
  for (int32_t scheme : {0, 1, 2}) {
    ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &scheme), 0);
    auto [status, errors] = LoadText(s, invalid);
    if (scheme == 0) {
      EXPECT_EQ(status, 0) << errors;
      EXPECT_EQ(errors, "");
    } else {
      EXPECT_EQ(status, DZ_E_PARSE) << "scheme " << scheme;
      // The match pins the exact line, column and message text as well as the CRLF that ends each
      // error line.
      EXPECT_THAT(errors, HasSubstr("Line 1, Column 55,  Message: no declaration found for element 'b'\r\n"));
    }
  }
}

TEST_F(Options, IgnorableWhitespaceIsKeptOrDropped) {
  const std::string xml = "<!DOCTYPE r [<!ELEMENT r (a,a)><!ELEMENT a EMPTY>]><r>\n  <a/>\n  <a/>\n</r>";
  // A fresh session on each pass keeps the previous pass's settings from carrying over.
  for (uint8_t preserve : {0, 1}) {
    th::Session s;
    int32_t always = 1;
    ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &always), 0);  // whitespace is ignorable only where the DTD is applied
    ASSERT_EQ(ZEPSetPreserveWhitespace(s, 0, &preserve), 0);
    s.Load(xml);
    uint64_t root = 0;
    ASSERT_EQ(ZEPGetLastChild(s, 0, &root), 0);
    th::Arr children;
    ASSERT_EQ(ZEPGetChildNodes(root, 0, &children), 0);
    // With preserving on, root r has its two a elements plus three whitespace text nodes, before
    // the first a, between the two, and before the closing tag, giving 5; without it, only the 2
    // elements remain.
    EXPECT_EQ(children.count(), preserve != 0 ? 5u : 2u);
    for (uint64_t child : children.items()) ZEPNodeClose(child);
    ZEPNodeClose(root);
  }
}

TEST_F(Options, NamespacesAreProcessedOnlyWhenOn) {
  for (uint8_t namespaces : {0, 1}) {
    th::Session s;
    ASSERT_EQ(ZEPSetDoNamespaces(s, 0, &namespaces), 0);
    s.Load("<p:a xmlns:p='urn:x'/>");
    uint64_t root = 0;
    ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
    // Both start as "before", so a null result proves the getter overwrote them rather than
    // leaving them alone.
    th::Str uri("before"), local("before");
    EXPECT_EQ(ZEPGetNamespaceName(root, 0, &uri), 0);
    EXPECT_EQ(ZEPGetBaseName(root, 0, &local), 0);
    if (namespaces != 0) {
      EXPECT_EQ(uri.text(), "urn:x");
      EXPECT_EQ(local.text(), "a");
    } else {
      // Without namespace processing, the element has neither a namespace URI nor a local name,
      // and both getters report null.
      EXPECT_TRUE(uri.null());
      EXPECT_TRUE(local.null());
    }
    ZEPNodeClose(root);
  }
}

// An external DTD that cannot be read is skipped, unless the parse validates.
TEST_F(Options, ExternalDTDIsReadOnlyWhenAsked) {
  th::TempDir dir;
  // The DTD path lies in a new temporary directory where no such file is created, so it can never
  // be read.
  const std::string xml = "<!DOCTYPE a SYSTEM '" + (dir / "missing.dtd") + "'><a/>";
  th::Session s;
  uint8_t load = 0;
  ASSERT_EQ(ZEPSetLoadExternalDTD(s, 0, &load), 0);
  EXPECT_EQ(LoadText(s, xml).first, 0);
  load = 1;
  ASSERT_EQ(ZEPSetLoadExternalDTD(s, 0, &load), 0);
  // Asking for the external DTD alone still does not fail the load while validation is off.
  EXPECT_EQ(LoadText(s, xml).first, 0);
  int32_t always = 1;
  ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &always), 0);
  auto [status, errors] = LoadText(s, xml);
  EXPECT_EQ(status, DZ_E_PARSE);
  // The error lines name the path of the DTD that could not be read.
  EXPECT_THAT(errors, HasSubstr(dir / "missing.dtd"));
}

}  // namespace
