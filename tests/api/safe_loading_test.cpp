// What a load may read and how far its entities may expand: external DTDs
// and entities with external loading on and off, validating and not, the
// network never reached, and the expansion budget.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Result of one load: the status, the error and exception text the load reported, and the summary
// from Holds of what the document contains afterwards. LoadString further down leaves xml empty.
struct Loaded {
  int32_t status;
  std::string errors, exception, xml;  // xml: what the document holds
};

// The text of every text node under `node`, in document order.
std::string TextOf(uint64_t node) {
  int32_t type = 0;
  EXPECT_EQ(ZEPGetNodeType(node, 0, &type), 0);
  // Type 3 is handled as a text node, which ends the recursion with its value. Any other type,
  // including the 0 left by a failed lookup, walks the children.
  if (type == 3) {
    th::Str value;
    EXPECT_EQ(ZEPGetNodeValue(node, 0, &value), 0);
    return value.text();
  }
  std::string text;
  // The walk ends when child is 0, as initialised, so a node that yields no first child adds
  // nothing. Each child's next sibling is read before the child is closed, so the walk leaves no
  // handle open for TearDown's count.
  uint64_t child = 0;
  ZEPGetFirstChild(node, 0, &child);
  while (child != 0) {
    text += TextOf(child);
    uint64_t next = 0;
    ZEPGetNextSibling(child, 0, &next);
    ZEPNodeClose(child);
    child = next;
  }
  return text;
}

// The document's text, and the attributes of its element as XML.
std::string Holds(uint64_t session) {
  // The session's last child is taken as the element, so a doctype node before it is passed over.
  // The markers "(empty)" and "(no element)" never begin with "text:", so a case that expects
  // content fails on them.
  uint64_t root = 0, map = 0;
  int32_t type = 0;
  if (ZEPGetLastChild(session, 0, &root) != 0) return "(empty)";
  if (ZEPGetNodeType(root, 0, &type) != 0 || type != 1) {
    ZEPNodeClose(root);
    return "(no element)";
  }
  // The format is "text:", then all the text, then " attributes:", then a space and the XML of
  // each attribute. An element with neither gives "text: attributes:", and a DTD default gives
  // "text: attributes: a=\"from-dtd\"".
  std::string holds = "text:" + TextOf(root) + " attributes:";
  int32_t count = 0;
  EXPECT_EQ(ZEPGetAttributes(root, 0, &map), 0);
  EXPECT_EQ(ZEPGetNamedNodeMapLength(map, 0, &count), 0);
  for (int32_t i = 0; i < count; ++i) {
    uint64_t attribute = 0;
    th::Str xml;
    EXPECT_EQ(ZEPGetNamedNodeMapItem(map, static_cast<uint32_t>(i), &attribute), 0);
    EXPECT_EQ(ZEPGetXML(attribute, &xml), 0);
    holds += " " + xml.text();
    ZEPNodeClose(attribute);
  }
  ZEPNamedNodeMapClose(map);
  ZEPNodeClose(root);
  return holds;
}

// The summary is taken even when the load fails, so the cases can check what a refused load kept.
Loaded LoadFile(uint64_t session, const std::string &path) {
  th::Path p(path);
  th::Str errors, exc;
  Loaded r;
  r.status = ZEPLoadFile(session, p, &errors, &exc);
  r.errors = errors.text();
  r.exception = exc.text();
  r.xml = Holds(session);
  return r;
}

// The ASSERTs here return only from this helper on failure; the calling test goes on.
void SetOptions(uint64_t session, bool external, int32_t validate) {
  uint8_t flag = external ? 1 : 0;
  ASSERT_EQ(ZEPSetLoadExternalDTD(session, 0, &flag), 0);
  ASSERT_EQ(ZEPSetValidateOnLoad(session, 0, &validate), 0);
}

// A TCP port on the loopback interface that counts the connections made to it.
class Listener {
 public:
  Listener() {
    // The socket is non-blocking, so accept in Connections returns -1 once no connection is
    // pending instead of waiting.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // The zeroed address leaves the port 0, so bind picks a free port, which getsockname reads
    // back into port_.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
    EXPECT_EQ(::listen(fd_, 16), 0);
    EXPECT_EQ(::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len), 0);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  std::string Url(const std::string &file) const { return "http://127.0.0.1:" + std::to_string(port_) + "/" + file; }
  // Connections accepts, counts and closes each pending connection until accept fails on the empty
  // queue. A connection made during a load waits in the queue until this drains it, and a second
  // call counts only later ones.
  int Connections() {
    int n = 0;
    for (int c; (c = ::accept(fd_, nullptr, nullptr)) >= 0; ++n) ::close(c);
    return n;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class SafeLoading : public ::testing::Test {
 protected:
  // The file entity's target, a DTD that gives r the default attribute a, and a file that declares
  // the entity fromParam. The relative system ids in the cases resolve beside doc.xml, which is
  // written into the same directory.
  void SetUp() override {
    th::WriteFile(dir / "secret.txt", "SECRET");
    th::WriteFile(dir / "defaults.dtd", "<!ELEMENT r (#PCDATA)><!ATTLIST r a CDATA 'from-dtd'>");
    th::WriteFile(dir / "param.ent", "<!ENTITY fromParam 'PARAM'>");
  }
  void TearDown() override { EXPECT_EQ(QxLiveHandles(), live_); }
  th::TempDir dir;
  // Captured when the fixture is constructed, before SetUp and the test body, so TearDown fails a
  // test that leaves a handle open.
  const int64_t live_ = QxLiveHandles();
};

TEST_F(SafeLoading, WhatALoadReadsOutsideTheDocument) {
  Listener net;
  const std::string fileEntity =
      "<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + (dir / "secret.txt") + "'><!ELEMENT r ANY>]><r>[&x;]</r>";
  const std::string paramEntity =
      "<!DOCTYPE r [<!ENTITY % p SYSTEM 'param.ent'> %p;<!ELEMENT r ANY>]><r>&fromParam;</r>";
  const std::string netEntity =
      "<!DOCTYPE r [<!ENTITY x SYSTEM '" + net.Url("e.txt") + "'><!ELEMENT r ANY>]><r>&x;</r>";
  const std::string netDtd = "<!DOCTYPE r SYSTEM '" + net.Url("r.dtd") + "'><r/>";
  const std::string missingDtd = "<!DOCTYPE r SYSTEM 'missing.dtd'><r/>";
  const std::string urnDtd = "<!DOCTYPE r PUBLIC '-//Example//DTD R//EN' 'urn:example:r'><r/>";
  const std::string localDtd = "<!DOCTYPE r SYSTEM 'defaults.dtd'><r/>";
  struct Case {
    const char *name;
    // A reference into the strings above, which outlive the array.
    const std::string &xml;
    bool external;
    int32_t validate;
    int32_t status;
    // holds is always checked as a substring, and as the whole summary only when the load
    // succeeds. The empty holds of the validating failures and an empty errorHas both match
    // anything.
    std::string holds, errorHas;  // what the document and the error lines hold
  } cases[] = {
      {"file entity, loading on", fileEntity, true, 0, 0, "text:[SECRET] attributes:", ""},
      {"file entity, loading off", fileEntity, false, 0, DZ_E_PARSE, "text:[] attributes:",
       "Line 1, Column 103,  Message: external entity 'file://" + (dir / "secret.txt") + "' is not read"},
      {"parameter entity, loading on", paramEntity, true, 0, 0, "text:PARAM attributes:", ""},
      {"parameter entity, loading off", paramEntity, false, 0, DZ_E_PARSE, "text: attributes:",
       "external entity 'param.ent' is not read"},
      {"network entity", netEntity, true, 0, DZ_E_PARSE, "text: attributes:", "never reads from the network"},
      {"network DTD, not validating", netDtd, true, 0, 0, "text: attributes:", ""},
      {"network DTD, validating", netDtd, true, 1, DZ_E_PARSE, "", "never reads from the network"},
      {"missing DTD, not validating", missingDtd, true, 0, 0, "text: attributes:", ""},
      {"missing DTD, validating", missingDtd, true, 1, DZ_E_PARSE, "", "missing.dtd"},
      {"missing DTD, validating with a document type", missingDtd, true, 2, DZ_E_PARSE, "", "missing.dtd"},
      {"urn DTD, not validating", urnDtd, true, 0, 0, "text: attributes:", ""},
      {"local DTD, loading on", localDtd, true, 0, 0, "text: attributes: a=\"from-dtd\"", ""},
      {"local DTD, loading off", localDtd, false, 0, 0, "text: attributes:", ""},
      {"local DTD, loading off, validating", localDtd, false, 1, DZ_E_PARSE, "",
       "external DTD 'defaults.dtd' is not read"},
  };
  // Each case writes doc.xml afresh and uses a new session, so no option or document carries over
  // to the next case.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    th::WriteFile(dir / "doc.xml", c.xml);
    th::Session s;
    SetOptions(s, c.external, c.validate);
    const Loaded r = LoadFile(s, dir / "doc.xml");
    EXPECT_EQ(r.status, c.status) << r.errors << r.exception;
    EXPECT_THAT(r.xml, HasSubstr(c.holds));
    if (c.status == 0) {
      EXPECT_EQ(r.xml, c.holds);
    }
    EXPECT_THAT(r.errors, HasSubstr(c.errorHas));
    // With loading off, the secret text must stay out of the document whatever the status.
    if (!c.external) {
      EXPECT_THAT(r.xml, Not(HasSubstr("SECRET")));
    }
  }
  // Checked once, after every case, because refused network reads must not have connected even
  // once, and connections wait in the queue until counted.
  EXPECT_EQ(net.Connections(), 0) << "a load connected to the network";
}

// A string load reads nothing either when loading is off, and says which
// reference it refused.
TEST_F(SafeLoading, StringLoadWithLoadingOffReadsNothing) {
  th::Session s;
  SetOptions(s, false, 0);
  th::Str text("<!DOCTYPE r [<!ENTITY x SYSTEM 'file://" + (dir / "secret.txt") + "'>]><r>&x;</r>"), errors, exc, xml;
  EXPECT_EQ(ZEPLoadString(s, &text, &errors, &exc), DZ_E_PARSE);
  EXPECT_THAT(errors.text(), HasSubstr("Line 1, Column"));
  EXPECT_THAT(errors.text(), HasSubstr("secret.txt' is not read: loading external files is off"));
  // The session still writes after the refused load, and what it holds has no secret text.
  ASSERT_EQ(ZEPGetXML(s, &xml), 0);
  EXPECT_THAT(xml.text(), Not(HasSubstr("SECRET")));
}

// One entity referenced `count` times in content, or in one attribute value.
std::string Amplifier(size_t entityChars, size_t count, bool inAttribute) {
  // Amplifier(2, 3, true) gives "<!DOCTYPE r [<!ENTITY e 'xx'>]><r a='&e;&e;&e;'/>".
  std::string xml = "<!DOCTYPE r [<!ENTITY e '" + std::string(entityChars, 'x') + "'>]><r";
  std::string refs;
  // Each reference "&e;" is three characters.
  refs.reserve(count * 3);
  for (size_t i = 0; i < count; ++i) refs += "&e;";
  return inAttribute ? xml + " a='" + refs + "'/>" : xml + ">" + refs + "</r>";
}

Loaded LoadString(uint64_t session, const std::string &xml) {
  th::Str text(xml), errors, exc;
  Loaded r;
  r.status = ZEPLoadString(session, &text, &errors, &exc);
  r.errors = errors.text();
  r.exception = exc.text();
  return r;
}

TEST_F(SafeLoading, EntityExpansionStaysWithinItsBudget) {
  th::Session s;
  // Just inside: 9,000,000 characters from a 36 KB document.
  Loaded inside = LoadString(s, Amplifier(1000, 9000, false));
  ASSERT_EQ(inside.status, 0) << inside.errors << inside.exception;
  // 9,000 entity references, each holding the entity's text.
  uint64_t root = 0, list = 0, reference = 0, text = 0;
  int32_t count = 0;
  ASSERT_EQ(ZEPGetLastChild(s, 0, &root), 0);
  ASSERT_EQ(ZEPGetChildNodeList(root, 0, &list), 0);
  EXPECT_EQ(ZEPGetListLength(list, 0, &count), 0);
  EXPECT_EQ(count, 9000);
  ASSERT_EQ(ZEPGetLastChild(root, 0, &reference), 0);
  ASSERT_EQ(ZEPGetFirstChild(reference, 0, &text), 0);
  th::Str value;
  ASSERT_EQ(ZEPGetNodeValue(text, 0, &value), 0);
  EXPECT_EQ(value.text(), std::string(1000, 'x'));
  ZEPNodeListClose(list);
  for (uint64_t h : {text, reference, root}) ZEPNodeClose(h);
  // Past it, in content and in an attribute value.
  for (bool inAttribute : {false, true}) {
    SCOPED_TRACE(inAttribute ? "attribute" : "content");
    // Content: 1,200 references of 10,000 characters, 12,000,000 in all. Attribute: 2,000
    // references, 20,000,000 in all.
    Loaded past = LoadString(s, Amplifier(10000, inAttribute ? 2000 : 1200, inAttribute));
    EXPECT_EQ(past.status, DZ_E_PARSE);
    EXPECT_THAT(past.exception, HasSubstr("expand to more than 10 times its size"));
  }
  // A larger document may expand to ten times its size: the same references
  // load beside 2 MB of text of its own.
  const std::string plain = Amplifier(10000, 1500, false);
  EXPECT_EQ(LoadString(s, plain).status, DZ_E_PARSE);
  // The last four characters "</r>" are cut, 2,000,000 y are added and "</r>" is put back, so the
  // padding is text inside r. Ten times the larger document is over 20,000,000, above the
  // 15,000,000 expanded.
  Loaded padded = LoadString(s, plain.substr(0, plain.size() - 4) + std::string(2000000, 'y') + "</r>");
  EXPECT_EQ(padded.status, 0) << padded.errors << padded.exception;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Set by GCC's sanitizer macros, or by clang's __has_feature in the branch below.
#define DZ_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DZ_UNDER_SANITIZER 1
#endif
#endif

// One 10 KB entity referenced 40,000 times (400 MB of text) is refused
// within a 2 GiB address space. (Sanitizers reserve more than that.)
TEST_F(SafeLoading, AmplificationIsRefusedWithinTwoGigabytes) {
#ifdef DZ_UNDER_SANITIZER
  GTEST_SKIP() << "an address-space limit cannot hold a sanitizer's shadow memory";
#else
  // 40,000 references of 10,000 characters, 400,000,000 in all.
  const std::string xml = Amplifier(10000, 40000, false);
  // EXPECT_EXIT runs this in a child process, so the address-space limit never reaches the test
  // runner. _exit skips destructors and atexit handlers. Codes 3 and 4 mark failed setup, 1 a load
  // that was not refused with the budget message.
  auto loadWithinTwoGigabytes = [&xml] {
    // 2 << 30 bytes, 2 GiB, used as both the soft and the hard limit.
    const rlimit limit{rlim_t{2} << 30, rlim_t{2} << 30};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
    uint64_t s = 0;
    if (ZEPDocumentOpen(0, &s) != 0) _exit(4);
    Loaded r = LoadString(s, xml);
    ZEPDocumentClose(s);
    _exit(r.status == DZ_E_PARSE && r.exception.find("10 times") != std::string::npos ? 0 : 1);
  };
  EXPECT_EXIT(loadWithinTwoGigabytes(), ::testing::ExitedWithCode(0), "");
#endif
}

}  // namespace
