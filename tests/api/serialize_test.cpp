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

#include "support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using th::nodes::First;
using th::nodes::Xml;

class Serialize : public ::testing::Test {
 protected:
  // live_ is read when the fixture is constructed, so every test must close each handle it opens.
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), live_); }
  const int64_t live_ = QxLiveHandles();
};

// Has no standalone attribute. The written declarations in the tests show the writer adding
// standalone="no" and a space before "?>".
const char kDecl[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

std::string Encoding(uint64_t session) {
  th::Str out;
  EXPECT_EQ(ZEPGetEncoding(session, 0, &out), 0);
  // A null output becomes "(absent)", which keeps an absent encoding apart from an empty name in
  // comparisons.
  return out.null() ? "(absent)" : out.text();
}

// The status comes back unchecked, so tests can expect rejections.
int32_t SetEncoding(uint64_t session, const std::string &name) {
  th::Str in(name);
  return ZEPSetEncoding(session, 0, &in);
}

// Names are sorted, so comparisons do not depend on directory order. The tests use this to show
// that no temporary or partial file stays beside a target.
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
  // Preset to "untouched", so a test can see whether the save wrote a message. A successful save
  // leaves it as it is.
  th::Str message("untouched");
  int32_t status = pretty ? ZEPSaveFilePP(session, p, &message) : ZEPSaveFile(session, p, &message);
  // Whether the save succeeds or fails, this thread must not still hold the DOM mutex afterwards.
  EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
  return {status, message.text()};
}

// The bytes of ASCII or Latin-1 text in UTF-16, little-endian (the byte order
// of this platform).
std::string Utf16(const std::string &latin1) {
  // Each byte is followed by a zero byte, which gives UTF-16LE for characters below 256 only. A
  // byte such as \xE9 is kept as it is, even where char is signed.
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
  // The whole document is written with standalone="no" added, and the subtrees below without any
  // declaration.
  EXPECT_EQ(Xml(s), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\" ?><r a=\"1\"><c>t</c><d/></r>");
  // First gives the first child. The three handles are closed at the end, innermost first.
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
  // The document node is reached as the root's parent, a handle of its own apart from the session.
  ASSERT_EQ(ZEPGetParentNode(r, 0, &docNode), 0);
  EXPECT_EQ(Xml(c), "<c>caf\xC3\xA9</c>");

  // Changing the session's encoding changes the declaration and the bytes of every node written
  // afterwards. The two-byte UTF-8 sequence becomes the single byte \xE9.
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
  // A single node is written in UTF-16 without a byte-order mark.
  EXPECT_EQ(Xml(c), Utf16("<c>caf\xE9</c>"));
  // A whole document starts with the byte-order mark XML requires of UTF-16.
  EXPECT_EQ(Xml(s), "\xFF\xFE" + Utf16("<?xml version=\"1.0\" encoding=\"UTF-16\" standalone=\"no\" ?><r><c>caf\xE9</c></r>"));
  for (uint64_t h : {c, r}) ZEPNodeClose(h);
}

TEST_F(Serialize, EncodingNamesOfTheWrongFormAreRejected) {
  th::Session s;
  s.Load(std::string(kDecl) + "<r/>");
  // Each bad name is refused, and the encoding stays "UTF-8" after every attempt; a null string at
  // 637 is refused the same way.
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
  // The name has a valid form, so it is accepted here. The failure shows only when something is
  // written: the string output stays "before", and the save leaves the directory empty.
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
  // A new session's document, and a document loaded without a declaration, both report a null
  // encoding rather than a name.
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
  // 0, an unknown number, an element, the document node and a node list are all refused as no
  // session, and the output stays "before". A null output pointer gives DZ_E_FAILURE instead.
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
    // other is closed at the end of this block, so stale is left holding a node of a document that
    // no longer exists.
    th::Session other;
    other.Load("<gone/>");
    stale = First(other);
  }
  // Unlike encoding failures, which leave the output as it was, an unusable handle sets the output
  // to null, for both writers.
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
  // A name the encoding cannot hold fails the whole write and leaves out as "before". The same
  // character in text, at 720, becomes a character reference.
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
  // The file must match the string output byte for byte, plainly and in the pretty form.
  EXPECT_EQ(th::ReadFile(dir / "plain.xml"), Xml(s));
  SaveResult pretty = Save(s, dir / "pretty.xml", true);
  EXPECT_EQ(pretty.status, 0);
  EXPECT_EQ(th::ReadFile(dir / "pretty.xml"), Xml(s, true));
  ASSERT_EQ(SetEncoding(s, "UTF-16"), 0);
  // After the switch to UTF-16, the same path is replaced, and the directory still holds only the
  // two files.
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
  // A null Str receives a new string holding the message.
  th::Str message;  // a null handle gets a new string
  EXPECT_EQ(ZEPSaveFile(s, path, &message), DZ_E_SAVE_FAILED);
  EXPECT_EQ(message.text(), "Failed to write file");
  // Neither the missing directories nor a file were created.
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
  // The mode is set before the failing save, so the test can check that the failed save kept it.
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  const std::string before = th::ReadFile(target);

  th::Session bad;
  // The first element comes before the unwritable name, so the writer fails after part of the
  // output. A save that truncated the target would change it.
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
  // The target has mode 0604 before the save, to show that replacing the file keeps those bits.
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
  // umask can only be read by setting it, so the old mask is set straight back. A new file is then
  // expected to get 0666 minus that mask.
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
  // The directory is made unwritable while doc.xml itself stays writable. The save must still
  // succeed, with no other entry made. The mode is restored at the end so the directory can be
  // removed.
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
  // Single, repeated and overlapping end markers, extra brackets and angle brackets around them,
  // and non-ASCII text on both sides.
  const std::string datas[] = {"a]]>b", "]]>", "]]>]]>", "x]]]>y", "]]>>", "]]]]>>>", "caf\xC3\xA9]]>\xE2\x82\xAC"};
  for (const char *encoding : {"UTF-8", "ISO-8859-1"}) {
    for (bool pretty : {false, true}) {
      for (const std::string &text : datas) {
        SCOPED_TRACE(std::string(encoding) + (pretty ? " pretty: " : ": ") + text);
        // Every combination of encoding, layout and text gets its own directory and session.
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
        // The saved file is loaded into a fresh session. The text of its root, all its sections
        // joined, must equal the data the section was built with.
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
  // One path is empty and one cannot be converted; each is refused with DZ_E_SAVE_FILE_PATH, while
  // bad handles get DZ_E_SAVE_FILE.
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
      // Every refusal leaves the message "untouched" and the DOM mutex released, and writes no
      // file.
      EXPECT_EQ(save(c.handle, c.path, &message), c.code) << c.handle;
      EXPECT_EQ(message.text(), "untouched");
      EXPECT_EQ(QxMutexHeldByMe(QxMutexByName("DOM Mutex")), 0);
    }
    // A null message pointer is refused with DZ_E_FAILURE.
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
  // Each call follows a QxFailAfter(1), so the host fails to supply memory during that call. The
  // string functions pass on QXRT_NO_MEMORY and null their output. The save returns DZ_E_FAILURE,
  // keeps its message and writes no file.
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
  // Namespace processing is turned on in both sessions before loading, so the second reads the
  // saved file as the first read the original.
  for (uint64_t s : {uint64_t{first}, uint64_t{second}}) ASSERT_EQ(ZEPSetDoNamespaces(s, 0, &on), 0);
  first.Load(xml);
  ASSERT_EQ(Save(first, dir / "doc.xml").status, 0);
  th::Path path(dir / "doc.xml");
  th::Str errors, exc;
  ASSERT_EQ(ZEPLoadFile(second, path, &errors, &exc), 0) << errors.text();
  // Saving and loading again gives the same serialized text and the same encoding.
  EXPECT_EQ(Xml(second), Xml(first));
  EXPECT_EQ(Encoding(second), Encoding(first));
  // The pretty-printed file is a well-formed document too.
  ASSERT_EQ(Save(first, dir / "pretty.xml", true).status, 0);
  th::Path prettyPath(dir / "pretty.xml");
  ASSERT_EQ(ZEPLoadFile(second, prettyPath, &errors, &exc), 0) << errors.text();
}

// ---- Writes that read back as what was read or built ------------------------

// Loads a file into the session; the parse status.
int32_t LoadFile(uint64_t session, const std::string &path) {
  // Only the status is returned; the error texts are dropped.
  th::Path p(path);
  th::Str errors, exc;
  return ZEPLoadFile(session, p, &errors, &exc);
}

// The text of the document element, as the host reads it (UTF-8).
std::string RootText(uint64_t session) {
  uint64_t root = 0;
  // The document element is found directly rather than as the session's first child.
  EXPECT_EQ(ZEPGetDocumentElement(session, 0, &root), 0);
  th::Str text;
  EXPECT_EQ(ZEPGetText(root, &text), 0);
  ZEPNodeClose(root);
  return text.text();
}

// A document loaded from bytes in an encoding is written in the encoding
// the table gives, with the declaration and byte-order mark XML asks for,
// and reads back with the same text.
TEST_F(Serialize, EncodingsAreWrittenSoThatTheyReadBack) {
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xE3\x81\x82";  // café € あ
  struct Case {
    const char *what;
    std::string bytes;     // the file read
    std::string starts;    // what the written document starts with
    std::string declared;  // the encoding it declares
    std::string content;   // the root's text as read (UTF-8)
  };
  // utf16le reuses Utf16. utf16be puts the zero byte first. Both give correct bytes for ASCII
  // only.
  auto utf16le = [](const std::string &ascii) { return Utf16(ascii); };
  auto utf16be = [](const std::string &ascii) {
    std::string out;
    for (char c : ascii) {
      out.push_back('\0');
      out.push_back(c);
    }
    return out;
  };
  const std::string body = "<r>x</r>";
  // A UTF-8 file, with or without a mark, is written with a UTF-8 declaration. UTF-16 with a
  // declaration keeps UTF-16 and its mark. UTF-16 without one, EUC-JP, Shift_JIS and ISO-2022-JP
  // are written as UTF-8. ISO-8859-1 and windows-1252 stay as declared.
  const Case cases[] = {
      {"UTF-8", "<?xml version='1.0' encoding='UTF-8'?><r>" + text + "</r>", "<?xml", "UTF-8", text},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF<r>" + text + "</r>", "<?xml", "UTF-8", text},
      {"UTF-16LE with a byte-order mark", "\xFF\xFE" + utf16le("<?xml version='1.0' encoding='UTF-16'?>" + body),
       "\xFF\xFE<\0?\0", "UTF-16", "x"},
      {"UTF-16BE with a byte-order mark", "\xFE\xFF" + utf16be("<?xml version='1.0' encoding='UTF-16'?>" + body),
       "\xFE\xFF\0<\0?", "UTF-16", "x"},
      {"UTF-16 without a declaration", "\xFF\xFE" + utf16le(body), "<?xml", "UTF-8", "x"},
      {"ISO-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?><r>caf\xE9</r>", "<?xml", "ISO-8859-1",
       "caf\xC3\xA9"},
      {"windows-1252", "<?xml version='1.0' encoding='windows-1252'?><r>\x80</r>", "<?xml", "windows-1252",
       "\xE2\x82\xAC"},
      {"EUC-JP", "<?xml version='1.0' encoding='EUC-JP'?><r>\xA4\xA2</r>", "<?xml", "UTF-8", "\xE3\x81\x82"},
      {"Shift_JIS", "<?xml version='1.0' encoding='Shift_JIS'?><r>\x82\xA0</r>", "<?xml", "UTF-8", "\xE3\x81\x82"},
      {"ISO-2022-JP", "<?xml version='1.0' encoding='ISO-2022-JP'?><r>\x1B$B$\"\x1B(B</r>", "<?xml", "UTF-8",
       "\xE3\x81\x82"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    th::TempDir dir;
    th::WriteFile(dir / "in.xml", c.bytes);
    th::Session s, again;
    ASSERT_EQ(LoadFile(s, dir / "in.xml"), 0);
    ASSERT_EQ(RootText(s), c.content);
    for (bool pretty : {false, true}) {
      const std::string written = Xml(s, pretty);
      EXPECT_EQ(written.substr(0, c.starts.size()), c.starts);
      const std::string expectedDeclaration = "encoding=\"" + c.declared + "\"";
      std::string ascii;  // the declaration, whatever the code unit size
      // Zero bytes are dropped from the first 200 bytes, so UTF-8 and UTF-16 output both yield the
      // declaration as ASCII to search.
      for (char ch : written.substr(0, 200))
        if (ch != '\0') ascii += ch;
      EXPECT_THAT(ascii, HasSubstr(expectedDeclaration));
      // The saved file must equal the string output. It is then loaded into again, replacing that
      // session's document on each pass.
      ASSERT_EQ(Save(s, dir / "out.xml", pretty).status, 0);
      EXPECT_EQ(th::ReadFile(dir / "out.xml"), written);
      ASSERT_EQ(LoadFile(again, dir / "out.xml"), 0) << written;
      EXPECT_EQ(RootText(again), c.content);
    }
  }
}

// Characters the encoding cannot hold become references where XML has them,
// a CDATA section is split around them, and a name that holds one fails.
TEST_F(Serialize, CharactersTheEncodingLacks) {
  struct Case {
    const char *xml;
    const char *encoding;
    const char *written;  // what the document element is written as; null: the write fails
  };
  // Text and attribute values take hex references, and a CDATA section is split around the
  // reference. A section that holds only such a character becomes the reference alone. A lacking
  // character in an element or attribute name, a comment or processing-instruction data fails the
  // write.
  const Case cases[] = {
      {"<r a='caf\xC3\xA9'>caf\xC3\xA9</r>", "US-ASCII", "<r a=\"caf&#xE9;\">caf&#xE9;</r>"},
      {"<r>\xF0\x9F\x98\x80</r>", "ISO-8859-1", "<r>&#x1F600;</r>"},
      {"<r><![CDATA[a\xC3\xA9" "b]]></r>", "US-ASCII", "<r><![CDATA[a]]>&#xE9;<![CDATA[b]]></r>"},
      {"<r><![CDATA[\xF0\x9F\x98\x80]]></r>", "ISO-8859-1", "<r>&#x1F600;</r>"},
      {"<r><![CDATA[x\xF0\x9F\x98\x80]]]]><![CDATA[>]]></r>", "US-ASCII",
       "<r><![CDATA[x]]>&#x1F600;<![CDATA[]]]]><![CDATA[>]]></r>"},
      {"<r \xC3\xA9='1'/>", "US-ASCII", nullptr},
      {"<\xC3\xA9/>", "US-ASCII", nullptr},
      {"<r><!--caf\xC3\xA9--></r>", "US-ASCII", nullptr},
      {"<r><?pi caf\xC3\xA9?></r>", "US-ASCII", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.xml);
    th::Session s;
    s.Load(std::string(kDecl) + c.xml);
    ASSERT_EQ(SetEncoding(s, c.encoding), 0);
    uint64_t root = First(s);
    th::Str out("before");
    if (c.written == nullptr) {
      // The whole document fails plainly, and the root alone fails when pretty printed; out stays
      // "before" through both.
      EXPECT_EQ(ZEPGetXML(s, &out), DZ_DOM_INVALID_CHARACTER);
      EXPECT_EQ(ZEPGetXMLPP(root, &out), DZ_DOM_INVALID_CHARACTER);
      EXPECT_EQ(out.text(), "before");
    } else {
      EXPECT_EQ(Xml(root), c.written);
      // Read back, the document has the same text.
      th::Session again;
      // Reloading the written document must give the same root text, showing that the references
      // read back as the characters.
      const std::string whole = Xml(s);
      th::Str text(whole), errors, exc;
      ASSERT_EQ(ZEPLoadString(again, &text, &errors, &exc), 0) << whole;
      EXPECT_EQ(RootText(again), RootText(s));
    }
    ZEPNodeClose(root);
  }
}

// What no text can say fails with the writer's status, plain and pretty, and
// a save of it leaves the earlier file as it was; none of it ever hangs.
TEST_F(Serialize, WhatNoTextCanSayFailsTheWrite) {
  th::TempDir dir;
  const std::string target = dir / "doc.xml";
  th::WriteFile(target, "earlier");
  struct Case {
    const char *what;
    std::function<void(uint64_t session, uint64_t root)> build;
  };
  // The node is closed after appending because only the host's handle is released; the node stays
  // in the tree.
  auto append = [](uint64_t root, uint64_t node) {
    ASSERT_EQ(ZEPAppendChild(root, node), 0);
    ZEPNodeClose(node);
  };
  const Case cases[] = {
      {"a comment holding --",
       [&](uint64_t s, uint64_t root) {
         th::Str data("a--b");
         uint64_t node = 0;
         ASSERT_EQ(ZEPCreateComment(s, &data, &node), 0);
         append(root, node);
       }},
      {"a comment ending in -",
       [&](uint64_t s, uint64_t root) {
         th::Str data("a-");
         uint64_t node = 0;
         ASSERT_EQ(ZEPCreateComment(s, &data, &node), 0);
         append(root, node);
       }},
      {"processing-instruction data holding ?>",
       [&](uint64_t s, uint64_t root) {
         th::Str target("pi"), data("a?>b");
         uint64_t node = 0;
         ASSERT_EQ(ZEPCreateProcessingInstruction(s, &target, &data, &node), 0);
         append(root, node);
       }},
      {"a processing instruction with the target xml",
       [&](uint64_t s, uint64_t root) {
         th::Str target("xml"), data("version='1.0'");
         uint64_t node = 0;
         ASSERT_EQ(ZEPCreateProcessingInstruction(s, &target, &data, &node), 0);
         append(root, node);
       }},
      {"a CDATA section holding half a surrogate pair",
       [&](uint64_t, uint64_t root) {
         // Splitting at offset 1 leaves each of the two sections with half of the surrogate pair
         // the case names. Both handles are closed while the nodes stay in the tree.
         uint64_t section = First(root), rest = 0;
         ASSERT_EQ(ZEPSplitText(section, 1, &rest), 0);
         ZEPNodeClose(section);
         ZEPNodeClose(rest);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    th::Session s;
    // Every case starts from the same document; the CDATA section matters only in the last case.
    s.Load("<r><![CDATA[\xF0\x9F\x98\x80]]></r>");
    uint64_t root = First(s);
    c.build(s, root);
    for (auto write : {ZEPGetXML, ZEPGetXMLPP}) {
      th::Str out("before");
      EXPECT_EQ(write(s, &out), DZ_DOM_INVALID_CHARACTER);
      EXPECT_EQ(out.text(), "before");
    }
    for (bool pretty : {false, true}) {
      // Both saves fail, and the target keeps "earlier" with no other entry beside it.
      SaveResult saved = Save(s, target, pretty);
      EXPECT_EQ(saved.status, DZ_E_SAVE_FAILED);
      EXPECT_EQ(th::ReadFile(target), "earlier");
      EXPECT_EQ(Entries(dir.path()), std::vector<std::string>{"doc.xml"});
    }
    ZEPNodeClose(root);
  }
}

// Each declaration of the internal subset is written so that it declares the
// same: read back and written again, the text is the same, and the
// references in the content expand as before.
TEST_F(Serialize, InternalSubsetMeansWhatWasRead) {
  struct Case {
    const char *subset;   // the declarations read
    const char *content;  // the document element
    const char *written;  // a declaration the written subset holds
  };
  // In q, the reference &#38;#38; is read as "&#38;" in the value. The writer turns its "&" into
  // "&#x26;", giving "&#x26;#38;", which reads back as the same value. Notations, external ids,
  // attribute defaults, content models, comments and PIs are each checked in the same way.
  const Case cases[] = {
      {"<!ENTITY % e '<!ENTITY g \"from a parameter entity\">'>%e;", "<r>&g;</r>",
       "<!ENTITY % e \"<!ENTITY g &#x22;from a parameter entity&#x22;>\">"},
      {"<!ENTITY q 'a&#34;b &#38;#38; c&#37;d &amp;amp;'>", "<r>&q;</r>",
       "<!ENTITY q \"a&#x22;b &#x26;#38; c&#x25;d &#x26;amp;amp;\">"},
      {"<!NOTATION n1 SYSTEM 'v1'><!NOTATION n2 PUBLIC '-//N//EN'><!ATTLIST r a NOTATION (n1|n2) #IMPLIED>",
       "<r a='n2'/>", "a NOTATION (n1|n2) #IMPLIED>"},
      {"<!NOTATION n PUBLIC '-//N//EN' 'viewer'><!ENTITY pic SYSTEM 'pic.gif' NDATA n>", "<r/>",
       "<!NOTATION n PUBLIC \"-//N//EN\" \"viewer\">"},
      {"<!ENTITY x PUBLIC '-//X//EN' 'x.xml'>", "<r/>", "<!ENTITY x PUBLIC \"-//X//EN\" \"x.xml\">"},
      {"<!ATTLIST r t (x|y) 'x' f CDATA #FIXED 'a&lt;b&#9;\"' i ID #IMPLIED n NMTOKENS #REQUIRED>", "<r n='a'/>",
       "f CDATA #FIXED \"a&lt;b&#x9;&quot;\""},
      {"<!ELEMENT r (#PCDATA|a)*><!ELEMENT a (b,(c|d)*)+><!ELEMENT b EMPTY><!ELEMENT c ANY><!ELEMENT d (#PCDATA)>",
       "<r/>", "<!ELEMENT r (#PCDATA|a)*><!ELEMENT a (b,"},
      {"<!-- a comment --><?tool run?>", "<r/>", "<!-- a comment --><?tool run?>"},
      {"<!ENTITY lt '&#38;#60;'><!ENTITY gt '>'>", "<r>&lt;&gt;</r>", "<!ENTITY lt \"&#x26;#60;\">"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subset);
    th::Session s, again;
    // The subset is wrapped in a DOCTYPE for r. The written text, loaded again, must write
    // identically and give the same root text.
    s.Load(std::string("<!DOCTYPE r [") + c.subset + "]>" + c.content);
    const std::string written = Xml(s);
    EXPECT_THAT(written, HasSubstr(c.written));
    th::Str text(written), errors, exc;
    ASSERT_EQ(ZEPLoadString(again, &text, &errors, &exc), 0) << written << errors.text();
    EXPECT_EQ(Xml(again), written);
    EXPECT_EQ(RootText(again), RootText(s));
  }
}

// An attribute declared with a tokenized type reads with its white space
// collapsed, validating or not; one of type CDATA keeps it.
TEST_F(Serialize, TokenizedAttributesAreNormalized) {
  th::Session s;
  // t is an enumeration and n is NMTOKENS, so their values collapse to "x" and "a b", while c,
  // declared CDATA, keeps its spaces. The written order c, n, t differs from the source order t,
  // n, c.
  s.Load("<!DOCTYPE r [<!ATTLIST r t (x|y) #IMPLIED n NMTOKENS #IMPLIED c CDATA #IMPLIED>]>"
         "<r t='  x ' n=' a   b ' c=' a  b '/>");
  uint64_t root = 0;
  ASSERT_EQ(ZEPGetDocumentElement(s, 0, &root), 0);
  EXPECT_EQ(Xml(root), "<r c=\" a  b \" n=\"a b\" t=\"x\"/>");
  ZEPNodeClose(root);
}

}  // namespace

namespace {

// An attribute node is written as it stands in its element: qualified name,
// escaped value, in the document's encoding.
TEST_F(Serialize, AttributeIsWrittenAsNameEqualsValue) {
  th::Session s;
  // The map of r has three attributes, the xmlns:p declaration among them. "&#xE9;" is written in
  // ISO-8859-1 as the raw byte \xE9, while &, < and " are escaped.
  s.Load("<?xml version='1.0' encoding='ISO-8859-1'?><r xmlns:p='urn:p' p:a='1 &amp; &lt;&quot;&#xE9;' number='0'/>");
  uint64_t r = First(s), map = 0;
  ASSERT_EQ(ZEPGetAttributes(r, 0, &map), 0);
  std::vector<std::string> written;
  for (uint32_t i = 0; i < 3; ++i) {
    uint64_t attribute = 0;
    ASSERT_EQ(ZEPGetNamedNodeMapItem(map, i, &attribute), 0);
    written.push_back(Xml(attribute));
    // An attribute is written the same pretty as plain.
    EXPECT_EQ(Xml(attribute, true), written.back());
    ZEPNodeClose(attribute);
  }
  // Sorted, so the check does not depend on the map's order.
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"number=\"0\"", "p:a=\"1 &amp; &lt;&quot;\xE9\"", "xmlns:p=\"urn:p\""}));
  ZEPNamedNodeMapClose(map);
  ZEPNodeClose(r);
}

}  // namespace
