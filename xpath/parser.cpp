/*
 * Compiles XPath 1.0 text by recursive descent over the lexer's tokens, with one token of
 * lookahead in now_. Each precedence level is a method that calls the next tighter one, from
 * ParseOr down through the arithmetic levels to unary minus, unions, paths, steps and primaries. A
 * Nest guard in ParseExpr and ParseUnary bounds the recursion. Function and axis names are checked
 * against fixed tables. Namespace prefixes in name tests are collected into one list that the
 * steps index into. The first variable reference is remembered, so Run refuses it only after the
 * whole text has parsed.
 */
#include "xpath/parser.h"

#include <algorithm>
#include <iterator>

#include "xpath/error.h"
#include "xpath/lexer.h"

namespace dz::xpath {

namespace {

// Arity bounds for a core function; ParseCall checks the argument count against least and most
// after parsing the arguments.
struct FunctionInfo {
  const char16_t *name;
  Function id;
  int least, most;  // most -1: any number
};

// Searched linearly by unprefixed local name; a prefixed name never matches any entry.
constexpr FunctionInfo kFunctions[] = {
    {u"last", Function::Last, 0, 0},
    {u"position", Function::Position, 0, 0},
    {u"count", Function::Count, 1, 1},
    {u"id", Function::Id, 1, 1},
    {u"local-name", Function::LocalName, 0, 1},
    {u"namespace-uri", Function::NamespaceUri, 0, 1},
    {u"name", Function::Name, 0, 1},
    {u"string", Function::String, 0, 1},
    {u"concat", Function::Concat, 2, -1},
    {u"starts-with", Function::StartsWith, 2, 2},
    {u"contains", Function::Contains, 2, 2},
    {u"substring-before", Function::SubstringBefore, 2, 2},
    {u"substring-after", Function::SubstringAfter, 2, 2},
    {u"substring", Function::Substring, 2, 3},
    {u"string-length", Function::StringLength, 0, 1},
    {u"normalize-space", Function::NormalizeSpace, 0, 1},
    {u"translate", Function::Translate, 3, 3},
    {u"boolean", Function::Boolean, 1, 1},
    {u"not", Function::Not, 1, 1},
    {u"true", Function::True, 0, 0},
    {u"false", Function::False, 0, 0},
    {u"lang", Function::Lang, 1, 1},
    {u"number", Function::Number, 0, 1},
    {u"sum", Function::Sum, 1, 1},
    {u"floor", Function::Floor, 1, 1},
    {u"ceiling", Function::Ceiling, 1, 1},
    {u"round", Function::Round, 1, 1},
};

struct AxisInfo {
  const char16_t *name;
  Axis axis;
};

// The lexer's AxisName token is checked against this table in ParseStep; a name not listed here is
// a syntax error.
constexpr AxisInfo kAxes[] = {
    {u"ancestor", Axis::Ancestor},
    {u"ancestor-or-self", Axis::AncestorOrSelf},
    {u"attribute", Axis::Attribute},
    {u"child", Axis::Child},
    {u"descendant", Axis::Descendant},
    {u"descendant-or-self", Axis::DescendantOrSelf},
    {u"following", Axis::Following},
    {u"following-sibling", Axis::FollowingSibling},
    {u"namespace", Axis::Namespace},
    {u"parent", Axis::Parent},
    {u"preceding", Axis::Preceding},
    {u"preceding-sibling", Axis::PrecedingSibling},
    {u"self", Axis::Self},
};

// Words for a token in syntax error messages, as in "expected ')', found a literal".
const char *Describe(Token t) {
  switch (t) {
    case Token::End: return "the end of the expression";
    case Token::LeftParen: return "'('";
    case Token::RightParen: return "')'";
    case Token::LeftBracket: return "'['";
    case Token::RightBracket: return "']'";
    case Token::Dot: return "'.'";
    case Token::DotDot: return "'..'";
    case Token::At: return "'@'";
    case Token::Comma: return "','";
    case Token::ColonColon: return "'::'";
    case Token::Slash: return "'/'";
    case Token::DoubleSlash: return "'//'";
    case Token::Bar: return "'|'";
    case Token::Plus: return "'+'";
    case Token::Minus: return "'-'";
    case Token::Equal: return "'='";
    case Token::NotEqual: return "'!='";
    case Token::Less: return "'<'";
    case Token::LessOrEqual: return "'<='";
    case Token::Greater: return "'>'";
    case Token::GreaterOrEqual: return "'>='";
    case Token::Multiply: return "'*'";
    case Token::And: return "'and'";
    case Token::Or: return "'or'";
    case Token::Mod: return "'mod'";
    case Token::Div: return "'div'";
    case Token::NameTest: return "a name";
    case Token::FunctionName: return "a function name";
    case Token::AxisName: return "an axis name";
    case Token::Literal: return "a literal";
    case Token::Number: return "a number";
    case Token::Variable: return "a variable reference";
  }
  // Reached only for a value outside the listed enumerators.
  return "a token";
}

class Parser {
 public:
  // Reads the first token so that now_ is valid before any parse method looks at it.
  explicit Parser(const std::u16string &text) : lexer_(text) { Advance(); }

  Expression Run() {
    Expression e;
    e.root = ParseExpr();
    // Without this check, trailing text would be silently ignored: "a b" parses a as the
    // expression and then stops at the name b.
    if (now_.token != Token::End) Expected("an operator or the end of the expression");
    // Checked after the end check, so an expression with both a variable and a syntax error
    // reports the syntax error.
    if (!variable_.empty())
      Fail(DZ_XPATH_ERROR, "The expression refers to the variable '$" + variable_ +
                               "', and no variables are defined for this evaluation.");
    // The index a NodeTest holds in its prefix is a position in this list, which ResolvePrefixes
    // turns into URIs in the same order.
    e.prefixes = std::move(prefixes_);
    return e;
  }

 private:
  void Advance() { now_ = lexer_.Next(); }

  // The offset and the found token both come from now_, the token the parser stopped at.
  [[noreturn]] void Expected(const std::string &what) {
    Fail(DZ_XPATH_SYNTAX, "Syntax error at offset " + std::to_string(now_.offset) + ": expected " + what +
                              ", found " + Describe(now_.token) + ".");
  }

  void Expect(Token t) {
    if (now_.token != t) Expected(Describe(t));
    Advance();
  }

  // Counts one level of nesting for the lifetime of the guard.
  struct Nest {
    Parser &p;
    // The top-level ParseExpr counts as one level, so with kMaxNesting at 200, 199 nested
    // parentheses parse and 200 are refused. The decrement in the destructor undoes the count on
    // every return path.
    explicit Nest(Parser &parser) : p(parser) {
      if (++p.depth_ > kMaxNesting)
        Fail(DZ_XPATH_SYNTAX, "The expression is nested more than " + std::to_string(kMaxNesting) +
                                  " levels deep at offset " + std::to_string(p.now_.offset) + ".");
    }
    ~Nest() { --p.depth_; }
  };

  // Repeated prefixes share one slot: "a:x/b:y/a:z" yields the list [a, b] and indices 0, 1, 0.
  int PrefixIndex(const std::u16string &prefix) {
    auto it = std::find(prefixes_.begin(), prefixes_.end(), prefix);
    if (it != prefixes_.end()) return static_cast<int>(it - prefixes_.begin());
    prefixes_.push_back(prefix);
    return static_cast<int>(prefixes_.size() - 1);
  }

  ExprPtr ParseExpr() {
    Nest nest(*this);
    return ParseOr();
  }

  // One precedence level of left-associative binary operators, as a chain.
  template <class Next, class Match>
  ExprPtr ParseChain(Next next, Match match) {
    // The result is a flat chain rather than nested binary nodes: ops[i] stands between
    // operands[i] and operands[i+1], in source order. "1 - 2 + 3" gives operands [1, 2, 3] and ops
    // [Subtract, Add]. With no operator at this level, the single operand is returned unwrapped.
    ExprPtr first = (this->*next)();
    Op op;
    if (!match(now_.token, op)) return first;
    auto chain = std::make_unique<Expr>(Expr::Chain);
    chain->operands.push_back(std::move(first));
    while (match(now_.token, op)) {
      Advance();
      chain->ops.push_back(op);
      chain->operands.push_back((this->*next)());
    }
    return chain;
  }

  ExprPtr ParseOr() {
    return ParseChain(&Parser::ParseAnd, [](Token t, Op &op) {
      op = Op::Or;
      return t == Token::Or;
    });
  }
  ExprPtr ParseAnd() {
    return ParseChain(&Parser::ParseEquality, [](Token t, Op &op) {
      op = Op::And;
      return t == Token::And;
    });
  }
  ExprPtr ParseEquality() {
    return ParseChain(&Parser::ParseRelational, [](Token t, Op &op) {
      // op is set even for tokens that do not match; ParseChain reads op only after match returns
      // true.
      op = t == Token::Equal ? Op::Equal : Op::NotEqual;
      return t == Token::Equal || t == Token::NotEqual;
    });
  }
  ExprPtr ParseRelational() {
    return ParseChain(&Parser::ParseAdditive, [](Token t, Op &op) {
      switch (t) {
        case Token::Less: op = Op::Less; return true;
        case Token::LessOrEqual: op = Op::LessOrEqual; return true;
        case Token::Greater: op = Op::Greater; return true;
        case Token::GreaterOrEqual: op = Op::GreaterOrEqual; return true;
        default: return false;
      }
    });
  }
  ExprPtr ParseAdditive() {
    return ParseChain(&Parser::ParseMultiplicative, [](Token t, Op &op) {
      op = t == Token::Plus ? Op::Add : Op::Subtract;
      return t == Token::Plus || t == Token::Minus;
    });
  }
  ExprPtr ParseMultiplicative() {
    return ParseChain(&Parser::ParseUnary, [](Token t, Op &op) {
      switch (t) {
        case Token::Multiply: op = Op::Multiply; return true;
        case Token::Div: op = Op::Divide; return true;
        case Token::Mod: op = Op::Modulo; return true;
        default: return false;
      }
    });
  }

  ExprPtr ParseUnary() {
    // Unary minus binds looser than union, so "-a | b" negates the whole union. "--1" becomes a
    // Negate inside a Negate, and each minus counts one nesting level.
    if (now_.token != Token::Minus) return ParseUnion();
    Nest nest(*this);
    Advance();
    auto negate = std::make_unique<Expr>(Expr::Negate);
    negate->operands.push_back(ParseUnary());
    return negate;
  }

  // Each operand is whatever ParsePath returns, either a location path or a bare primary.
  ExprPtr ParseUnion() {
    ExprPtr first = ParsePath();
    if (now_.token != Token::Bar) return first;
    auto u = std::make_unique<Expr>(Expr::Union);
    u->operands.push_back(std::move(first));
    while (now_.token == Token::Bar) {
      Advance();
      u->operands.push_back(ParsePath());
    }
    return u;
  }

  // FunctionName is included because the node-type tests arrive as function names. After '/', a
  // real function such as "/count(x)" therefore reaches ParseNodeTest and fails there with
  // "expected a node test".
  static bool StartsStep(Token t) {
    return t == Token::Dot || t == Token::DotDot || t == Token::At || t == Token::AxisName || t == Token::NameTest ||
           (t == Token::FunctionName);
  }

  bool NodeTypeAhead() const {
    // Only unprefixed names count as node types, so "p:node()" is parsed as a function call and
    // rejected as an unknown function.
    return now_.token == Token::FunctionName && now_.prefix.empty() &&
           (now_.local == u"node" || now_.local == u"text" || now_.local == u"comment" ||
            now_.local == u"processing-instruction");
  }

  ExprPtr ParsePath() {
    auto path = std::make_unique<Expr>(Expr::Path);
    const Token t = now_.token;
    // A primary followed by neither a predicate nor '/' or '//' is returned as it is, without a
    // Path wrapper. Predicates go into path->predicates and apply to the primary, before any
    // steps.
    const bool filter = t == Token::Literal || t == Token::Number || t == Token::Variable || t == Token::LeftParen ||
                        (t == Token::FunctionName && !NodeTypeAhead());
    if (filter) {
      ExprPtr primary = ParsePrimary();
      while (now_.token == Token::LeftBracket) path->predicates.push_back(ParsePredicate());
      if (now_.token != Token::Slash && now_.token != Token::DoubleSlash) {
        if (path->predicates.empty()) return primary;
        path->operands.push_back(std::move(primary));
        return path;
      }
      path->operands.push_back(std::move(primary));
      ParseRelativeSteps(*path);
      return path;
    }
    if (t == Token::Slash) {
      Advance();
      path->absolute = true;
      // A lone "/" has no steps and selects the root, as in "/ | x".
      if (StartsStep(now_.token)) ParseStepList(*path);
      return path;
    }
    if (t == Token::DoubleSlash) {
      // The '//' token is not consumed here; ParseRelativeSteps consumes it and then requires a
      // step, so "//" alone fails with "expected a node test".
      path->absolute = true;
      ParseRelativeSteps(*path);
      return path;
    }
    if (!StartsStep(t)) Expected("a location path or an expression");
    ParseStepList(*path);
    return path;
  }

  // ('/' | '//') RelativeLocationPath, for a path that has a start already.
  void ParseRelativeSteps(Expr &path) {
    if (now_.token == Token::DoubleSlash) {
      // "a//b" is stored as a, descendant-or-self::node() and b.
      path.steps.push_back(DescendantOrSelf());
    } else if (now_.token != Token::Slash) {
      return;
    }
    Advance();
    ParseStepList(path);
  }

  static Step DescendantOrSelf() {
    Step s;
    s.axis = Axis::DescendantOrSelf;
    s.test.kind = TestKind::AnyNode;
    return s;
  }

  // Step (('/' | '//') Step)*
  void ParseStepList(Expr &path) {
    path.steps.push_back(ParseStep());
    while (now_.token == Token::Slash || now_.token == Token::DoubleSlash) {
      if (now_.token == Token::DoubleSlash) path.steps.push_back(DescendantOrSelf());
      Advance();
      path.steps.push_back(ParseStep());
    }
  }

  // "." and ".." return before the predicate loop, so ".[1]" leaves '[' unconsumed and Run reports
  // it as a syntax error.
  Step ParseStep() {
    Step s;
    if (now_.token == Token::Dot || now_.token == Token::DotDot) {
      s.axis = now_.token == Token::Dot ? Axis::Self : Axis::Parent;
      s.test.kind = TestKind::AnyNode;
      Advance();
      return s;
    }
    // With neither '@' nor an axis name, s.axis keeps the value Step gives it by default.
    if (now_.token == Token::At) {
      s.axis = Axis::Attribute;
      Advance();
    } else if (now_.token == Token::AxisName) {
      auto it = std::find_if(std::begin(kAxes), std::end(kAxes), [&](const AxisInfo &a) { return now_.local == a.name; });
      if (it == std::end(kAxes)) Fail(DZ_XPATH_SYNTAX, "Syntax error at offset " + std::to_string(now_.offset) +
                                                           ": '" + Utf8(now_.local) + "' is not an axis.");
      s.axis = it->axis;
      Advance();
      Expect(Token::ColonColon);
    }
    s.test = ParseNodeTest();
    while (now_.token == Token::LeftBracket) s.predicates.push_back(ParsePredicate());
    return s;
  }

  NodeTest ParseNodeTest() {
    NodeTest test;
    if (now_.token == Token::NameTest) {
      test.kind = TestKind::Name;
      // A bare "*" sets anyLocal and leaves local empty. "p:*" also records the prefix index. An
      // unprefixed name leaves prefix at NodeTest's default.
      test.anyLocal = now_.local == u"*";
      if (!test.anyLocal) test.local = now_.local;
      if (!now_.prefix.empty()) test.prefix = PrefixIndex(now_.prefix);
      Advance();
      return test;
    }
    if (!NodeTypeAhead()) Expected("a node test");
    const std::u16string type = now_.local;
    Advance();
    Expect(Token::LeftParen);
    if (type == u"node") {
      test.kind = TestKind::AnyNode;
    } else if (type == u"text") {
      test.kind = TestKind::Text;
    } else if (type == u"comment") {
      test.kind = TestKind::Comment;
    } else {
      test.kind = TestKind::Instruction;
      // For processing-instruction('x'), the literal's text is stored in local and hasTarget marks
      // that a target was given.
      if (now_.token == Token::Literal) {
        test.hasTarget = true;
        test.local = now_.local;
        Advance();
      }
    }
    Expect(Token::RightParen);
    return test;
  }

  ExprPtr ParsePredicate() {
    Expect(Token::LeftBracket);
    ExprPtr e = ParseExpr();
    Expect(Token::RightBracket);
    return e;
  }

  ExprPtr ParsePrimary() {
    switch (now_.token) {
      case Token::Variable: {
        // Only the first variable is kept for the message in Run.
        if (variable_.empty()) variable_ = Utf8(now_.prefix.empty() ? now_.local : now_.prefix + u":" + now_.local);
        Advance();
        // Evaluates to nothing: the compiled expression is refused once it
        // is known to be free of syntax errors.
        auto e = std::make_unique<Expr>(Expr::Literal);
        return e;
      }
      case Token::LeftParen: {
        Advance();
        // Parentheses only group, and leave no node of their own; the inner ParseExpr counts one
        // nesting level.
        ExprPtr e = ParseExpr();
        Expect(Token::RightParen);
        return e;
      }
      case Token::Literal: {
        auto e = std::make_unique<Expr>(Expr::Literal);
        e->text = now_.local;
        Advance();
        return e;
      }
      case Token::Number: {
        auto e = std::make_unique<Expr>(Expr::Number);
        e->number = now_.number;
        Advance();
        return e;
      }
      case Token::FunctionName:
        return ParseCall();
      default:
        // Expected never returns, so this path needs no return value.
        Expected("an expression");
    }
  }

  ExprPtr ParseCall() {
    // The offset and the name are captured before Advance, so messages point at the function name.
    // The name is rebuilt with its prefix only for the messages.
    const size_t offset = now_.offset;
    const std::u16string name = now_.prefix.empty() ? now_.local : now_.prefix + u":" + now_.local;
    auto it = std::find_if(std::begin(kFunctions), std::end(kFunctions),
                           [&](const FunctionInfo &f) { return now_.prefix.empty() && now_.local == f.name; });
    if (it == std::end(kFunctions))
      Fail(DZ_XPATH_SYNTAX, "Unknown function '" + Utf8(name) + "' at offset " + std::to_string(offset) + ".");
    Advance();
    Expect(Token::LeftParen);
    auto call = std::make_unique<Expr>(Expr::Call);
    call->function = it->id;
    if (now_.token != Token::RightParen) {
      call->operands.push_back(ParseExpr());
      while (now_.token == Token::Comma) {
        Advance();
        call->operands.push_back(ParseExpr());
      }
    }
    Expect(Token::RightParen);
    const int given = static_cast<int>(call->operands.size());
    // Checked only after all arguments have parsed, so a syntax error inside an argument is
    // reported first. For example, substring with one argument gives "takes 2 or 3 arguments, not
    // 1", concat with one gives "at least 2 arguments", and count with two gives "takes 1
    // argument, not 2".
    if (given < it->least || (it->most >= 0 && given > it->most)) {
      std::string takes = it->least == it->most ? std::to_string(it->least)
                          : it->most < 0        ? "at least " + std::to_string(it->least)
                                                : std::to_string(it->least) + " or " + std::to_string(it->most);
      Fail(DZ_XPATH_SYNTAX, "The function '" + Utf8(name) + "' at offset " + std::to_string(offset) + " takes " +
                                takes + (it->least == 1 && it->most == 1 ? " argument" : " arguments") + ", not " +
                                std::to_string(given) + ".");
    }
    return call;
  }

  Lexer lexer_;
  Lexeme now_;
  // The current nesting level, maintained by Nest.
  int depth_ = 0;
  std::vector<std::u16string> prefixes_;
  std::string variable_;  // the first variable named, if any
};

}  // namespace

// Each call builds a fresh Parser, so no state carries over from one compilation to the next.
Expression Compile(const std::u16string &text) { return Parser(text).Run(); }

}  // namespace dz::xpath
