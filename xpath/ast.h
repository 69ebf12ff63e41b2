// A compiled XPath expression: a tree of typed nodes, made once by the
// parser (xpath/parser.h) and only read afterwards, so one compiled
// expression may be evaluated from several threads at once.
//
// Operators of one precedence level are kept as one node with a list of
// operands (a chain), so that a long `a or b or c ...` or `1 + 2 + 3 ...`
// costs no depth: the tree is only as deep as the expression's real nesting
// (parentheses, predicates, arguments, unary minus), which the parser bounds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dz::xpath {

enum class Axis : uint8_t {
  Ancestor,
  AncestorOrSelf,
  Attribute,
  Child,
  Descendant,
  DescendantOrSelf,
  Following,
  FollowingSibling,
  Namespace,
  Parent,
  Preceding,
  PrecedingSibling,
  Self,
};

// Axes whose nodes are counted backwards from the context node.
inline bool IsReverse(Axis a) {
  return a == Axis::Ancestor || a == Axis::AncestorOrSelf || a == Axis::Preceding || a == Axis::PrecedingSibling ||
         a == Axis::Parent;
}

enum class TestKind : uint8_t {
  Name,         // *, prefix:*, local or prefix:local
  AnyNode,      // node()
  Text,         // text()
  Comment,      // comment()
  Instruction,  // processing-instruction() or processing-instruction('target')
};

struct NodeTest {
  TestKind kind = TestKind::AnyNode;
  bool anyLocal = false;  // * or prefix:*
  int prefix = -1;        // index into Expression::prefixes, -1 for none
  std::u16string local;   // the local part, or the instruction's target
  bool hasTarget = false; // processing-instruction('target')
};

struct Expr;
using ExprPtr = std::unique_ptr<Expr>;

struct Step {
  Axis axis = Axis::Child;
  NodeTest test;
  std::vector<ExprPtr> predicates;
};

enum class Function : uint8_t {
  Last, Position, Count, Id, LocalName, NamespaceUri, Name,
  String, Concat, StartsWith, Contains, SubstringBefore, SubstringAfter, Substring, StringLength,
  NormalizeSpace, Translate,
  Boolean, Not, True, False, Lang,
  Number, Sum, Floor, Ceiling, Round,
};

enum class Op : uint8_t {
  Or, And,
  Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
  Add, Subtract, Multiply, Divide, Modulo,
};

struct Expr {
  enum Kind : uint8_t {
    Chain,     // operands[0] ops[0] operands[1] ops[1] ... (left to right)
    Negate,    // -operands[0]
    Union,     // operands[0] | operands[1] | ...
    Number,    // number
    Literal,   // text
    Call,      // function(operands...)
    Path,      // [filter predicates] [/] steps, or / alone
  };
  Kind kind;
  std::vector<ExprPtr> operands;
  std::vector<Op> ops;           // Chain
  double number = 0;             // Number
  std::u16string text;           // Literal
  Function function{};           // Call
  // Path: a filter expression (operands[0], with `predicates`) or none; then
  // `absolute` (starts at the root) and the steps.
  std::vector<ExprPtr> predicates;
  bool absolute = false;
  std::vector<Step> steps;

  explicit Expr(Kind k) : kind(k) {}
};

struct Expression {
  ExprPtr root;
  // The prefixes the expression names, each once; resolved against the
  // context's document before evaluation.
  std::vector<std::u16string> prefixes;
};

}  // namespace dz::xpath
