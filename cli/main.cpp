// dazirazi: a command-line host of libdazirazi. Each subcommand is one
// function over the library's exports; the table at the end lists them.
#include <cerrno>
#include <clocale>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "dzlib.h"

namespace {

using namespace cli;

// ---- Command line ---------------------------------------------------------

struct Args {
  std::vector<std::pair<std::string, std::string>> options;  // in order: {"-o", "out.xml"}, {"--schema", ""}
  std::vector<std::string> operands;

  bool Has(const std::string &name) const { return Find(name) != nullptr; }
  std::string Value(const std::string &name) const {
    const std::string *v = Find(name);
    return v ? *v : std::string();
  }
  // 1 or 0 for whichever of `on` and `off` came last, -1 for neither.
  int Switch(const std::string &on, const std::string &off) const {
    int state = -1;
    for (const auto &o : options) {
      if (o.first == on) state = 1;
      if (o.first == off) state = 0;
    }
    return state;
  }

 private:
  const std::string *Find(const std::string &name) const {
    const std::string *found = nullptr;
    for (const auto &o : options)
      if (o.first == name) found = &o.second;
    return found;
  }
};

struct Command {
  const char *name;
  const char *synopsis;  // what follows "dazirazi NAME"
  const char *summary;   // one line for the program's help
  const char *help;      // the body of "dazirazi NAME --help"
  const char *options;   // accepted options besides the parser's; a trailing '=' takes a value
  size_t minOperands, maxOperands;
  int (*run)(const Args &);
};

const char kParserOptions[] = "--validation= --namespaces --no-namespaces --schema --external-dtd --no-external-dtd";
const char kParserHelp[] =
    "Parser options:\n"
    "  --validation never|always|auto     validation scheme\n"
    "  --namespaces, --no-namespaces      namespace processing (default: on)\n"
    "  --schema                           XML Schema processing\n"
    "  --external-dtd, --no-external-dtd  load an external DTD\n";

[[noreturn]] void Usage(const Command *cmd, const std::string &why) {
  std::fprintf(stderr, "dazirazi: %s\nTry 'dazirazi %s%s--help'.\n", why.c_str(), cmd ? cmd->name : "",
               cmd ? " " : "");
  throw Exit{kError};
}

Args Parse(const Command &cmd, int argc, char **argv) {
  const std::string known = " " + std::string(cmd.options) + " " + kParserOptions + " ";
  Args args;
  for (int i = 0; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") {
      args.operands.insert(args.operands.end(), argv + i + 1, argv + argc);
      break;
    }
    if (arg.size() < 2 || arg[0] != '-') {
      args.operands.push_back(arg);
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      std::printf("Usage: dazirazi %s %s\n\n%s\n%s", cmd.name, cmd.synopsis, cmd.help, kParserHelp);
      throw Exit{0};
    }
    std::string name = arg, value;
    const size_t eq = arg.find('=');
    const bool inlineValue = arg.compare(0, 2, "--") == 0 && eq != std::string::npos;
    if (inlineValue) {
      name = arg.substr(0, eq);
      value = arg.substr(eq + 1);
    }
    if (known.find(" " + name + "= ") != std::string::npos) {
      if (!inlineValue) {
        if (++i == argc) Usage(&cmd, name + " needs a value");
        value = argv[i];
      }
    } else if (inlineValue || known.find(" " + name + " ") == std::string::npos) {
      Usage(&cmd, "unknown option " + arg);
    }
    args.options.emplace_back(name, value);
  }
  if (args.operands.size() < cmd.minOperands || args.operands.size() > cmd.maxOperands)
    Usage(&cmd, std::string("usage: dazirazi ") + cmd.name + " " + cmd.synopsis);
  return args;
}

// ---- Pieces the subcommands share ------------------------------------------

void Write(const std::string &bytes) { std::fwrite(bytes.data(), 1, bytes.size(), stdout); }
void WriteLine(const std::string &bytes) {
  Write(bytes);
  if (bytes.empty() || bytes.back() != '\n') std::putc('\n', stdout);
}

// Prints each line of a library message (lines end in CR LF) after `prefix`.
void PrintLines(std::FILE *to, const std::string &prefix, const std::string &text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) std::fprintf(to, "%s%s\n", prefix.c_str(), line.c_str());
    start = end + 1;
  }
}

void SetFlag(const Handle &session, int state, decltype(&ZEPSetDoSchema) set, const char *name) {
  if (state < 0) return;
  uint8_t value = static_cast<uint8_t>(state);
  Check(name, Need(set, name)(session.get(), 0, &value));
}

// A new session whose parser has the options of the command line.
Handle OpenSession(const Args &args) {
  uint64_t raw = 0;
  Check("ZEPDocumentOpen", DZ(ZEPDocumentOpen)(0, &raw));
  Handle session(raw, DZ(ZEPDocumentClose));
  if (args.Has("--validation")) {
    const std::string name = args.Value("--validation");
    int32_t scheme = name == "never" ? 0 : name == "always" ? 1 : name == "auto" ? 2 : -1;
    if (scheme < 0) Usage(nullptr, "--validation takes never, always or auto, not '" + name + "'");
    Check("ZEPSetValidateOnLoad", DZ(ZEPSetValidateOnLoad)(session.get(), 0, &scheme));
  }
  // Namespace processing is on unless turned off: prefixed names in XPath expressions need it.
  const int namespaces = args.Switch("--namespaces", "--no-namespaces");
  SetFlag(session, namespaces < 0 ? 1 : namespaces, api().ZEPSetDoNamespaces, "ZEPSetDoNamespaces");
  SetFlag(session, args.Has("--schema") ? 1 : -1, api().ZEPSetDoSchema, "ZEPSetDoSchema");
  SetFlag(session, args.Switch("--external-dtd", "--no-external-dtd"), api().ZEPSetLoadExternalDTD,
          "ZEPSetLoadExternalDTD");
  return session;
}

// Parses FILE into the session; the library's message lines go to `report`,
// each after "FILE: ". Returns the load status.
int32_t LoadFile(const Handle &session, const std::string &file, std::FILE *report) {
  Path path(file);
  Str errors, exception;
  const int32_t status = DZ(ZEPLoadFile)(session.get(), path, &errors, &exception);
  std::fflush(stdout);
  PrintLines(report, file + ": ", errors.text());
  PrintLines(report, file + ": ", exception.text());
  return status;
}

// A session holding the parsed FILE, or an error.
Handle OpenDocument(const Args &args, const std::string &file) {
  Handle session = OpenSession(args);
  Check(file + ": ZEPLoadFile", LoadFile(session, file, stderr));
  return session;
}

// The nodes EXPR selects with the document element as context, one reference each.
std::vector<Handle> Select(const Handle &session, const std::string &expression) {
  Str expr(expression), error;
  Arr nodes;
  const int32_t status = DZ(XPathEvaluateContextToNodeArray)(session.get(), &expr, &nodes, &error);
  if (status != 0) {
    PrintLines(stderr, "dazirazi: ", error.text());
    Fail("XPathEvaluateContextToNodeArray", status);
  }
  std::vector<Handle> selected;
  for (uint32_t i = 0; i < nodes.count(); ++i) selected.push_back(NodeHandle(nodes[i]));
  return selected;
}

int32_t NodeType(uint64_t node) {
  int32_t type = 0;
  Check("ZEPGetNodeType", DZ(ZEPGetNodeType)(node, 0, &type));
  return type;
}

// ---- check ------------------------------------------------------------------

int RunCheck(const Args &args) {
  Handle session = OpenSession(args);
  int result = 0;
  for (const std::string &file : args.operands) {
    const int32_t status = LoadFile(session, file, stdout);
    if (status == 0) {
      std::printf("%s: ok\n", file.c_str());
    } else {
      std::fflush(stdout);
      std::fprintf(stderr, "dazirazi: %s: ZEPLoadFile failed: %s\n", file.c_str(), StatusText(status).c_str());
      result = kNegative;
    }
  }
  return result;
}

// ---- pretty -----------------------------------------------------------------

Handle FirstChild(uint64_t node);
Handle NextSibling(uint64_t node);

bool IsWhitespace(const std::string &text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// The xml:space setting of an element: 1 preserve, 0 default, -1 none.
int XmlSpace(uint64_t element) {
  Str name("xml:space"), value;
  Check("ZEPGetAttribute", DZ(ZEPGetAttribute)(element, &name, &value));
  const std::string v = value.null() ? std::string() : value.text();
  return v == "preserve" ? 1 : v == "default" ? 0 : -1;
}

// Before indenting, element-only content loses its whitespace-only text, as
// a formatter does, so that the old layout does not show beside the new one.
// Mixed content (text, CDATA sections or entity references among the
// children) and elements under xml:space="preserve" are left as they are.
void DropLayoutWhitespace(const Handle &session) {
  struct Pending {
    Handle element;
    bool preserve;  // inherited xml:space
  };
  std::vector<Pending> pending;
  for (Handle child = FirstChild(session.get()); child;) {
    Handle next = NextSibling(child.get());
    if (NodeType(child.get()) == 1) pending.push_back({std::move(child), false});
    child = std::move(next);
  }
  while (!pending.empty()) {
    Pending open = std::move(pending.back());
    pending.pop_back();
    const int space = XmlSpace(open.element.get());
    const bool preserve = space < 0 ? open.preserve : space == 1;
    std::vector<Handle> blanks;
    bool mixed = false;
    for (Handle child = FirstChild(open.element.get()); child;) {
      Handle next = NextSibling(child.get());
      const int32_t type = NodeType(child.get());
      if (type == 1) {
        pending.push_back({std::move(child), preserve});
      } else if (type == 3) {
        Str value;
        Check("ZEPGetNodeValue", DZ(ZEPGetNodeValue)(child.get(), 0, &value));
        if (IsWhitespace(value.text()))
          blanks.push_back(std::move(child));
        else
          mixed = true;
      } else if (type == 4 || type == 5) {
        mixed = true;
      }
      child = std::move(next);
    }
    if (mixed || preserve) continue;
    for (Handle &blank : blanks) {
      Check("ZEPRemoveChild", DZ(ZEPRemoveChild)(open.element.get(), blank.get()));
      blank.Release();  // the call consumed the reference
    }
  }
}

int RunPretty(const Args &args) {
  Handle session = OpenDocument(args, args.operands[0]);
  DropLayoutWhitespace(session);
  if (args.Has("--encoding")) {
    Str name(args.Value("--encoding"));
    Check("ZEPSetEncoding " + args.Value("--encoding"), DZ(ZEPSetEncoding)(session.get(), 0, &name));
  }
  if (args.Has("-o")) {
    const std::string out = args.Value("-o");
    Path path(out);
    Str message;
    const int32_t status = DZ(ZEPSaveFilePP)(session.get(), path, &message);
    PrintLines(stderr, "dazirazi: " + out + ": ", message.text());
    Check(out + ": ZEPSaveFilePP", status);
  } else {
    Str xml;
    Check("ZEPGetXMLPP", DZ(ZEPGetXMLPP)(session.get(), &xml));
    Write(xml.text());  // the document's encoding, byte for byte
  }
  return 0;
}

// ---- tree -------------------------------------------------------------------

const char *TypeName(int32_t type) {
  static const char *const kNames[] = {"node", "element", "attribute", "text", "cdata-section",
                                       "entity-reference", "entity", "processing-instruction", "comment",
                                       "document", "document-type", "document-fragment", "notation"};
  return type >= 1 && type <= 12 ? kNames[type] : kNames[0];
}

// The value in quotes, control characters escaped, cut after 40 characters.
std::string Excerpt(const std::string &value) {
  constexpr size_t kMaxChars = 40;
  std::string out = "\"";
  size_t chars = 0;
  for (const char c : value) {
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80 && chars++ == kMaxChars) {  // a character starts here
      out += "...";
      break;
    }
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out += c;
    }
  }
  return out + "\"";
}

// One outline line: type, name, value excerpt, and an element's attribute count.
void PrintNode(uint64_t node, size_t depth) {
  const int32_t type = NodeType(node);
  Str name, value;
  Check("ZEPGetNodeName", DZ(ZEPGetNodeName)(node, 0, &name));
  Check("ZEPGetNodeValue", DZ(ZEPGetNodeValue)(node, 0, &value));
  std::string line(2 * depth, ' ');
  line += TypeName(type);
  line += " " + name.text();
  if (!value.null()) line += " " + Excerpt(value.text());
  if (type == 1) {
    uint64_t raw = 0;
    Check("ZEPGetAttributes", DZ(ZEPGetAttributes)(node, 0, &raw));
    const Handle map = MapHandle(raw);
    int32_t count = 0;
    if (map) Check("ZEPGetNamedNodeMapLength", DZ(ZEPGetNamedNodeMapLength)(map.get(), 0, &count));
    line += " (" + std::to_string(count) + (count == 1 ? " attribute)" : " attributes)");
  }
  WriteLine(line);
}

Handle FirstChild(uint64_t node) {
  uint64_t raw = 0;
  Check("ZEPGetFirstChild", DZ(ZEPGetFirstChild)(node, 0, &raw));
  return NodeHandle(raw);
}

// The next sibling, or none: the library reports a last child with its own code.
Handle NextSibling(uint64_t node) {
  uint64_t raw = 0;
  const int32_t status = DZ(ZEPGetNextSibling)(node, 0, &raw);
  if (status != 0 && status != DZ_E_GET_NEXT_SIBLING) Fail("ZEPGetNextSibling", status);
  return NodeHandle(raw);
}

// Depth first without recursion: `ancestors` holds the open handles above `node`.
int RunTree(const Args &args) {
  Handle session = OpenDocument(args, args.operands[0]);
  PrintNode(session.get(), 0);
  std::vector<Handle> ancestors;
  Handle node = FirstChild(session.get());
  while (node) {
    PrintNode(node.get(), ancestors.size() + 1);
    Handle child = FirstChild(node.get());
    if (child) {
      ancestors.push_back(std::move(node));
      node = std::move(child);
      continue;
    }
    for (;;) {  // climb until a node has a next sibling
      Handle next = NextSibling(node.get());
      if (next || ancestors.empty()) {
        node = std::move(next);
        break;
      }
      node = std::move(ancestors.back());
      ancestors.pop_back();
    }
  }
  return 0;
}

// ---- xpath and set-xml ------------------------------------------------------

int RunXPath(const Args &args) {
  const Handle session = OpenDocument(args, args.operands[0]);
  // Printed in UTF-8 whatever the file's encoding, like the names and values
  // of tree.
  Str utf8("UTF-8");
  Check("ZEPSetEncoding UTF-8", DZ(ZEPSetEncoding)(session.get(), 0, &utf8));
  const std::vector<Handle> selected = Select(session, args.operands[1]);
  for (const Handle &node : selected) {
    Str xml;
    Check("ZEPGetXML", DZ(ZEPGetXML)(node.get(), &xml));
    WriteLine(xml.text());
  }
  return selected.empty() ? kNegative : 0;
}

int RunSetXml(const Args &args) {
  const Handle session = OpenDocument(args, args.operands[0]);
  const std::string &expression = args.operands[1];
  const std::vector<Handle> selected = Select(session, expression);
  if (selected.empty()) Die(expression + " selects nothing", kNegative);
  for (const Handle &node : selected)
    if (NodeType(node.get()) != 1) Die(expression + " selects a node that is not an element");
  // Last first: the nodes come in document order, so an element's descendants
  // are replaced before the element itself releases them.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
    Str xml(args.operands[2]), errors, exception;
    const int32_t status = DZ(ZEPElementSetXML)(it->get(), &xml, &errors, &exception);
    PrintLines(stderr, "dazirazi: XMLTEXT: ", errors.text());
    PrintLines(stderr, "dazirazi: XMLTEXT: ", exception.text());
    Check("ZEPElementSetXML", status);
  }
  Str document;
  Check("ZEPGetXML", DZ(ZEPGetXML)(session.get(), &document));
  WriteLine(document.text());
  return 0;
}

// ---- The table --------------------------------------------------------------

const size_t kAny = SIZE_MAX;

const Command kCommands[] = {
    {"check", "[OPTIONS] FILE...", "parse files and report their errors",
     "Parses each FILE and prints \"FILE: ok\", or the parser's messages with each\n"
     "line after \"FILE: \". Exit status 1 when any file failed to parse.\n",
     "", 1, kAny, RunCheck},
    {"pretty", "[OPTIONS] FILE [-o OUT] [--encoding NAME]", "pretty-print a document",
     "Writes FILE pretty-printed to standard output.\n"
     "  -o OUT           save it to the file OUT instead\n"
     "  --encoding NAME  write it in the encoding NAME (for example ISO-8859-1)\n",
     "-o= --encoding=", 1, 1, RunPretty},
    {"tree", "[OPTIONS] FILE", "print the outline of a document's nodes",
     "Prints one line per node, indented by depth: the node type, the node name, at\n"
     "most 40 characters of its value, and the attribute count of an element.\n",
     "", 1, 1, RunTree},
    {"xpath", "[OPTIONS] FILE EXPR", "print the nodes an XPath expression selects",
     "Evaluates the XPath expression EXPR with the document element as context and\n"
     "prints the XML of each selected node on a line of its own. Prefixes in EXPR\n"
     "are those the document declares. Exit status 1 when nothing is selected, 2\n"
     "when EXPR is not a valid expression or does not give nodes.\n",
     "", 2, 2, RunXPath},
    {"set-xml", "[OPTIONS] FILE XPATH XMLTEXT", "replace selected elements with parsed XML",
     "Replaces each element XPATH selects with the document element of the XML\n"
     "text XMLTEXT, then prints the document. The file is not changed. Exit status\n"
     "1 when XPATH selects nothing.\n",
     "", 3, 3, RunSetXml},
};

void PrintHelp() {
  std::printf(
      "Usage: dazirazi [--library FILE] COMMAND [OPTIONS] ARGUMENTS...\n\n"
      "Parses, prints, walks and queries XML documents through libdazirazi.\n\n"
      "Commands:\n");
  for (const Command &cmd : kCommands) std::printf("  %-9s %s\n", cmd.name, cmd.summary);
  std::printf(
      "\nOptions:\n"
      "  --library FILE  the libdazirazi.so to load (default: $DAZIRAZI_LIBRARY,\n"
      "                  else the one beside this program)\n"
      "  -h, --help      this help; 'dazirazi COMMAND --help' describes a command\n\n"
      "Exit status: 0 success, 1 a file failed the check or nothing was selected,\n"
      "2 an error.\n");
}

int Main(int argc, char **argv) {
  std::string library;
  int i = 1;
  for (; i < argc && argv[i][0] == '-'; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") {
      PrintHelp();
      return 0;
    }
    if (arg == "--library" && i + 1 < argc) {
      library = argv[++i];
    } else if (arg.compare(0, 10, "--library=") == 0) {
      library = arg.substr(10);
    } else {
      Usage(nullptr, "unknown option " + arg);
    }
  }
  if (i == argc) Usage(nullptr, "no command given");
  for (const Command &cmd : kCommands) {
    if (cmd.name != std::string(argv[i])) continue;
    const Args args = Parse(cmd, argc - i - 1, argv + i + 1);
    LoadLibrary(library);
    return cmd.run(args);
  }
  Usage(nullptr, std::string("unknown command '") + argv[i] + "'");
}

// With DAZIRAZI_HOST_REPORT set, what the host runtime still holds once every
// handle and block has been given back: the tests' check that nothing leaks.
void ReportHost() {
  if (std::getenv("DAZIRAZI_HOST_REPORT") == nullptr) return;
  std::fprintf(stderr, "dazirazi: host runtime: %lld live handles, %lld live paths, %lld misuses\n",
               static_cast<long long>(QxLiveHandles()), static_cast<long long>(QxLivePaths()),
               static_cast<long long>(QxMisuseCount()));
}

}  // namespace

int main(int argc, char **argv) {
  std::setlocale(LC_ALL, "");  // the library speaks the locale's code page
  int status = kError;
  try {
    status = Main(argc, argv);
  } catch (const Exit &e) {
    status = e.code;
  } catch (const std::exception &e) {
    std::fprintf(stderr, "dazirazi: %s\n", e.what());
  }
  // Whatever the command wrote must have reached its destination, the
  // buffered rest included.
  const bool failedBefore = std::ferror(stdout) != 0;
  if (std::fclose(stdout) != 0 || failedBefore) {
    std::fprintf(stderr, "dazirazi: cannot write the output: %s\n", std::strerror(errno));
    status = kError;
  }
  ReportHost();
  return status;
}
