// Comparisons between values: node-sets compare through the string-values
// of their nodes, and a comparison with a node-set is true when it holds
// for at least one of its nodes.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "xpath/evaluator.h"
#include "xpath/numbers.h"

namespace dz::xpath {

namespace {

bool IsEquality(Op op) { return op == Op::Equal || op == Op::NotEqual; }

// Ops other than the six comparisons give false. A NaN operand makes every comparison false except
// NotEqual, which is true.
bool Numbers(Op op, double a, double b) {
  switch (op) {
    case Op::Equal: return a == b;
    case Op::NotEqual: return a != b;
    case Op::Less: return a < b;
    case Op::LessOrEqual: return a <= b;
    case Op::Greater: return a > b;
    case Op::GreaterOrEqual: return a >= b;
    default: return false;
  }
}

// The same comparison with its operands swapped.
Op Mirror(Op op) {
  // Equality ops are unchanged by swapping, so they map to themselves. For example, 3 < set
  // becomes set > 3.
  switch (op) {
    case Op::Less: return Op::Greater;
    case Op::LessOrEqual: return Op::GreaterOrEqual;
    case Op::Greater: return Op::Less;
    case Op::GreaterOrEqual: return Op::LessOrEqual;
    default: return op;
  }
}

// Calls use(text) with each node's string-value, until use returns true.
template <class Use>
bool AnyStringValue(const NodeSet &set, Use use) {
  // One buffer serves every node whose string-value must be built; nodes with a direct value skip
  // the copy.
  std::u16string buffer;
  for (Node n : set.nodes) {
    if (const XMLCh *direct = DirectStringValue(n)) {
      if (use(std::u16string_view(direct))) return true;
      continue;
    }
    buffer.clear();
    AppendStringValue(n, buffer);
    if (use(std::u16string_view(buffer))) return true;
  }
  return false;
}

double NumberOf(std::u16string_view s) { return StringToNumber(s.data(), s.size()); }

bool BothNodeSets(Op op, const NodeSet &left, const NodeSet &right) {
  // An empty side makes every comparison false, NotEqual included.
  if (left.nodes.empty() || right.nodes.empty()) return false;
  if (op == Op::Equal) {
    // The right side's values go into a hash set once, so each left value costs one lookup instead
    // of a pass over the right side; returning false keeps the walk going.
    std::unordered_set<std::u16string> values;
    AnyStringValue(right, [&](std::u16string_view s) {
      values.emplace(s);
      return false;
    });
    return AnyStringValue(left, [&](std::u16string_view s) { return values.count(std::u16string(s)) != 0; });
  }
  if (op == Op::NotEqual) {
    // Some pair differs unless every value on both sides is one string.
    std::u16string first;
    bool have = false;
    auto differs = [&](std::u16string_view s) {
      if (!have) {
        first = s;
        have = true;
        return false;
      }
      return s != first;
    };
    // The same lambda runs over both sides, so `first` is the left side's first value. For
    // example, left {"a","a"} and right {"b"} gives false on the left, then true at "b".
    return AnyStringValue(left, differs) || AnyStringValue(right, differs);
  }
  // Relational: compare the extremes of the numbers on each side.
  auto range = [](const NodeSet &set, double &low, double &high) {
    // Low starts at infinity and high at minus infinity, so the first number sets both. Values
    // that are not numbers (NaN) are skipped, and a side with none makes the result false.
    low = std::numeric_limits<double>::infinity();
    high = -low;
    bool any = false;
    AnyStringValue(set, [&](std::u16string_view s) {
      const double d = NumberOf(s);
      if (!std::isnan(d)) {
        low = std::min(low, d);
        high = std::max(high, d);
        any = true;
      }
      return false;
    });
    return any;
  };
  double leftLow, leftHigh, rightLow, rightHigh;
  if (!range(left, leftLow, leftHigh) || !range(right, rightLow, rightHigh)) return false;
  // Some pair satisfies < exactly when the smallest left number is below the largest right one.
  // For example, {1,5} < {3} holds because 1 < 3.
  if (op == Op::Less || op == Op::LessOrEqual) return Numbers(op, leftLow, rightHigh);
  return Numbers(op, leftHigh, rightLow);
}

// A node-set on the left, anything else on the right.
bool NodeSetWith(Op op, const NodeSet &left, Value &right) {
  switch (right.type) {
    case Value::Boolean:
      // The set counts as true when non-empty, and both sides become 1 or 0, so relational ops
      // work too. For example, a non-empty set > false is 1 > 0.
      return Numbers(op, !left.nodes.empty() ? 1 : 0, right.boolean ? 1 : 0);
    case Value::Number:
      return AnyStringValue(left, [&](std::u16string_view s) { return Numbers(op, NumberOf(s), right.number); });
    case Value::String:
      if (IsEquality(op))
        return AnyStringValue(left, [&](std::u16string_view s) { return (s == right.string) == (op == Op::Equal); });
      {
        const double number = StringToNumber(right.string);
        return AnyStringValue(left, [&](std::u16string_view s) { return Numbers(op, NumberOf(s), number); });
      }
    case Value::Nodes:
      return BothNodeSets(op, left, right.set);
  }
  return false;
}

}  // namespace

bool Compare(Op op, Value &left, Value &right) {
  // A node-set on the right is moved to the left with a mirrored op, so NodeSetWith always
  // receives the set first.
  if (left.type == Value::Nodes) return NodeSetWith(op, left.set, right);
  if (right.type == Value::Nodes) return NodeSetWith(Mirror(op), right.set, left);
  if (IsEquality(op)) {
    // For equality, boolean wins over number, and number wins over string. For example, "1" = true
    // compares true with true.
    if (left.type == Value::Boolean || right.type == Value::Boolean)
      return (ToBoolean(left) == ToBoolean(right)) == (op == Op::Equal);
    if (left.type == Value::Number || right.type == Value::Number)
      return Numbers(op, ToNumber(left), ToNumber(right));
    return (left.string == right.string) == (op == Op::Equal);
  }
  // Relational ops without node-sets always compare numbers, even for two strings: "2" < "10" is 2
  // < 10.
  return Numbers(op, ToNumber(left), ToNumber(right));
}

}  // namespace dz::xpath
