// Serializing nodes to host strings, saving documents to files, and the
// document encoding.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testhost.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

class Serialize : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), live_); }
  const int64_t live_ = QxLiveHandles();
};

const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Xml(uint64_t node, bool pretty = false) {
  th::Str out("before");
  EXPECT_EQ(pretty ? ZEPGetXMLPP(node, &out) : ZEPGetXML(node, &out), 0);
  return out.text();
}

std::string Encoding(uint64_t session) {
  th::Str out;
  EXPECT_EQ(ZEPGetEncoding(session, 0, &out), 0);
  return out.null() ? "(absent)" : out.text();
}

int32_t SetEncoding(uint64_t session, const std::string &name) {
  th::Str in(name);
  return ZEPSetEncoding(session, 0, &in);
}

uint64_t First(uint64_t node) {
  uint64_t child = 0;
  EXPECT_EQ(ZEPGetFirstChild(node, 0, &child), 0);
  return child;
}

std::vector<std::string> Entries(const std::string &dir) {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

struct SaveResult {
  int32_t status;
  std::string message;
};

SaveResult Save(uint64_t session, const std::string &path, bool pretty = false) {
  th::Path p(path);
  th::Str message("untouched");
  int32_t status = pretty ? ZEPSaveFilePP(session, p, &message) : ZEPSaveFile(session, p, &message);
  EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
  return {status, message.text()};
}

// The bytes of ASCII or Latin-1 text in UTF-16, little-endian (the byte order
// of this platform).
std::string Utf16(const std::string &latin1) {
  std::string out;
  for (char c : latin1) {
    out.push_back(c);
    out.push_back('\0');
  }
  return out;
}

TEST_F(Serialize, WholeDocumentAndOneSubtree) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r a=\"1\"><c>t</c><d/></r>");
  EXPECT_EQ(Xml(s), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><r a=\"1\"><c>t</c><d/></r>");
  uint64_t r = First(s), c = First(r), t = First(c);
  EXPECT_EQ(Xml(r), "<r a=\"1\"><c>t</c><d/></r>");
  EXPECT_EQ(Xml(c), "<c>t</c>");
  EXPECT_EQ(Xml(t), "t");
  for (uint64_t h : {t, c, r}) ZEPNodeClose(h);
}

TEST_F(Serialize, PrettyPrintedOutputIndentsTheSameDocument) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r a=\"1\"><c>t</c><d/></r>");
  const std::string plain = Xml(s), pretty = Xml(s, true);
  EXPECT_NE(pretty, plain);
  EXPECT_THAT(pretty, StartsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?>\n<r a=\"1\">\n"));
  EXPECT_THAT(pretty, HasSubstr("\n  <c>t</c>\n"));
  EXPECT_THAT(pretty, HasSubstr("\n  <d/>\n"));
  // Without the layout it is the plain text.
  std::string squeezed;
  for (char ch : pretty)
    if (ch != '\n' && ch != ' ') squeezed += ch;
  std::string plainSqueezed;
  for (char ch : plain)
    if (ch != ' ') plainSqueezed += ch;
  EXPECT_EQ(squeezed, plainSqueezed);
}

TEST_F(Serialize, DocumentEncodingAppliesToEveryNode) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r><c>caf\xC3\xA9</c></r>");
  EXPECT_EQ(Encoding(s), "UTF-8");
  uint64_t r = First(s), c = First(r), t = First(c), docNode = 0;
  ASSERT_EQ(ZEPGetParentNode(r, 0, &docNode), 0);
  EXPECT_EQ(Xml(c), "<c>caf\xC3\xA9</c>");

  ASSERT_EQ(SetEncoding(s, "ISO-8859-1"), 0);
  EXPECT_EQ(Encoding(s), "ISO-8859-1");
  const std::string latin1Doc = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" standalone=\"no\" ?><r><c>caf\xE9</c></r>";
  EXPECT_EQ(Xml(s), latin1Doc);
  EXPECT_EQ(Xml(docNode), latin1Doc);  // the document node reached by navigation
  EXPECT_EQ(Xml(r), "<r><c>caf\xE9</c></r>");
  EXPECT_EQ(Xml(t), "caf\xE9");
  EXPECT_THAT(Xml(s, true), HasSubstr("<c>caf\xE9</c>"));
  for (uint64_t h : {t, c, r, docNode}) ZEPNodeClose(h);

  // A new document brings its own encoding.
  s.Load("<?xml version=\"1.0\" encoding=\"US-ASCII\"?><n/>");
  EXPECT_EQ(Encoding(s), "US-ASCII");
}

TEST_F(Serialize, Utf16OutputArrivesWhole) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r><c>caf\xC3\xA9</c></r>");
  ASSERT_EQ(SetEncoding(s, "UTF-16"), 0);
  uint64_t r = First(s), c = First(r);
  EXPECT_EQ(Xml(c), Utf16("<c>caf\xE9</c>"));
  // A whole document starts with the byte-order mark XML requires of UTF-16.
  EXPECT_EQ(Xml(s), "\xFF\xFE" + Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?><r><c>caf\xE9</c></r>"));
  for (uint64_t h : {c, r}) ZEPNodeClose(h);
}

TEST_F(Serialize, EncodingNamesOfTheWrongFormAreRejected) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r/>");
  for (const char *bad : {"", "8bit", "-utf", "UTF 8", "UTF8?"}) {
    EXPECT_EQ(SetEncoding(s, bad), DZ_DOM_INVALID_CHARACTER) << bad;
    EXPECT_EQ(Encoding(s), "UTF-8") << bad;
  }
  th::Str none;
  EXPECT_EQ(ZEPSetEncoding(s, 0, &none), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(Encoding(s), "UTF-8");
}

// A well-formed name the writer cannot produce fails at the next write, which
// leaves its output alone.
TEST_F(Serialize, UnknownEncodingFailsTheWrite) {
  th::TempDir dir;
  th::Session s;
  s.Load(std::string(kDecl) + "<r/>");
  ASSERT_EQ(SetEncoding(s, "x-no-such-encoding"), 0);
  th::Str out("before");
  EXPECT_EQ(ZEPGetXML(s, &out), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(out.text(), "before");
  SaveResult saved = Save(s, dir / "out.xml");
  EXPECT_EQ(saved.status, DZ_E_SAVE_FAILED);
  EXPECT_EQ(saved.message, "Failed to write file");
  EXPECT_TRUE(Entries(dir.path()).empty());
}

TEST_F(Serialize, AbsentEncodingIsANullString) {
  th::Session s;
  th::Str out("before");
  EXPECT_EQ(ZEPGetEncoding(s, 0, &out), 0);  // the empty document of a new session
  EXPECT_TRUE(out.null());
  s.Load("<r/>");
  th::Str again("before");
  EXPECT_EQ(ZEPGetEncoding(s, 0, &again), 0);
  EXPECT_TRUE(again.null());
}

TEST_F(Serialize, EncodingFunctionsRejectWhatIsNoSession) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r/>");
  uint64_t r = First(s), docNode = 0, list = 0;
  ASSERT_EQ(ZEPGetParentNode(r, 0, &docNode), 0);
  ASSERT_EQ(ZEPGetChildNodeList(s, 0, &list), 0);
  for (uint64_t bad : {uint64_t{0}, uint64_t{987654321}, r, docNode, list}) {
    th::Str out("before");
    EXPECT_EQ(ZEPGetEncoding(bad, 0, &out), DZ_E_NOT_SESSION) << bad;
    EXPECT_EQ(out.text(), "before");
    EXPECT_EQ(SetEncoding(bad, "ISO-8859-1"), DZ_E_NOT_SESSION) << bad;
  }
  EXPECT_EQ(Encoding(s), "UTF-8");
  EXPECT_EQ(ZEPGetEncoding(s, 0, nullptr), DZ_E_FAILURE);
  ZEPNodeListClose(list);
  for (uint64_t h : {r, docNode}) ZEPNodeClose(h);
}

TEST_F(Serialize, UnusableHandlesClearTheOutput) {
  th::Session s;
  s.Load("<r a='1'/>");
  uint64_t r = First(s), list = 0, map = 0, stale = 0;
  ASSERT_EQ(ZEPGetChildNodeList(r, 0, &list), 0);
  ASSERT_EQ(ZEPGetAttributes(r, 0, &map), 0);
  {
    th::Session other;
    other.Load("<gone/>");
    stale = First(other);
  }
  for (auto write : {ZEPGetXML, ZEPGetXMLPP}) {
    for (uint64_t bad : {uint64_t{0}, uint64_t{987654321}, list, map, stale}) {
      th::Str out("before");
      EXPECT_EQ(write(bad, &out), DZ_E_GET_XML) << bad;
      EXPECT_TRUE(out.null());
    }
    EXPECT_EQ(write(s, nullptr), DZ_E_FAILURE);
  }
  ZEPNodeListClose(list);
  ZEPNamedNodeMapClose(map);
  for (uint64_t h : {r, stale}) ZEPNodeClose(h);
}

TEST_F(Serialize, NameTheEncodingCannotHoldFailsTheStringWrite) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r><\xE4\xB8\xAD/></r>");
  ASSERT_EQ(SetEncoding(s, "ISO-8859-1"), 0);
  th::Str out("before");
  EXPECT_EQ(ZEPGetXML(s, &out), DZ_DOM_INVALID_CHARACTER);
  EXPECT_EQ(out.text(), "before");
  // Text the encoding cannot hold becomes a character reference instead.
  th::Session text;
  text.Load(std::string(kDecl) + "<r>\xE4\xB8\xAD</r>");
  ASSERT_EQ(SetEncoding(text, "ISO-8859-1"), 0);
  EXPECT_THAT(Xml(text), HasSubstr("<r>&#x4E2D;</r>"));
}

TEST_F(Serialize, SavedFileHoldsWhatTheStringFunctionsGive) {
  th::TempDir dir;
  th::Session s;
  s.Load(std::string(kDecl) + "<r a=\"1\"><c>caf\xC3\xA9</c><d/></r>");
  SaveResult plain = Save(s, dir / "plain.xml");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.message, "untouched");
  EXPECT_EQ(th::ReadFile(dir / "plain.xml"), Xml(s));
  SaveResult pretty = Save(s, dir / "pretty.xml", true);
  EXPECT_EQ(pretty.status, 0);
  EXPECT_EQ(th::ReadFile(dir / "pretty.xml"), Xml(s, true));
  ASSERT_EQ(SetEncoding(s, "UTF-16"), 0);
  EXPECT_EQ(Save(s, dir / "plain.xml").status, 0);  // replaces the earlier file
  EXPECT_EQ(th::ReadFile(dir / "plain.xml"), Xml(s));
  EXPECT_EQ(Entries(dir.path()), (std::vector<std::string>{"plain.xml", "pretty.xml"}));
}

TEST_F(Serialize, SavingIntoAMissingDirectoryFails) {
  th::TempDir dir;
  th::Session s;
  s.Load("<r/>");
  for (bool pretty : {false, true}) {
    SaveResult saved = Save(s, dir / "no/such/dir/out.xml", pretty);
    EXPECT_EQ(saved.status, DZ_E_SAVE_FAILED);
    EXPECT_EQ(saved.message, "Failed to write file");
  }
  th::Path path(dir / "missing/out.xml");
  th::Str message;  // a null handle gets a new string
  EXPECT_EQ(ZEPSaveFile(s, path, &message), DZ_E_SAVE_FAILED);
  EXPECT_EQ(message.text(), "Failed to write file");
  EXPECT_TRUE(Entries(dir.path()).empty());
}

// The writer stops at a name the encoding cannot hold, after part of the
// document; the file saved before stays exactly as it was.
TEST_F(Serialize, FailedSaveLeavesTheEarlierFileAsItWas) {
  th::TempDir dir;
  const std::string target = dir / "doc.xml";
  th::Session good;
  good.Load(std::string(kDecl) + "<r><first>saved earlier</first></r>");
  ASSERT_EQ(Save(good, target).status, 0);
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string before = th::ReadFile(target);

  th::Session bad;
  bad.Load(std::string(kDecl) + "<r><first>long enough to be written</first><\xE4\xB8\xAD/></r>");
  ASSERT_EQ(SetEncoding(bad, "ISO-8859-1"), 0);
  for (bool pretty : {false, true}) {
    SaveResult saved = Save(bad, target, pretty);
    EXPECT_EQ(saved.status, DZ_E_SAVE_FAILED);
    EXPECT_EQ(saved.message, "Failed to write file");
    EXPECT_EQ(th::ReadFile(target), before);
    EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"doc.xml"});  // no partial file is left
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
}

TEST_F(Serialize, SaveKeepsPermissionBitsAndWritesThroughLinks) {
  th::TempDir dir;
  const std::string target = dir / "doc.xml";
  th::WriteFile(target, "old");
  ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
  th::Session s;
  s.Load("<r/>");
  ASSERT_EQ(Save(s, target).status, 0);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(th::ReadFile(target), Xml(s));

  // A link to the file, and a link to a file not there yet.
  ASSERT_EQ(::symlink("doc.xml", (dir / "link.xml").c_str()), 0);
  ASSERT_EQ(::symlink("new.xml", (dir / "dangling.xml").c_str()), 0);
  s.Load("<updated/>");
  ASSERT_EQ(Save(s, dir / "link.xml").status, 0);
  ASSERT_EQ(Save(s, dir / "dangling.xml").status, 0);
  for (const char *link : {"link.xml", "dangling.xml"}) {
    ASSERT_EQ(::lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  EXPECT_EQ(th::ReadFile(target), Xml(s));
  EXPECT_EQ(th::ReadFile(dir / "new.xml"), Xml(s));
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}

TEST_F(Serialize, NewFileGetsTheUsualMode) {
  th::TempDir dir;
  const mode_t mask = ::umask(022);
  ::umask(mask);
  th::Session s;
  s.Load("<r/>");
  ASSERT_EQ(Save(s, dir / "new.xml").status, 0);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "new.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0666u & ~mask);
}

// Where no file can be made beside the target, the target is written itself.
TEST_F(Serialize, ReadOnlyDirectoryIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "directory permissions do not bind the superuser";
  th::TempDir dir;
  const std::string sub = dir / "locked";
  ASSERT_EQ(::mkdir(sub.c_str(), 0755), 0);
  th::WriteFile(sub + "/doc.xml", "old");
  ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
  th::Session s;
  s.Load("<r/>");
  EXPECT_EQ(Save(s, sub + "/doc.xml").status, 0);
  EXPECT_EQ(th::ReadFile(sub + "/doc.xml"), Xml(s));
  EXPECT_EQ(Entries(sub), std::vector<std::string>{"doc.xml"});
  ::chmod(sub.c_str(), 0755);
}

// A CDATA section holding "]]>" is written as several sections that read back
// as the same text, plain and pretty, in a file and in a string; in an
// encoding that lacks some of its characters as well. The writer's warning
// about the split never fails a save.
TEST_F(Serialize, CDataHoldingTheEndMarkerReadsBackWhole) {
  const std::string datas[] = {"a]]>b", "]]>", "]]>]]>", "x]]]>y", "]]>>", "]]]]>>>", "caf\xC3\xA9]]>\xE2\x82\xAC"};
  for (const char *encoding : {"UTF-8", "ISO-8859-1"}) {
    for (bool pretty : {false, true}) {
      for (const std::string &text : datas) {
        SCOPED_TRACE(std::string(encoding) + (pretty ? " pretty: " : ": ") + text);
        th::TempDir dir;
        th::Session s;
        s.Load("<r/>");
        ASSERT_EQ(SetEncoding(s, encoding), 0);
        th::Str data(text);
        uint64_t root = First(s), section = 0;
        ASSERT_EQ(ZEPCreateCDATASection(s, &data, &section), 0);
        ASSERT_EQ(ZEPAppendChild(root, section), 0);
        SaveResult saved = Save(s, dir / "cdata.xml", pretty);
        EXPECT_EQ(saved.status, 0);
        EXPECT_EQ(saved.message, "untouched");
        const std::string written = th::ReadFile(dir / "cdata.xml");
        EXPECT_EQ(written, Xml(s, pretty));
        th::Session again;
        th::Path path(dir / "cdata.xml");
        th::Str errors, exc;
        ASSERT_EQ(ZEPLoadFile(again, path, &errors, &exc), 0) << written;
        th::Str content;
        const uint64_t readBack = First(again);
        ASSERT_EQ(ZEPGetText(readBack, &content), 0);
        EXPECT_EQ(content.text(), text) << written;
        for (uint64_t h : {section, root, readBack}) ZEPNodeClose(h);
      }
    }
  }
}

TEST_F(Serialize, SaveRejectsWhatIsNoSessionAndBadPaths) {
  th::TempDir dir;
  th::Session s;
  s.Load("<r/>");
  uint64_t r = First(s), list = 0;
  ASSERT_EQ(ZEPGetChildNodeList(s, 0, &list), 0);
  th::Path good(dir / "out.xml");
  HostPath blank = QxPathEmpty(), invalid = QxPathInvalid();
  struct Case {
    uint64_t handle;
    HostPath path;
    int32_t code;
  };
  for (auto save : {ZEPSaveFile, ZEPSaveFilePP}) {
    for (const Case &c : std::vector<Case>{{0, good, DZ_E_SAVE_FILE},
                                           {987654321, good, DZ_E_SAVE_FILE},
                                           {r, good, DZ_E_SAVE_FILE},
                                           {list, good, DZ_E_SAVE_FILE},
                                           {s, blank, DZ_E_SAVE_FILE_PATH},
                                           {s, invalid, DZ_E_SAVE_FILE_PATH}}) {
      th::Str message("untouched");
      EXPECT_EQ(save(c.handle, c.path, &message), c.code) << c.handle;
      EXPECT_EQ(message.text(), "untouched");
      EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
    }
    EXPECT_EQ(save(s, good, nullptr), DZ_E_FAILURE);
  }
  EXPECT_TRUE(Entries(dir.path()).empty());
  QxPathFree(blank);
  ZEPNodeListClose(list);
  ZEPNodeClose(r);
}

// Host memory running out: the string store reports the host's status and
// leaves the output null; a path the host cannot convert writes nothing.
TEST_F(Serialize, HostThatCannotSupplyMemory) {
  th::TempDir dir;
  th::Session s;
  s.Load(std::string(kDecl) + "<r/>");
  th::Str out("before"), encoding("before");
  QxFailAfter(1);
  EXPECT_EQ(ZEPGetXML(s, &out), QXRT_NO_MEMORY);
  EXPECT_TRUE(out.null());
  QxFailAfter(1);
  EXPECT_EQ(ZEPGetEncoding(s, 0, &encoding), QXRT_NO_MEMORY);
  EXPECT_TRUE(encoding.null());
  th::Path path(dir / "out.xml");
  th::Str message("untouched");
  QxFailAfter(1);
  EXPECT_EQ(ZEPSaveFile(s, path, &message), DZ_E_FAILURE);
  QxFailAfter(0);
  EXPECT_EQ(message.text(), "untouched");
  EXPECT_TRUE(Entries(dir.path()).empty());
  EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
}

TEST_F(Serialize, LoadSaveLoadGivesAnEqualDocument) {
  const std::string xml = std::string(kDecl) +
                          "<!DOCTYPE doc [<!ENTITY who 'world'>]>\n"
                          "<doc xmlns='urn:d' xmlns:x='urn:x' x:id='1'>\n"
                          "  <!-- a comment -->\n"
                          "  <?tool run?>\n"
                          "  <x:item n='2'>hello &who; caf\xC3\xA9</x:item>\n"
                          "  <![CDATA[<raw> & text]]>\n"
                          "</doc>\n";
  th::TempDir dir;
  th::Session first, second;
  uint8_t on = 1;
  for (uint64_t s : {uint64_t{first}, uint64_t{second}}) ASSERT_EQ(ZEPSetDoNamespaces(s, 0, &on), 0);
  first.Load(xml);
  ASSERT_EQ(Save(first, dir / "doc.xml").status, 0);
  th::Path path(dir / "doc.xml");
  th::Str errors, exc;
  ASSERT_EQ(ZEPLoadFile(second, path, &errors, &exc), 0) << errors.text();
  EXPECT_EQ(Xml(second), Xml(first));
  EXPECT_EQ(Encoding(second), Encoding(first));
  // The pretty-printed file is a well-formed document too.
  ASSERT_EQ(Save(first, dir / "pretty.xml", true).status, 0);
  th::Path prettyPath(dir / "pretty.xml");
  ASSERT_EQ(ZEPLoadFile(second, prettyPath, &errors, &exc), 0) << errors.text();
}

}  // namespace

namespace {

// An attribute node is written as it stands in its element: qualified name,
// escaped value, in the document's encoding.
TEST_F(Serialize, AttributeIsWrittenAsNameEqualsValue) {
  th::Session s;
  s.Load("<?xml version='1.0' encoding='ISO-8859-1'?><r xmlns:p='urn:p' p:a='1 &amp; &lt;&quot;&#xE9;' number='0'/>");
  uint64_t r = First(s), map = 0;
  ASSERT_EQ(ZEPGetAttributes(r, 0, &map), 0);
  std::vector<std::string> written;
  for (uint32_t i = 0; i < 3; ++i) {
    uint64_t attribute = 0;
    ASSERT_EQ(ZEPGetNamedNodeMapItem(map, i, &attribute), 0);
    written.push_back(Xml(attribute));
    EXPECT_EQ(Xml(attribute, true), written.back());
    ZEPNodeClose(attribute);
  }
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"number=\"0\"", "p:a=\"1 &amp; &lt;&quot;\xE9\"", "xmlns:p=\"urn:p\""}));
  ZEPNamedNodeMapClose(map);
  ZEPNodeClose(r);
}

}  // namespace
