// Differential XPath: one input drives a generated document and a generated
// expression, evaluated from a chosen context through the library's two
// exports and through Xalan (the tests' oracle, tests/oracle/). Both must
// select the same nodes in the same order, or fail with the same status.
//
// The generator keeps to what both evaluate alike: no CDATA sections, entity
// references, characters outside the Basic Multilingual Plane or xml:lang
// below the root in documents, and no document type node once loaded (its
// ID declarations still hold); no variables and no `xml` prefix in
// expressions, no mod; round() results have their sign of zero dropped, and
// substring() with two arguments starts at a literal. Those cases differ on
// purpose (tests/differential/xpath_fixes_test.cpp). Nor does it give the
// namespace axis a test of the form prefix:*, on which Xalan faults, nor the
// attribute axis the test node(). Two departures of Xalan's parser, which
// stray tokens bring about, and Xalan's unions out of document order or with
// duplicates are recognised when the answers are compared.
//
// Besides the exports, the target reads the library's handle registry, to
// give the oracle the very nodes a handle names.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>

#include "domapi/frame.h"
#include "fuzzhost.h"
#include "registry/session.h"
#include "tests/oracle/differential.h"

namespace {

using namespace fz;
using xercesc::DOMNode;

template <size_t N>
const char *Pick(FuzzedDataProvider &in, const char *const (&choices)[N]) {
  return choices[in.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

// ---- Documents ------------------------------------------------------------------

const char *const kElements[] = {"a", "b", "c", "d", "p:a", "p:b", "q:c"};
const char *const kValues[] = {"1", "2", "-0", "1.5", " 12 ", "a", "b c", "x", "i1", "i2 i1", "NaN", "Infinity",
                               "-2.5", "0.5", "en", "t"};
const char *const kLanguages[] = {"en", "EN-us", "de", "en-GB", "fr"};

class DocumentWriter {
 public:
  explicit DocumentWriter(FuzzedDataProvider &in) : in_(in) {}

  std::string Write() {
    std::string xml;
    if (in_.ConsumeBool()) {
      xml += "<!DOCTYPE a [";
      for (const char *name : kElements) xml += std::string("<!ATTLIST ") + name + " id ID #IMPLIED>";
      xml += "]>";
    }
    if (in_.ConsumeIntegralInRange(0, 3) == 0) xml += "<!--before-->";
    Element(0, true, &xml);
    if (in_.ConsumeIntegralInRange(0, 3) == 0) xml += "<?after x?>";
    return xml;
  }

 private:
  void Element(int depth, bool root, std::string *xml) {
    const std::string name = Pick(in_, kElements);
    *xml += "<" + name;
    if (root) *xml += " xmlns:p='urn:p' xmlns:q='urn:q'";
    switch (in_.ConsumeIntegralInRange(0, 7)) {
      case 0: *xml += " xmlns='urn:d'"; break;
      case 1: *xml += " xmlns=''"; break;
      case 2:
        if (!root) *xml += " xmlns:p='urn:p2'";  // one prefix, two names
        break;
      default: break;
    }
    const uint8_t attributes = in_.ConsumeIntegral<uint8_t>();
    if (attributes & 1) *xml += " id='i" + std::to_string(++ids_) + "'";
    if (attributes & 2) *xml += std::string(" x='") + Pick(in_, kValues) + "'";
    if (attributes & 4) *xml += std::string(" p:x='") + Pick(in_, kValues) + "'";
    if (attributes & 8) *xml += std::string(" q:y='") + Pick(in_, kValues) + "'";
    // On the root only: where a nested xml:lang names another language, Xalan
    // lets any of them match.
    if (root && (attributes & 16)) *xml += std::string(" xml:lang='") + Pick(in_, kLanguages) + "'";
    if (attributes & 32) *xml += std::string(" n='") + Pick(in_, kValues) + "'";
    *xml += ">";
    const int children = depth < 4 ? in_.ConsumeIntegralInRange(0, 4) : 0;
    for (int i = 0; i < children; ++i) {
      switch (in_.ConsumeIntegralInRange(0, 7)) {
        case 0: case 1: case 2: case 3: Element(depth + 1, false, xml); break;
        case 4: case 5: *xml += Pick(in_, kValues); break;
        case 6: *xml += std::string("<!--") + Pick(in_, kValues) + "-->"; break;
        default: *xml += std::string("<?") + (in_.ConsumeBool() ? "t" : "u") + " " + Pick(in_, kValues) + "?>"; break;
      }
    }
    *xml += "</" + name + ">";
  }

  FuzzedDataProvider &in_;
  int ids_ = 0;
};

// ---- Expressions ----------------------------------------------------------------

const char *const kAxes[] = {"child::", "descendant::", "parent::", "ancestor::", "following-sibling::",
                             "preceding-sibling::", "following::", "preceding::", "attribute::", "namespace::",
                             "self::", "descendant-or-self::", "ancestor-or-self::", "", "", "@"};
const char *const kTests[] = {"*", "a", "b", "c", "d", "x", "n", "id", "p:*", "p:a", "q:c", "p:x", "q:y", "node()",
                              "text()", "comment()", "processing-instruction()", "processing-instruction('t')"};
const char *const kNumbers[] = {"0", "1", "2", "3", "0.5", "1.5", "12", "-1", "1 div 0", "0 div 0", "-0"};
const char *const kStrings[] = {"''", "'a'", "'1'", "'en'", "'i1 i2'", "' 12 '", "'x'", "\"b c\"", "'NaN'"};
const char *const kCompare[] = {" = ", " != ", " < ", " <= ", " > ", " >= "};
// No mod: Xalan's is wrong for infinite and fractional operands.
const char *const kArithmetic[] = {" + ", " - ", " * ", " div "};

class ExpressionWriter {
 public:
  explicit ExpressionWriter(FuzzedDataProvider &in) : in_(in) {}

  std::string Write() {
    std::string text = NodeSet(0);
    // Now and then a stray token, for the parser's errors.
    if (in_.ConsumeIntegralInRange(0, 15) == 0) {
      // Not / (Xalan reads "/ /" as "//"), nor @ (it makes @node()), nor
      // operators, which the library and Xalan part on when they lack an
      // operand (see below).
      static const char *const kStray[] = {")", "]", "(", "[", ",", ":", "'", "::", "!"};
      const size_t at = in_.ConsumeIntegralInRange<size_t>(0, text.size());
      text.insert(at, std::string(" ") + Pick(in_, kStray) + " ");
    }
    return text;
  }

 private:
  bool Deep(int depth) const { return depth >= 4; }

  std::string NodeSet(int depth) {
    switch (Deep(depth) ? 0 : in_.ConsumeIntegralInRange(0, 9)) {
      case 7: return NodeSet(depth + 1) + " | " + NodeSet(depth + 1);
      // Not a union: Xalan may misplace the document node in it (below).
      case 8: return "(" + Path(depth + 1) + ")" + Predicate(depth + 1) + Steps(depth + 1, true);
      case 9: return "id(" + Scalar(depth + 1) + ")" + Steps(depth + 1, true);
      default: return Path(depth);
    }
  }

  std::string Path(int depth) {
    std::string start;
    switch (in_.ConsumeIntegralInRange(0, 3)) {
      case 0: start = "//"; break;
      case 1: start = "/"; break;
      default: break;
    }
    // The root alone, in parentheses: Xalan reads a bare / followed by an
    // operator or ] as a syntax error.
    if (start == "/" && in_.ConsumeIntegralInRange(0, 7) == 7) return "(/)";
    return start + Step(depth) + Steps(depth, false);
  }

  // More steps, each after / or //: up to two after a step, up to one after
  // a filter expression.
  std::string Steps(int depth, bool afterFilter) {
    std::string text;
    const int count = in_.ConsumeIntegralInRange(0, afterFilter ? 1 : 2);
    for (int i = 0; i < count; ++i) text += (in_.ConsumeBool() ? "/" : "//") + Step(depth);
    return text;
  }

  std::string Step(int depth) {
    switch (in_.ConsumeIntegralInRange(0, 9)) {
      case 8: return ".";
      case 9: return "..";
      default: break;
    }
    const std::string axis = Pick(in_, kAxes);
    std::string test = Pick(in_, kTests);
    if (axis == "namespace::" && test == "p:*") test = "*";  // Xalan faults on it
    // Xalan counts namespace declarations as attributes for node() alone.
    if ((axis == "attribute::" || axis == "@") && test == "node()") test = "*";
    std::string text = axis + test;
    const int predicates = Deep(depth) ? 0 : in_.ConsumeIntegralInRange(0, 2);
    for (int i = 0; i < predicates; ++i) text += Predicate(depth + 1);
    return text;
  }

  std::string Predicate(int depth) {
    switch (in_.ConsumeIntegralInRange(0, 5)) {
      case 0: return std::string("[") + Pick(in_, kNumbers) + "]";
      case 1: return in_.ConsumeBool() ? "[last()]" : "[last() - 1]";
      case 2: return "[" + Scalar(depth) + "]";
      default: return "[" + Boolean(depth) + "]";
    }
  }

  std::string Boolean(int depth) {
    if (Deep(depth)) return in_.ConsumeBool() ? "true()" : "position() = 1";
    switch (in_.ConsumeIntegralInRange(0, 9)) {
      case 0: return "not(" + Boolean(depth + 1) + ")";
      case 1: return Boolean(depth + 1) + (in_.ConsumeBool() ? " and " : " or ") + Boolean(depth + 1);
      case 2: return std::string("lang(") + Pick(in_, kStrings) + ")";
      case 3: return (in_.ConsumeBool() ? "starts-with(" : "contains(") + Scalar(depth + 1) + ", " +
                     Scalar(depth + 1) + ")";
      case 4: return "boolean(" + Scalar(depth + 1) + ")";
      case 5: return NodeSet(depth + 1);
      default: {
        const std::string left = Scalar(depth + 1), right = Scalar(depth + 1);
        std::string op = Pick(in_, kCompare);
        // Xalan gives <, <=, > and >= between two string literals a boolean
        // that later compares as true with a string ('1' < '1') < 'a').
        if (IsStringLiteral(left) && IsStringLiteral(right)) op = " = ";
        return left + op + right;
      }
    }
  }

  static bool IsStringLiteral(const std::string &text) {
    return std::find(std::begin(kStrings), std::end(kStrings), text) != std::end(kStrings);
  }

  std::string Scalar(int depth) {
    if (Deep(depth)) return in_.ConsumeBool() ? Pick(in_, kNumbers) : Pick(in_, kStrings);
    const std::string a = "(" + Scalar(depth + 1) + ")";
    switch (in_.ConsumeIntegralInRange(0, 31)) {
      case 0: return Pick(in_, kNumbers);
      case 1: return Pick(in_, kStrings);
      case 2: case 3: case 4: return Path(depth + 1);  // its first node matters: no union
      case 5: return "count(" + NodeSet(depth + 1) + ")";
      case 6: return "sum(" + NodeSet(depth + 1) + ")";
      case 7: return in_.ConsumeBool() ? "string()" : "string(" + Scalar(depth + 1) + ")";
      case 8: return in_.ConsumeBool() ? "number()" : "number(" + Scalar(depth + 1) + ")";
      case 9: return in_.ConsumeBool() ? "string-length()" : "string-length(" + Scalar(depth + 1) + ")";
      case 10: return in_.ConsumeBool() ? "normalize-space()" : "normalize-space(" + Scalar(depth + 1) + ")";
      case 11: return "substring(" + Scalar(depth + 1) + ", " + Scalar(depth + 1) + ", " + Scalar(depth + 1) + ")";
      case 12: return "substring(" + Scalar(depth + 1) + ", " + Pick(in_, kNumbers) + ")";
      // In concat(): Xalan's substring-after(x, '') is x itself, not a string.
      case 13: return std::string("concat(") + (in_.ConsumeBool() ? "substring-before(" : "substring-after(") +
                      Scalar(depth + 1) + ", " + Scalar(depth + 1) + "), '')";
      case 14: return "concat(" + Scalar(depth + 1) + ", " + Scalar(depth + 1) + ")";
      case 15: return "translate(" + Scalar(depth + 1) + ", " + Pick(in_, kStrings) + ", " + Pick(in_, kStrings) + ")";
      case 16: return (in_.ConsumeBool() ? "floor" : "ceiling") + a;
      case 17: return "(round" + a + " + 0)";  // the sign of a zero result is not compared
      case 18: return std::string(in_.ConsumeBool() ? "name" : in_.ConsumeBool() ? "local-name" : "namespace-uri") +
                      (in_.ConsumeBool() ? "()" : "(" + Path(depth + 1) + ")");
      case 19: return "position()";
      case 20: return "last()";
      case 21: return "-" + a;
      case 22: return Boolean(depth + 1);
      default: return a + Pick(in_, kArithmetic) + "(" + Scalar(depth + 1) + ")";
    }
  }

  FuzzedDataProvider &in_;
};

// ---- The comparison -----------------------------------------------------------

// Xalan compiles a binary operator without its right operand before ')', ','
// or ']' (as in "(1 -)"), and empty parentheses, and fails only when it
// evaluates them, or not at all; XPath has a syntax error there, which the
// library reports.
bool XalanTakesAMissingOperand(const std::string &expression, const differential::Answer &library,
                               const differential::Answer &oracle) {
  static const std::regex dangling(R"((\+|-|\bdiv|\bmod|=|!=|<|<=|>|>=|\band|\bor|\||[)\d'"]\s*\*)\s*[),\]]|(^|[^\w-])\(\s*\))");
  return library.status == DZ_XPATH_SYNTAX && oracle.status != DZ_XPATH_SYNTAX &&
         std::regex_search(expression, dangling);
}

// Xalan reads the root alone, /, followed by an operator, ')' or ']' as a
// syntax error (as in "/ | a"); XPath reads a location path there.
bool XalanRejectsABareRoot(const std::string &expression, const differential::Answer &library,
                           const differential::Answer &oracle) {
  static const std::regex bare(R"((^|[(\[,|=<>+\-])\s*/\s*($|[|\]),=!<>+\-]))");
  return oracle.status == DZ_XPATH_SYNTAX && library.status != DZ_XPATH_SYNTAX && std::regex_search(expression, bare);
}

void Collect(const DOMNode *node, std::vector<const DOMNode *> *out) {
  out->push_back(node);
  if (const xercesc::DOMNamedNodeMap *attributes = node->getAttributes())
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i) out->push_back(attributes->item(i));
  for (const DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) Collect(child, out);
}

// Xalan's unions can put the document node after other nodes, and a union of
// many operands can hold a node twice. Explained when both hold the same
// nodes and the library's are in document order without duplicates:
// `order` numbers every node of the tree in document order.
bool XalanMisordersAUnion(const differential::Answer &library, const differential::Answer &oracle,
                          const std::unordered_map<const DOMNode *, size_t> &order) {
  if (library.status != 0 || oracle.status != 0) return false;
  const std::set<const DOMNode *> ours(library.nodes.begin(), library.nodes.end());
  const std::set<const DOMNode *> theirs(oracle.nodes.begin(), oracle.nodes.end());
  if (ours != theirs) return false;
  for (size_t i = 0; i < library.nodes.size(); ++i) {
    const auto at = order.find(library.nodes[i]);
    if (at == order.end()) return false;
    if (i > 0 && order.at(library.nodes[i - 1]) >= at->second) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string xml = DocumentWriter(in).Write();
  const size_t contextChoice = in.ConsumeIntegral<uint16_t>();
  const std::string expression = ExpressionWriter(in).Write();

  const Baseline baseline;
  uint64_t session = 0;
  if (ZEPDocumentOpen(0, &session) != 0) Fail("ZEPDocumentOpen");
  uint8_t on = 1;
  if (ZEPSetDoNamespaces(session, 0, &on) != 0) Fail("ZEPSetDoNamespaces");
  {
    Block text(xml), errors, exception;
    if (ZEPLoadString(session, &text, &errors, &exception) != 0) Fail("a generated document did not load:", xml);
  }
  differential::DropDocumentType(session);
  // The context: the session, or any node of the tree.
  std::vector<const DOMNode *> nodes;
  const dz::Resolved r = dz::Registry().Lookup(session);
  Collect(static_cast<dz::Session *>(r.object)->Document(), &nodes);
  std::unordered_map<const DOMNode *, size_t> order;
  for (size_t i = 0; i < nodes.size(); ++i) order.emplace(nodes[i], i);
  const size_t choice = contextChoice % (nodes.size() + 1);
  const uint64_t context = choice == 0 ? session : dz::HandOut(nodes[choice - 1]);

  std::string trouble;
  const differential::Answer library = differential::ThroughLibrary(context, expression, &trouble);
  const differential::Answer oracle = differential::ThroughOracle(context, expression);
  const bool explained = XalanTakesAMissingOperand(expression, library, oracle) ||
                         XalanRejectsABareRoot(expression, library, oracle) || XalanMisordersAUnion(library, oracle, order);
  const std::string disagreement = explained ? std::string()
                                       : differential::Disagreement(library, oracle);
  static const bool show = std::getenv("FUZZ_XPATH_DIFF_SHOW") != nullptr;  // what each input evaluates
  if (show)
    std::fprintf(stderr, "%s\n  %s\n  status %d, %zu node(s)\n", xml.c_str(), expression.c_str(), library.status,
                 library.nodes.size());
  if (!trouble.empty() || !disagreement.empty()) {
    std::fprintf(stderr, "document: %s\ncontext: %s\nexpression: %s\n%s%s\n", xml.c_str(),
                 choice == 0 ? "the session" : differential::Describe(nodes[choice - 1]).c_str(), expression.c_str(),
                 trouble.c_str(), disagreement.c_str());
    Fail(trouble.empty() ? "the library and Xalan disagree" : "the exports misbehave");
  }
  if (context != session) ZEPNodeClose(context);
  ZEPDocumentClose(session);
  baseline.Check();
  return 0;
}
