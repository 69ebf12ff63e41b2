// End-to-end tests of the command-line host: the program runs as a user would
// run it, in the samples folder, and its exit status, standard output and
// standard error are checked. Every run also asks the program to report what
// the host runtime still holds at exit, which must be nothing.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

// Build-time paths: the program under test, the library it loads by default, and the samples
// folder that every run changes into, so bare names such as catalog.xml resolve there.
const std::string kCli = DAZIRAZI_CLI;
const std::string kLibrary = DAZIRAZI_LIBRARY_FILE;
const std::string kSamples = SAMPLES_DIR;

// status stays -1 only when popen fails; otherwise it holds the exit status, or 128 plus the
// signal number when the program was killed.
struct Result {
  int status = -1;
  std::string out, err;
};

// Single-quotes an argument for the shell, turning each embedded quote into '\'' (close, escaped
// quote, reopen). For example, it's becomes 'it'\''s', so any argument reaches the program as one
// word.
std::string Quote(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// A file that cannot be opened reads as an empty string, because the failed stream yields no
// characters.
std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The temporary stream is flushed and closed at the end of this statement, before any following
// run reads the file. Write errors are not reported.
void WriteFile(const std::string &path, const std::string &text) { std::ofstream(path, std::ios::binary) << text; }

// A folder of this test program's own, for fixtures and outputs.
const std::string &TempDir() {
  // Made once per process, on first use. mkdtemp fills in the XXXXXX of the pattern in place. If
  // it fails, the tests fall back to /tmp itself. An empty TMPDIR counts as unset.
  static const std::string dir = [] {
    const char *base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/dazirazi-cli-XXXXXX";
    return std::string(mkdtemp(pattern.data()) ? pattern.c_str() : "/tmp");
  }();
  return dir;
}

// Runs the program in the samples folder; `env` is a list of assignments for it.
Result RunCli(const std::vector<std::string> &args, const std::string &env = "") {
  // Standard error goes to a file while standard output comes through the pipe, so the two streams
  // can be told apart. Every run reuses this file, and 2> truncates it each time.
  const std::string errFile = TempDir() + "/stderr";
  // The case's own assignments follow DAZIRAZI_HOST_REPORT=1 and are inserted unquoted, so one
  // string can hold several assignments.
  std::string cmd = "cd " + Quote(kSamples) + " && env DAZIRAZI_HOST_REPORT=1 " + env + " " + Quote(kCli);
  for (const std::string &a : args) cmd += " " + Quote(a);
  cmd += " 2>" + Quote(errFile);
  Result r;
  std::FILE *pipe = popen(cmd.c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  // All output is read to end of file before pclose waits on the child.
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.out.append(buffer, n);
  const int wait = pclose(pipe);
  // pclose returns a wait status. A death by signal maps to 128 plus its number; SIGSEGV (11), for
  // example, gives 139, which no case expects.
  r.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : 128 + WTERMSIG(wait);
  r.err = ReadFile(errFile);
  return r;
}

// What every run must leave: no host block, no path, no misuse of the runtime.
const char kClean[] = "host runtime: 0 live handles, 0 live paths, 0 misuses\n";

// One end-to-end run: arguments, the expected exit status, regex patterns for each stream, and
// optional environment assignments.
struct Case {
  const char *name;
  std::vector<std::string> args;
  int status;
  std::vector<std::string> out;  // patterns standard output must contain; "!" first: must not
  std::vector<std::string> err;  // the same for standard error
  std::string env = "";
};

// regex_search matches anywhere unless a pattern is anchored with ^ or $. A leading '!' is
// stripped and inverts the check. The expectation passes when found differs from negate: found for
// plain patterns, not found for negated ones.
void ExpectPatterns(const std::string &what, const std::string &text, const std::vector<std::string> &patterns) {
  for (const std::string &p : patterns) {
    const bool negate = !p.empty() && p[0] == '!';
    const bool found = std::regex_search(text, std::regex(negate ? p.substr(1) : p));
    EXPECT_NE(found, negate) << what << (negate ? " must not match: " : " must match: ") << p << "\n---\n"
                             << text << "---";
  }
}

// Beyond its own patterns, every run must print kClean to standard error, because RunCli always
// asks for the host report.
void ExpectRun(const Case &c) {
  const Result r = RunCli(c.args, c.env);
  EXPECT_EQ(r.status, c.status) << "stdout:\n" << r.out << "stderr:\n" << r.err;
  ExpectPatterns("stdout", r.out, c.out);
  ExpectPatterns("stderr", r.err, c.err);
  EXPECT_NE(r.err.find(kClean), std::string::npos) << r.err;
}

// gtest prints a parameter through this overload, so failures show the case's name rather than a
// byte dump of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class Cli : public testing::TestWithParam<Case> {};

// Each entry of kCases becomes one instance of this test.
TEST_P(Cli, Runs) { ExpectRun(GetParam()); }

// Anchored at both ends, so the output must be exactly these three titles in document order. [^>]*
// lets the printed elements carry attributes such as namespace declarations.
const char kTitles[] =
    "^<dc:title[^>]*>Le Petit Café de la Gare</dc:title>\n<dc:title[^>]*>東京の夜</dc:title>\n"
    "<dc:title[^>]*>Ångström &amp; Co\\.</dc:title>\n$";
// The fragment declares the cat prefix itself. Its currency USD replaces the existing JPY, which
// the SetXml case checks.
const char kNewPrice[] = "<cat:price xmlns:cat='urn:example:catalog' currency='USD'>12</cat:price>";

// Exit statuses: 0 on success; 1 when check finds a problem or a selection is empty; 2 for usage
// errors and failed operations. "^$" means standard output must be empty. LibraryOptionWins sets a
// bad library in the environment and expects --library to override it.
const Case kCases[] = {
    // The command line itself.
    {"Help", {"--help"}, 0, {"^Usage: dazirazi \\[--library FILE\\] COMMAND", "\n  set-xml "}, {}},
    {"NoCommand", {}, 2, {"^$"}, {"no command given", "Try 'dazirazi --help'"}},
    {"UnknownCommand", {"frobnicate"}, 2, {"^$"}, {"unknown command 'frobnicate'"}},
    {"UnknownOption", {"check", "--bogus", "catalog.xml"}, 2, {"^$"}, {"unknown option --bogus", "dazirazi check --help"}},
    {"MissingOperand", {"xpath", "catalog.xml"}, 2, {"^$"}, {"usage: dazirazi xpath \\[OPTIONS\\] FILE EXPR"}},
    {"BadValidation", {"check", "--validation", "sometimes", "catalog.xml"}, 2, {"^$"}, {"never, always or auto"}},
    {"MissingLibrary", {"--library", "/nonexistent/libdazirazi.so", "check", "catalog.xml"}, 2, {"^$"},
     {"cannot load the library: /nonexistent/libdazirazi\\.so"}},
    {"LibraryFromEnvironment", {"check", "catalog.xml"}, 2, {"^$"}, {"cannot load the library: /nonexistent/libx\\.so"},
     "DAZIRAZI_LIBRARY=/nonexistent/libx.so"},
    {"LibraryOptionWins", {"--library=" + kLibrary, "check", "catalog.xml"}, 0, {"^catalog\\.xml: ok\n$"}, {},
     "DAZIRAZI_LIBRARY=/nonexistent/libx.so"},

    // check
    {"CheckSample", {"check", "catalog.xml"}, 0, {"^catalog\\.xml: ok\n$"}, {"^dazirazi: host runtime"}},
    {"CheckMalformed", {"check", "malformed.xml"}, 1,
     {"^(malformed\\.xml: Line \\d+, Column \\d+,  Message: [^\r\n]+\n)+$", "malformed\\.xml: Line 5, Column \\d+, .*title"},
     {"dazirazi: malformed\\.xml: ZEPLoadFile failed: -2628 \\(DZ_E_PARSE\\)"}},
    {"CheckSeveral", {"check", "catalog.xml", "malformed.xml", "catalog.xml"}, 1,
     {"^catalog\\.xml: ok\nmalformed\\.xml: Line 5.*\n(malformed.*\n)*catalog\\.xml: ok\n$"}, {"-2628"}},
    {"CheckMissingFile", {"check", "no-such-file.xml"}, 1, {"no-such-file\\.xml: .+", "!: ok"},
     {"no-such-file\\.xml: ZEPLoadFile failed: -2628 \\(DZ_E_PARSE\\)"}},
    {"CheckValidating", {"check", "--validation", "always", "catalog.xml"}, 1,
     {"catalog\\.xml: Line \\d+, Column \\d+,  Message: .*cat:catalog"}, {"-2628"}},
    {"CheckNotValidating", {"check", "--validation=never", "--no-external-dtd", "catalog.xml"}, 0,
     {"^catalog\\.xml: ok\n$"}, {}},

    // pretty
    {"PrettySample", {"pretty", "catalog.xml"}, 0,
     {"^<\\?xml version=\"1\\.0\" encoding=\"UTF-8\"", "<!DOCTYPE cat:catalog", "<\\?xml-stylesheet type=",
      "<!-- A small book catalogue", "\n  <cat:book id=\"b1\" lang=\"fr\">\n    <dc:title>",
      "<dc:creator>Zoë Müller</dc:creator>", "東京の夜", "<cat:publisher>&publisher;</cat:publisher>",
      "<!\\[CDATA\\[Use <b>bold</b> & \"quotes\" freely\\.\\]\\]>"},
     {}},
    {"PrettyLatin1", {"pretty", "--encoding", "ISO-8859-1", "catalog.xml"}, 0,
     {"^<\\?xml version=\"1\\.0\" encoding=\"ISO-8859-1\"", "Zo\xEB M\xFCller", "!Zoë"}, {}},
    {"PrettyBadEncoding", {"pretty", "--encoding", "8bit", "catalog.xml"}, 2, {"^$"},
     {"ZEPSetEncoding 8bit failed: -2604 \\(DZ_DOM_INVALID_CHARACTER\\)"}},
    {"PrettyMalformed", {"pretty", "malformed.xml"}, 2, {"^$"},
     {"^malformed\\.xml: Line 5, Column \\d+,  Message: ", "ZEPLoadFile failed: -2628 \\(DZ_E_PARSE\\)"}},
    {"PrettyUnwritable", {"pretty", "catalog.xml", "-o", "/nonexistent-dir/out.xml"}, 2, {"^$"},
     {"/nonexistent-dir/out\\.xml: Failed to write file", "ZEPSaveFilePP failed: -2625 \\(DZ_E_SAVE_FAILED\\)"}},

    // tree
    {"TreeSample", {"tree", "catalog.xml"}, 0,
     {"^document #document\n  document-type cat:catalog\n",
      R"(\n  processing-instruction xml-stylesheet "type=\\"text/css\\" href=\\"catalog\.css\\""\n)",
      "\n  comment #comment \" A small book catalogue: namespaces, att\\.\\.\\.\"\n",
      "\n  element cat:catalog \\(3 attributes\\)\n    text #text \"\\\\n  \"\n    element cat:book \\(2 attributes\\)\n",
      "\n      element dc:creator \\(0 attributes\\)\n        text #text \"Zoë Müller\"\n",
      "\n      element cat:price \\(1 attribute\\)\n        text #text \"12\\.50\"\n",
      "\n        entity-reference publisher\n          text #text \"Éditions Lumière\"\n",
      R"(\n        cdata-section #cdata-section "Use <b>bold</b> & \\"quotes\\" freely\."\n)",
      "\n        text #text \"東京の夜\"\n"},
     {}},
    {"TreeMalformed", {"tree", "malformed.xml"}, 2, {"^$"}, {"ZEPLoadFile failed: -2628 \\(DZ_E_PARSE\\)"}},

    // xpath
    {"XPathTitles", {"xpath", "catalog.xml", "//dc:title"}, 0, {kTitles}, {}},
    {"XPathRelativeToRoot", {"xpath", "catalog.xml", "cat:book[@lang='ja']/cat:note"}, 0,
     {"^<cat:note[^>]*><!\\[CDATA\\[Use <b>bold</b> & \"quotes\" freely\\.\\]\\]></cat:note>\n$"}, {}},
    {"XPathText", {"xpath", "catalog.xml", "cat:book/cat:price/text()"}, 0, {"^12\\.50\n1800\n199\n$"}, {}},
    {"XPathNothing", {"xpath", "catalog.xml", "//cat:magazine"}, 1, {"^$"}, {"^dazirazi: host runtime"}},
    {"XPathSyntaxError", {"xpath", "catalog.xml", "//cat:book["}, 2, {"^$"},
     {"^dazirazi: (?!XPathEvaluate).+\n", "XPathEvaluateContextToNodeArray failed: -2768 \\(DZ_XPATH_SYNTAX\\)"}},
    {"XPathNotNodes", {"xpath", "catalog.xml", "count(//cat:book)"}, 2, {"^$"},
     {"XPathEvaluateContextToNodeArray failed: -2769 \\(DZ_XPATH_NOT_NODES\\)"}},
    {"XPathMalformed", {"xpath", "malformed.xml", "//title"}, 2, {"^$"}, {"-2628 \\(DZ_E_PARSE\\)"}},

    // set-xml
    {"SetXml", {"set-xml", "catalog.xml", "//cat:book[@id='b2']/cat:price", kNewPrice}, 0,
     {"^<\\?xml ", "<dc:title>東京の夜</dc:title>", "<cat:price[^>]* currency=\"USD\"[^>]*>12</cat:price>", "!JPY",
      "currency=\"EUR\">12\\.50<", "<cat:note><!\\[CDATA\\[Use"},
     {}},
    {"SetXmlNested", {"set-xml", "catalog.xml", "//cat:book[@id='b3'] | //cat:book[@id='b3']/dc:title",
                      "<cat:book xmlns:cat='urn:example:catalog' id='b3'/>"},
     0, {"<cat:book[^>]* id=\"b3\"[^>]*/>", "!Ångström", "Zoë Müller"}, {}},
    {"SetXmlNothing", {"set-xml", "catalog.xml", "//nothing", "<a/>"}, 1, {"^$"}, {"//nothing selects nothing"}},
    {"SetXmlNotElement", {"set-xml", "catalog.xml", "//@id", "<a/>"}, 2, {"^$"},
     {"//@id selects a node that is not an element"}},
    {"SetXmlMalformedText", {"set-xml", "catalog.xml", "//cat:price", "<a><b></a>"}, 2, {"^$"},
     {"XMLTEXT: Line 1, Column \\d+,  Message: ", "ZEPElementSetXML failed: -2628 \\(DZ_E_PARSE\\)"}},
};

// Tests are named after each Case's name field, which therefore must be unique and use only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EndToEnd, Cli, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// SCOPED_TRACE tags any failure with the command whose help was being checked.
TEST(CliHelp, EveryCommandHasHelp) {
  for (const char *command : {"check", "pretty", "tree", "xpath", "set-xml"}) {
    SCOPED_TRACE(command);
    ExpectRun({"help", {command, "--help"}, 0,
               {std::string("^Usage: dazirazi ") + command + " \\[OPTIONS\\]", "--validation never\\|always\\|auto"}, {}});
  }
}

// The old output file is removed first, so a leftover from an earlier run cannot pass the
// comparison. With -o nothing goes to standard output, and the file must equal byte for byte what
// the run without -o prints. The last run checks that the saved file parses again.
TEST(CliPretty, SavesWhatItPrints) {
  const std::string out = TempDir() + "/pretty.xml";
  std::remove(out.c_str());
  ExpectRun({"save", {"pretty", "catalog.xml", "-o", out}, 0, {"^$"}, {}});
  const Result printed = RunCli({"pretty", "catalog.xml"});
  ASSERT_EQ(printed.status, 0);
  EXPECT_EQ(ReadFile(out), printed.out);
  ExpectRun({"reload", {"check", out}, 0, {": ok\n$"}, {}});
}

// Fixtures of their own, written into the test's folder.
TEST(CliFixtures, NamespaceProcessingCanBeTurnedOff) {
  // The prefix p is never declared, so check fails with namespaces on and passes with
  // --no-namespaces. When both options are given, the later one decides.
  const std::string file = TempDir() + "/unbound.xml";
  WriteFile(file, "<p:root><p:child/></p:root>");
  ExpectRun({"on", {"check", file}, 1, {"Message: .*'p'"}, {"-2628"}});
  ExpectRun({"off", {"check", "--no-namespaces", file}, 0, {": ok\n$"}, {}});
  ExpectRun({"last wins", {"check", "--no-namespaces", "--namespaces", file}, 1, {}, {"-2628"}});
}

TEST(CliFixtures, TreeWalksDeepDocuments) {
  // The tree output indents two spaces per level below the document node. The innermost d is at
  // depth 3000, so its line starts with 6000 spaces and its text with 6002.
  constexpr int kDepth = 3000;
  std::string xml;
  for (int i = 0; i < kDepth; ++i) xml += "<d>";
  xml += "leaf";
  for (int i = 0; i < kDepth; ++i) xml += "</d>";
  const std::string file = TempDir() + "/deep.xml";
  WriteFile(file, xml);
  const Result r = RunCli({"tree", file});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(std::string(2 * kDepth, ' ') + "element d (0 attributes)\n" + std::string(2 * kDepth + 2, ' ') +
                       "text #text \"leaf\"\n"),
            std::string::npos);
  // Checked here by hand, because this test calls RunCli directly rather than ExpectRun.
  EXPECT_NE(r.err.find(kClean), std::string::npos) << r.err;
}

// Element-only content is indented afresh: its whitespace-only text goes, so
// no line of the old layout is left blank; text in mixed content and under
// xml:space="preserve" stays.
TEST(CliFixtures, PrettyIndentsElementOnlyContent) {
  const std::string file = TempDir() + "/layout.xml";
  WriteFile(file, "<r>\n\n  <a>\n    <b>x</b>\n  </a>\n  <!-- c -->\n  <c/>\n  <m>one <i>two</i> </m>\n"
                  "  <p xml:space='preserve'>  <q/></p>\n</r>\n");
  const Result r = RunCli({"pretty", file});
  ASSERT_EQ(r.status, 0) << r.err;
  // The blank line and the original indentation are gone: every element-only level is re-indented
  // by two spaces.
  EXPECT_NE(r.out.find("\n<r>\n  <a>\n    <b>x</b>\n  </a>\n  <!-- c -->\n  <c/>\n"), std::string::npos) << r.out;
  // The trailing space of "one " in mixed content must survive, and so must the two leading spaces
  // under xml:space="preserve".
  EXPECT_EQ(r.out.find("\n\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("one "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("<p xml:space=\"preserve\">  <q/></p>"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find(kClean), std::string::npos) << r.err;
}

// Output that cannot be written is an error, however much of it there is and
// whenever the failure shows: during the command or at the final flush.
TEST(CliFixtures, UnwritableOutputIsAnError) {
  // 2000 items make pretty's output large. check and --help print only a line or a few, so their
  // failures can show up at the final flush.
  std::string big = "<r>";
  for (int i = 0; i < 2000; ++i) big += "<item n='" + std::to_string(i) + "'/>";
  WriteFile(TempDir() + "/big.xml", big + "</r>");
  for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
           {"pretty", TempDir() + "/big.xml"}, {"tree", "catalog.xml"}, {"check", "catalog.xml"}, {"--help"}}) {
    SCOPED_TRACE(args[0]);
    // Built by hand rather than through RunCli, because standard output must go to /dev/full,
    // where every write fails with ENOSPC. No host report is requested.
    std::string cmd = "cd " + Quote(kSamples) + " && " + Quote(kCli);
    for (const std::string &a : args) cmd += " " + Quote(a);
    const std::string errFile = TempDir() + "/full.err";
    // std::system returns a wait status like pclose, so the W macros apply. The program must exit
    // normally with status 2 and print the system's message for ENOSPC.
    const int wait = std::system((cmd + " >/dev/full 2>" + Quote(errFile)).c_str());
    ASSERT_TRUE(WIFEXITED(wait));
    EXPECT_EQ(WEXITSTATUS(wait), 2);
    EXPECT_NE(ReadFile(errFile).find("dazirazi: cannot write the output: No space left on device"), std::string::npos)
        << ReadFile(errFile);
  }
}

// Selected nodes print in UTF-8 whatever the file's encoding, and attributes
// as name="value".
TEST(CliFixtures, XPathPrintsUtf8AndAttributes) {
  const std::string latin1 = TempDir() + "/latin1.xml", utf16 = TempDir() + "/utf16.xml";
  // é is stored as the single Latin-1 byte 0xE9, and the expected output has it in UTF-8. b keeps
  // its escaped form when printed as an attribute.
  WriteFile(latin1, "<?xml version='1.0' encoding='ISO-8859-1'?><r a='caf\xE9' b='&lt;&amp;'><t>caf\xE9</t></r>");
  std::string wide = "\xFF\xFE";  // UTF-16, little-endian, with its byte order mark
  // Each ASCII character followed by a zero byte is its little-endian UTF-16 unit; '<', for
  // example, becomes 3C 00.
  for (char c : std::string("<?xml version='1.0' encoding='UTF-16'?><r a='x'><t>tea</t></r>")) {
    wide += c;
    wide += '\0';
  }
  WriteFile(utf16, wide);
  ExpectRun({"latin1 text", {"xpath", latin1, "//t"}, 0, {"^<t>café</t>\n$"}, {}});
  // @* is evaluated against the root element, so both of r's attributes print in order, one
  // name="value" per line.
  ExpectRun({"latin1 attributes", {"xpath", latin1, "@*"}, 0, {"^a=\"café\"\nb=\"&lt;&amp;\"\n$"}, {}});
  ExpectRun({"utf16 text", {"xpath", utf16, "//t"}, 0, {"^<t>tea</t>\n$"}, {}});
  ExpectRun({"utf16 attribute", {"xpath", utf16, "@a"}, 0, {"^a=\"x\"\n$"}, {}});
}

}  // namespace
