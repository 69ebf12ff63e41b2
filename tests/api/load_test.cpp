// Loading documents from files and host strings into sessions.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using th::nodes::NameOf;

// Every test leaves the host with the blocks it had.
class Load : public ::testing::Test {
 protected:
  // live_ is set when the fixture is built, before the test body; TearDown runs after the body's
  // sessions and strings are destroyed, so their blocks must all be gone.
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), live_); }
  const int64_t live_ = QxLiveHandles();
};

// The name of the session's first child (its document element in these
// fixtures), or "" when the document is empty.
std::string RootName(uint64_t session) {
  uint64_t root = 0;
  EXPECT_EQ(ZEPGetFirstChild(session, 0, &root), 0);
  // Status 0 with handle 0 means the document has no child.
  if (root == 0) return "";
  std::string name = NameOf(root);
  ZEPNodeClose(root);
  return name;
}

// The status and parse-error output of one load from a string.
struct Outcome {
  int32_t status;
  bool errorsNull;
  std::string errors;
};

Outcome LoadText(uint64_t session, const std::string &xml) {
  // errors starts non-null so a successful load's freeing of it is visible; exc must come back
  // unchanged from every load this helper makes.
  th::Str text(xml), errors("left over"), exc("untouched");
  int32_t status = ZEPLoadString(session, &text, &errors, &exc);
  EXPECT_EQ(exc.text(), "untouched");
  return {status, errors.null(), errors.text()};
}

// True when `text` is one or more lines "Line <n>, Column <n>,  Message: <text>" each ending in CR LF.
bool IsMessageLines(const std::string &text) {
  size_t at = 0;
  // Matches piece at the current position and moves past it; once at the end, the empty rest
  // cannot match.
  auto literal = [&](const char *piece) {
    const size_t n = std::strlen(piece);
    if (text.compare(at, n, piece) != 0) return false;
    at += n;
    return true;
  };
  // Accepts a run of one or more digits.
  auto number = [&] {
    const size_t start = at;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
    return at > start;
  };
  // Each round reads one line; since the first literal cannot match empty text, "" returns false
  // and at least one line is required.
  do {
    if (!(literal("Line ") && number() && literal(", Column ") && number() && literal(",  Message: "))) return false;
    const size_t end = text.find("\r\n", at);
    if (end == std::string::npos || end == at || text.find_first_of("\r\n", at) != end) return false;
    at = end + 2;
  } while (at < text.size());
  return true;
}

TEST_F(Load, StringBecomesTheSessionDocument) {
  th::Session s;
  th::Str text("<root a='1'><child>text</child></root>"), errors("left over"), exc("untouched");
  ASSERT_EQ(ZEPLoadString(s, &text, &errors, &exc), 0);
  EXPECT_TRUE(errors.null());  // an existing block was freed
  EXPECT_EQ(exc.text(), "untouched");
  EXPECT_EQ(RootName(s), "root");
}

TEST_F(Load, FileBecomesTheSessionDocument) {
  th::TempDir dir;
  th::WriteFile(dir / "doc.xml", "<?xml version='1.0'?>\n<file><item/></file>\n");
  th::Session s;
  th::Path path(dir / "doc.xml");
  th::Str errors("left over"), exc("untouched");
  ASSERT_EQ(ZEPLoadFile(s, path, &errors, &exc), 0);
  EXPECT_TRUE(errors.null());
  EXPECT_EQ(exc.text(), "untouched");
  EXPECT_EQ(RootName(s), "file");
  // The file load must leave the DOM Mutex unheld by this thread.
  EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
}

TEST_F(Load, MissingFileReportsOneLineAndKeepsTheDocument) {
  th::TempDir dir;
  th::Session s;
  s.Load("<kept/>");
  th::Path path(dir / "missing.xml");
  th::Str errors, exc("untouched");
  EXPECT_EQ(ZEPLoadFile(s, path, &errors, &exc), DZ_E_PARSE);
  EXPECT_TRUE(IsMessageLines(errors.text())) << errors.text();
  EXPECT_THAT(errors.text(), StartsWith("Line 0, Column 0,  Message: "));
  EXPECT_THAT(errors.text(), HasSubstr(dir / "missing.xml"));
  EXPECT_EQ(exc.text(), "untouched");
  EXPECT_EQ(RootName(s), "kept");
}

TEST_F(Load, IllFormedStringGivesLinesOfTheExactFormat) {
  th::Session s;
  Outcome out = LoadText(s, "<a>\n  <b></a>");
  EXPECT_EQ(out.status, DZ_E_PARSE);
  EXPECT_EQ(out.errors, "Line 2, Column 8,  Message: expected end of tag 'b'\r\n");
}

TEST_F(Load, RecoverableThenFatalErrorGiveOneLineEachInOrder) {
  th::Session s;
  int32_t always = 1;
  // With validation on, the undeclared b gives a recoverable error that lets the parse go on until
  // the mismatched end tag stops it; each error gives its own line, in that order.
  ASSERT_EQ(ZEPSetValidateOnLoad(s, 0, &always), 0);
  Outcome out = LoadText(s, "<!DOCTYPE r [<!ELEMENT r (a)><!ELEMENT a EMPTY>]>\n<r><b/>\n</x>");
  EXPECT_EQ(out.status, DZ_E_PARSE);
  EXPECT_EQ(out.errors,
            "Line 2, Column 6,  Message: no declaration found for element 'b'\r\n"
            "Line 3, Column 3,  Message: expected end of tag 'r'\r\n");
}

TEST_F(Load, PartialDocumentIsAdoptedAfterAFatalError) {
  th::Session s;
  s.Load("<old/>");
  Outcome out = LoadText(s, "<root><a>text</a><b></root>");
  EXPECT_EQ(out.status, DZ_E_PARSE);
  EXPECT_TRUE(IsMessageLines(out.errors)) << out.errors;
  // What the parser built before it stopped is now the session's document.
  uint64_t root = 0, a = 0, text = 0;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
  EXPECT_EQ(NameOf(root), "root");
  ASSERT_EQ(ZEPGetFirstChild(root, 0, &a), 0);
  EXPECT_EQ(NameOf(a), "a");
  ASSERT_EQ(ZEPGetFirstChild(a, 0, &text), 0);
  th::Str value;
  EXPECT_EQ(ZEPGetNodeValue(text, 0, &value), 0);
  EXPECT_EQ(value.text(), "text");
  for (uint64_t h : {text, a, root}) ZEPNodeClose(h);
}

TEST_F(Load, TextThatIsNoDocumentLeavesAnEmptyDocument) {
  th::Session s;
  s.Load("<old/>");
  Outcome out = LoadText(s, "not xml");
  EXPECT_EQ(out.status, DZ_E_PARSE);
  EXPECT_TRUE(IsMessageLines(out.errors)) << out.errors;
  // The parser still yields a document, with nothing in it.
  EXPECT_EQ(RootName(s), "");
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(s, 0, &type), 0);
  // 9 is the DOM node type code for a document, so the session still answers as a document with no
  // children.
  EXPECT_EQ(type, 9);
}

TEST_F(Load, NulInTheHostStringEndsTheText) {
  th::Session s;
  // Parsed whole, the second element would be a fatal error.
  Outcome out = LoadText(s, std::string("<a/>\0<b/>", 9));
  EXPECT_EQ(out.status, 0) << out.errors;
  EXPECT_TRUE(out.errorsNull);
  uint64_t root = 0, next = 7;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
  EXPECT_EQ(NameOf(root), "a");
  // No sibling after a, since the b past the NUL was never parsed.
  EXPECT_EQ(ZEPGetNextSibling(root, 0, &next), DZ_E_GET_NEXT_SIBLING);
  ZEPNodeClose(root);
}

TEST_F(Load, RejectionsTouchNoOutputAndNoDocument) {
  th::TempDir dir;
  th::WriteFile(dir / "other.xml", "<other/>");
  th::Session s;
  s.Load("<kept><c/></kept>");
  uint64_t element = 0, list = 0;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &element), 0);
  ASSERT_EQ(ZEPGetChildNodeList(element, 0, &list), 0);
  const uint64_t unregistered = 987654321;
  th::Path good(dir / "other.xml");
  HostPath blank = QxPathEmpty(), invalid = QxPathInvalid();

  // Calls are built with a fixed handle and path so every row can receive fresh outputs in the
  // same loop.
  auto loadFile = [](uint64_t h, HostPath p) {
    return [h, p](HostString *e, HostString *x) { return ZEPLoadFile(h, p, e, x); };
  };
  auto loadString = [](uint64_t h) {
    return [h](HostString *e, HostString *x) {
      th::Str text("<other/>");
      return ZEPLoadString(h, &text, e, x);
    };
  };
  struct Case {
    const char *what;
    std::function<int32_t(HostString *, HostString *)> call;
    int32_t code;
  };
  const std::vector<Case> cases = {
      {"file, handle 0", loadFile(0, good), DZ_E_LOAD_FILE},
      {"file, unregistered", loadFile(unregistered, good), DZ_E_LOAD_FILE},
      {"file, element", loadFile(element, good), DZ_E_LOAD_FILE},
      {"file, node list", loadFile(list, good), DZ_E_LOAD_FILE},
      {"file, blank path", loadFile(s, blank), DZ_E_LOAD_FILE_PATH},
      {"file, invalid path", loadFile(s, invalid), DZ_E_LOAD_FILE_PATH},
      {"string, handle 0", loadString(0), DZ_E_NOT_SESSION},
      {"string, unregistered", loadString(unregistered), DZ_E_NOT_SESSION},
      {"string, element", loadString(element), DZ_E_NOT_SESSION},
      {"string, node list", loadString(list), DZ_E_NOT_SESSION},
  };
  for (const Case &c : cases) {
    th::Str errors("errors before"), exc("exception before");
    EXPECT_EQ(c.call(&errors, &exc), c.code) << c.what;
    // A refusal writes neither output, leaves the document and the old element handle resolving,
    // and leaves the mutex unheld.
    EXPECT_EQ(errors.text(), "errors before") << c.what;
    EXPECT_EQ(exc.text(), "exception before") << c.what;
    EXPECT_EQ(RootName(s), "kept") << c.what;
    EXPECT_EQ(NameOf(element), "kept") << c.what;
    EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0) << c.what;
  }
  QxPathFree(blank);
  ZEPNodeListClose(list);
  ZEPNodeClose(element);
}

TEST_F(Load, PathTheHostCannotConvertIsAFailure) {
  th::TempDir dir;
  th::WriteFile(dir / "doc.xml", "<other/>");
  th::Session s;
  s.Load("<kept/>");
  th::Path path(dir / "doc.xml");
  th::Str errors("errors before"), exc("exception before");
  // The host is set to fail during the load, then set back with 0 before the checks make their own
  // host calls.
  QxFailAfter(1);
  EXPECT_EQ(ZEPLoadFile(s, path, &errors, &exc), DZ_E_FAILURE);
  QxFailAfter(0);
  EXPECT_EQ(errors.text(), "errors before");
  EXPECT_EQ(exc.text(), "exception before");
  EXPECT_EQ(RootName(s), "kept");
  EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
}

// Every handle into a replaced document stops resolving; new nodes get new
// numbers while the old ones are held; closing the old ones is harmless.
TEST_F(Load, HandlesIntoAReplacedDocumentAreInvalid) {
  th::Session s;
  s.Load("<root a='1'><child>text</child></root>");
  uint64_t root = 0, child = 0, text = 0, docNode = 0, list = 0, map = 0, clone = 0;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &root), 0);
  ASSERT_EQ(ZEPGetFirstChild(root, 0, &child), 0);
  ASSERT_EQ(ZEPGetFirstChild(child, 0, &text), 0);
  ASSERT_EQ(ZEPGetParentNode(root, 0, &docNode), 0);
  ASSERT_EQ(ZEPGetChildNodeList(root, 0, &list), 0);
  ASSERT_EQ(ZEPGetAttributes(root, 0, &map), 0);
  // The deep clone belongs to the old document too, so it must stop resolving as well.
  ASSERT_EQ(ZEPCloneNode(root, 1, &clone), 0);
  ASSERT_NE(clone, 0u);

  s.Load("<fresh><child/></fresh>");

  // Each failing getter still resets its output: name to null, type and parent to 0.
  for (uint64_t h : {root, child, text, docNode, clone}) {
    th::Str name("before");
    EXPECT_EQ(ZEPGetNodeName(h, 0, &name), DZ_E_GET_NODE_NAME) << h;
    EXPECT_TRUE(name.null());
    int32_t type = 5;
    EXPECT_EQ(ZEPGetNodeType(h, 0, &type), DZ_E_GET_NODE_TYPE) << h;
    EXPECT_EQ(type, 0);
    uint64_t parent = 5;
    EXPECT_EQ(ZEPGetParentNode(h, 0, &parent), DZ_E_GET_PARENT_NODE) << h;
    EXPECT_EQ(parent, 0u);
  }
  for (uint64_t h : {list, map}) {
    th::Str xml("before");
    EXPECT_EQ(ZEPGetXML(h, &xml), DZ_E_GET_XML) << h;
  }
  uint64_t fresh = 0, freshChild = 0;
  ASSERT_EQ(ZEPGetFirstChild(s, 0, &fresh), 0);
  ASSERT_EQ(ZEPGetFirstChild(fresh, 0, &freshChild), 0);
  // The new nodes get numbers different from every old handle while the old ones are still held.
  for (uint64_t old : {root, child, text, docNode, list, map, clone}) {
    EXPECT_NE(fresh, old);
    EXPECT_NE(freshChild, old);
  }
  EXPECT_EQ(NameOf(fresh), "fresh");
  // Old handles are closed after the replacement, which must not disturb the host block count
  // checked in TearDown.
  for (uint64_t h : {root, child, text, docNode, clone, fresh, freshChild}) ZEPNodeClose(h);
  ZEPNodeListClose(list);
  ZEPNamedNodeMapClose(map);
}

// The lines of one parse are never delivered by another.
TEST_F(Load, EachParseReportsOnlyItsOwnMessages) {
  const std::string first = "<a><b></a>", second = "<x>\n\n<y></x>";
  std::string secondAlone;
  {
    th::Session fresh;
    // second's lines from a fresh session are the reference for the same text in a reused one.
    secondAlone = LoadText(fresh, second).errors;
  }
  ASSERT_TRUE(IsMessageLines(secondAlone)) << secondAlone;

  th::Session s;
  Outcome one = LoadText(s, first);
  EXPECT_EQ(one.status, DZ_E_PARSE);
  EXPECT_THAT(one.errors, HasSubstr("'b'"));
  Outcome two = LoadText(s, second);
  EXPECT_EQ(two.status, DZ_E_PARSE);
  // Matching the reference exactly shows no line of the first parse carried over.
  EXPECT_EQ(two.errors, secondAlone);

  th::TempDir dir;
  th::WriteFile(dir / "bad.xml", first);
  th::Path path(dir / "bad.xml");
  th::Str errors, exc;
  EXPECT_EQ(ZEPLoadFile(s, path, &errors, &exc), DZ_E_PARSE);
  // The same text read from a file gives the same lines as the string load did.
  EXPECT_EQ(errors.text(), one.errors);

  Outcome good = LoadText(s, "<good/>");
  // A clean load after failed ones reports status 0 and null errors.
  EXPECT_EQ(good.status, 0);
  EXPECT_TRUE(good.errorsNull);
}

}  // namespace

namespace {

// A directory is not a document: the path is refused and nothing is parsed.
TEST(LoadPath, DirectoryIsRefusedAsAPath) {
  th::Session s;
  th::TempDir dir;
  th::Path path(dir.path());
  th::Str errors("kept"), exc("kept");
  // The directory is refused as a path before any parse, and both outputs keep their values.
  EXPECT_EQ(ZEPLoadFile(s, path, &errors, &exc), DZ_E_LOAD_FILE_PATH);
  EXPECT_EQ(errors.text(), "kept");
  EXPECT_EQ(exc.text(), "kept");
}

}  // namespace
