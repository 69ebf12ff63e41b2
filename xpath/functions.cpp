// The core function library. String functions count characters, not UTF-16
// units: a character outside the Basic Multilingual Plane is one character.
#include <cmath>
#include <string>
#include <vector>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>

#include "xpath/error.h"
#include "xpath/evaluator.h"
#include "xpath/numbers.h"
#include "xpath/text.h"

namespace dz::xpath {

namespace {

// The length in UTF-16 units of the character that starts at s[i].
size_t CharLength(const std::u16string &s, size_t i) {
  // A high surrogate followed by a low one is one character of two units. An unpaired surrogate
  // counts as a character of its own.
  return IsHighSurrogate(s[i]) && i + 1 < s.size() && IsLowSurrogate(s[i + 1]) ? 2 : 1;
}

// For example, "a" followed by one surrogate pair is three units but counts as 2.
size_t CountCharacters(const std::u16string &s) {
  size_t count = 0;
  for (size_t i = 0; i < s.size(); i += CharLength(s, i)) ++count;
  return count;
}

// Keeps each surrogate pair together in one element, so Translate can match whole characters.
std::vector<std::u16string> Characters(const std::u16string &s) {
  std::vector<std::u16string> out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharLength(s, i);
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// Positions count characters from 1. A character is kept when its position is at least the rounded
// start and, given a length, below the rounded start plus the rounded length. For example, with
// start 2 and length 3, end is 5 and positions 2, 3 and 4 are kept. If a rounded bound is NaN, no
// comparison holds and the result is empty.
std::u16string Substring(const std::u16string &s, double start, bool hasLength, double length) {
  const double first = RoundHalfUp(start);
  // end is read only when hasLength is set; the 0 is a placeholder.
  const double end = hasLength ? first + RoundHalfUp(length) : 0;
  std::u16string out;
  double position = 1;
  for (size_t i = 0; i < s.size(); position += 1) {
    const size_t n = CharLength(s, i);
    if (position >= first && (!hasLength || position < end)) out.append(s, i, n);
    i += n;
  }
  return out;
}

// Each character of s is looked up in from. If it is absent, it is kept. If it is found at index
// k, it becomes to[k], or is dropped when to is shorter. So translate("abc", "ab", "x") gives
// "xc".
std::u16string Translate(const std::u16string &s, const std::u16string &from, const std::u16string &to) {
  const std::vector<std::u16string> f = Characters(from), t = Characters(to);
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharLength(s, i);
    const std::u16string c = s.substr(i, n);
    i += n;
    size_t k = 0;
    while (k < f.size() && f[k] != c) ++k;
    if (k == f.size()) out += c;
    else if (k < t.size()) out += t[k];
  }
  return out;
}

// Drops leading and trailing whitespace and turns each inner run into a single space. pending is
// set only once output exists, and a trailing pending space is never written, so "  a \n b " gives
// "a b".
std::u16string NormalizeSpace(const std::u16string &s) {
  std::u16string out;
  bool pending = false;
  for (char16_t c : s) {
    if (IsSpace(c)) {
      pending = !out.empty();
      continue;
    }
    if (pending) out += u' ';
    pending = false;
    out += c;
  }
  return out;
}

// Folds ASCII letters only.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// lang(): the language `declared` is `wanted` or a sublanguage of it,
// ignoring case.
bool LanguageMatches(const XMLCh *declared, const std::u16string &wanted) {
  // declared must begin with wanted, ignoring ASCII case, and then end or continue with `-`. So
  // "en-US" matches "en" but "english" does not. The zero check stops the loop at the end of a
  // shorter declared string.
  size_t i = 0;
  for (; i < wanted.size(); ++i)
    if (declared[i] == 0 || Lower(declared[i]) != Lower(wanted[i])) return false;
  return declared[i] == 0 || declared[i] == u'-';
}

// A zero-terminated qualified name, looked up by getAttributeNode below.
const XMLCh kXmlLang[] = {u'x', u'm', u'l', u':', u'l', u'a', u'n', u'g', 0};

// Gives one function call access to its operands. Each accessor evaluates the operand again in the
// call's own context, so a caller that needs a value twice should keep it. Only references are
// held, so a Call must not outlive the evaluator, the expression or the context.
class Call {
 public:
  Call(Evaluator &e, const Expr &call, const Context &c) : ev_(e), call_(call), c_(c) {}

  size_t Count() const { return call_.operands.size(); }
  // i must be below Count().
  Value Arg(size_t i) { return ev_.Evaluate(*call_.operands[i], c_); }
  std::u16string String(size_t i) {
    Value v = Arg(i);
    return ToString(v);
  }
  double Number(size_t i) {
    Value v = Arg(i);
    return ToNumber(v);
  }
  // Argument i as a node-set, sorted.
  NodeSet Nodes(size_t i) {
    Value v = Arg(i);
    // The error names the function and the argument counted from 1. Sorting puts the set in
    // document order, so front() is its first node.
    if (v.type != Value::Nodes)
      Fail(DZ_XPATH_ERROR, "The function '" + Name() + "' needs a node-set as argument " + std::to_string(i + 1) +
                               ", and it evaluates to " + TypeName(v.type) + ".");
    v.set.Sort();
    return std::move(v.set);
  }
  // The optional node-set argument's first node, or the context node.
  Node FirstOrContext() {
    if (Count() == 0) return c_.node;
    NodeSet set = Nodes(0);
    // An empty node-set gives nullptr, which the name functions below turn into "".
    return set.nodes.empty() ? nullptr : set.nodes.front();
  }
  // The optional string argument, or the context node's string-value.
  std::u16string StringOrContext() { return Count() == 0 ? StringValue(c_.node) : String(0); }

  std::string Name() const;
  const Context &context() const { return c_; }
  Evaluator &evaluator() { return ev_; }

 private:
  Evaluator &ev_;
  const Expr &call_;
  const Context &c_;
};

std::string Call::Name() const {
  static const char *const kNames[] = {
      "last", "position", "count", "id", "local-name", "namespace-uri", "name", "string", "concat", "starts-with",
      "contains", "substring-before", "substring-after", "substring", "string-length", "normalize-space",
      "translate", "boolean", "not", "true", "false", "lang", "number", "sum", "floor", "ceiling", "round"};
  // Indexes by the Function enumerator, so kNames must list the names in the same order as the
  // enum.
  return kNames[static_cast<size_t>(call_.function)];
}

// id(): the elements whose ID is one of the whitespace-separated tokens.
NodeSet Id(Call &call) {
  // A node-set argument adds one text per node, each split into tokens on its own. Any other value
  // adds its string value as a single text.
  std::vector<std::u16string> texts;
  Value v = call.Arg(0);
  if (v.type == Value::Nodes) {
    for (Node n : v.set.nodes) texts.push_back(StringValue(n));
  } else {
    texts.push_back(ToString(v));
  }
  // Root must be the document node for getElementById to apply.
  const auto *document = static_cast<const xercesc::DOMDocument *>(call.evaluator().Root());
  NodeSet out;
  for (const std::u16string &text : texts) {
    for (size_t i = 0; i < text.size();) {
      while (i < text.size() && IsSpace(text[i])) ++i;
      size_t end = i;
      while (end < text.size() && !IsSpace(text[end])) ++end;
      if (end > i) {
        const std::u16string token = text.substr(i, end - i);
        Node e = document->getElementById(token.c_str());
        // Elements that getElementById returns but that are not attached under the document are
        // left out.
        if (e != nullptr && InDocumentTree(e)) out.nodes.push_back(e);
      }
      i = end;
    }
  }
  // Marked sorted only for zero or one node, so Sort puts several matches into document order.
  out.sorted = out.nodes.size() <= 1;
  out.flat = false;
  out.Sort();
  return out;
}

bool Lang(Call &call) {
  const std::u16string wanted = call.String(0);
  // Walks the context node and then its ancestors; from an attribute, Parent moves to its owner
  // element. The nearest xml:lang decides, even when it does not match, and with none at all the
  // result is false.
  for (Node n = call.context().node; n != nullptr; n = Parent(n)) {
    if (KindOf(n) != NodeKind::Element) continue;
    const auto *attribute = static_cast<const xercesc::DOMElement *>(n)->getAttributeNode(kXmlLang);
    if (attribute != nullptr) return LanguageMatches(StringValue(attribute).c_str(), wanted);
  }
  return false;
}

}  // namespace

// Picks the function by the call's enumerator. last() and position() read the context directly;
// every other case evaluates its operands through Call.
Value CallFunction(Evaluator &evaluator, const Expr &e, const Context &c) {
  Call call(evaluator, e, c);
  switch (e.function) {
    case Function::Last: return Value::Of(static_cast<double>(c.size));
    case Function::Position: return Value::Of(static_cast<double>(c.position));
    // Nodes sorts the set before the count is taken.
    case Function::Count: return Value::Of(static_cast<double>(call.Nodes(0).nodes.size()));
    case Function::Id: return Value::Of(Id(call));
    case Function::LocalName: {
      Node n = call.FirstOrContext();
      return Value::Of(std::u16string(n != nullptr ? LocalName(n) : u""));
    }
    case Function::NamespaceUri: {
      Node n = call.FirstOrContext();
      return Value::Of(std::u16string(n != nullptr ? NamespaceUri(n) : u""));
    }
    case Function::Name: {
      Node n = call.FirstOrContext();
      return Value::Of(std::u16string(n != nullptr ? QualifiedName(n) : u""));
    }
    case Function::String: return Value::Of(call.StringOrContext());
    case Function::Concat: {
      std::u16string s;
      for (size_t i = 0; i < call.Count(); ++i) s += call.String(i);
      return Value::Of(std::move(s));
    }
    case Function::StartsWith: {
      const std::u16string s = call.String(0), prefix = call.String(1);
      // An empty prefix always matches. A prefix longer than s never matches.
      return Value::Of(s.compare(0, prefix.size(), prefix) == 0);
    }
    case Function::Contains: {
      const std::u16string s = call.String(0), part = call.String(1);
      // Matching is on UTF-16 units; an empty part is found at 0, so the result is true.
      return Value::Of(s.find(part) != std::u16string::npos);
    }
    case Function::SubstringBefore: {
      const std::u16string s = call.String(0), part = call.String(1);
      const size_t at = s.find(part);
      // With an empty part, find returns 0, so substring-before gives "" and substring-after gives
      // all of s.
      return Value::Of(at == std::u16string::npos ? std::u16string() : s.substr(0, at));
    }
    case Function::SubstringAfter: {
      const std::u16string s = call.String(0), part = call.String(1);
      const size_t at = s.find(part);
      return Value::Of(at == std::u16string::npos ? std::u16string() : s.substr(at + part.size()));
    }
    case Function::Substring: {
      const std::u16string s = call.String(0);
      const double start = call.Number(1);
      // The third argument is optional; its presence decides whether the end bound applies.
      const bool hasLength = call.Count() == 3;
      const double length = hasLength ? call.Number(2) : 0;
      return Value::Of(Substring(s, start, hasLength, length));
    }
    case Function::StringLength:
      return Value::Of(static_cast<double>(CountCharacters(call.StringOrContext())));
    case Function::NormalizeSpace: return Value::Of(NormalizeSpace(call.StringOrContext()));
    case Function::Translate: {
      const std::u16string s = call.String(0), from = call.String(1), to = call.String(2);
      return Value::Of(Translate(s, from, to));
    }
    case Function::Boolean: return Value::Of(ToBoolean(call.Arg(0)));
    case Function::Not: return Value::Of(!ToBoolean(call.Arg(0)));
    case Function::True: return Value::Of(true);
    case Function::False: return Value::Of(false);
    case Function::Lang: return Value::Of(Lang(call));
    case Function::Number:
      // With no argument, the number comes from the context node's string-value.
      return Value::Of(call.Count() == 0 ? StringToNumber(StringValue(c.node)) : call.Number(0));
    case Function::Sum: {
      double sum = 0;
      // Each node's string-value is converted on its own and the results are added.
      for (Node n : call.Nodes(0).nodes) sum += StringToNumber(StringValue(n));
      return Value::Of(sum);
    }
    case Function::Floor: return Value::Of(std::floor(call.Number(0)));
    case Function::Ceiling: return Value::Of(std::ceil(call.Number(0)));
    case Function::Round: return Value::Of(RoundHalfUp(call.Number(0)));
  }
  // Reached only for a value outside the enumerators; returns a default Value.
  return Value();
}

}  // namespace dz::xpath
