#include "xpath/evaluator.h"

#include <algorithm>
#include <cmath>

#include <xercesc/util/XMLString.hpp>

#include "xpath/axes.h"
#include "xpath/nodes.h"
#include "xpath/error.h"

namespace dz::xpath {

namespace {

[[noreturn]] void NotNodes(const Value &v) {
  Fail(DZ_XPATH_ERROR, std::string("A path or union needs a node-set, and an operand evaluates to ") +
                           TypeName(v.type) + ".");
}

// Whether `n` lies inside the subtree of `ancestor` (or is it).
bool Within(Node n, Node ancestor) {
  for (; n != nullptr; n = Parent(n))
    if (n == ancestor) return true;
  return false;
}

// A predicate whose value can be a number selects by position; any other
// predicate (a comparison, a path, a boolean or string function) only by
// its truth, whatever the position.
bool MayBeNumber(const Expr &e) {
  switch (e.kind) {
    case Expr::Number:
    case Expr::Negate: return true;
    case Expr::Literal:
    case Expr::Union: return false;
    case Expr::Path: return false;  // a node-set
    case Expr::Chain:
      switch (e.ops.front()) {
        case Op::Add: case Op::Subtract: case Op::Multiply: case Op::Divide: case Op::Modulo: return true;
        default: return false;
      }
    case Expr::Call:
      switch (e.function) {
        case Function::Last: case Function::Position: case Function::Count: case Function::Number:
        case Function::Sum: case Function::Floor: case Function::Ceiling: case Function::Round:
        case Function::StringLength: return true;
        default: return false;
      }
  }
  return true;
}

// Whether position() or last() appear anywhere in `e`.
bool UsesPosition(const Expr &e) {
  if (e.kind == Expr::Call && (e.function == Function::Last || e.function == Function::Position)) return true;
  for (const ExprPtr &o : e.operands)
    if (UsesPosition(*o)) return true;
  for (const ExprPtr &p : e.predicates)
    if (UsesPosition(*p)) return true;
  for (const auto &s : e.steps)
    for (const ExprPtr &p : s.predicates)
      if (UsesPosition(*p)) return true;
  return false;
}

// Predicates that select the same nodes whatever positions they are
// evaluated at.
bool PositionFree(const std::vector<ExprPtr> &predicates) {
  for (const ExprPtr &p : predicates)
    if (MayBeNumber(*p) || UsesPosition(*p)) return false;
  return true;
}

// The position a predicate that is a plain number selects, or 0.
size_t LiteralPosition(const Expr &e) {
  if (e.kind != Expr::Number || !(e.number >= 1) || e.number != std::floor(e.number) || e.number > 1e15) return 0;
  return static_cast<size_t>(e.number);
}

}  // namespace

Value Evaluator::Run(Node context) { return Evaluate(*expression_.root, Context{context, 1, 1}); }

Value Evaluator::Evaluate(const Expr &e, const Context &c) {
  switch (e.kind) {
    case Expr::Number: return Value::Of(e.number);
    case Expr::Literal: return Value::Of(e.text);
    case Expr::Negate: {
      Value v = Evaluate(*e.operands[0], c);
      return Value::Of(-ToNumber(v));
    }
    case Expr::Chain: return EvaluateChain(e, c);
    case Expr::Union: return EvaluateUnion(e, c);
    case Expr::Call: return CallFunction(*this, e, c);
    case Expr::Path: return Value::Of(EvaluatePath(e, c));
  }
  return Value();
}

Value Evaluator::EvaluateChain(const Expr &e, const Context &c) {
  Value acc = Evaluate(*e.operands[0], c);
  for (size_t i = 0; i < e.ops.size(); ++i) {
    const Op op = e.ops[i];
    if (op == Op::Or || op == Op::And) {
      const bool left = ToBoolean(acc);
      if (left == (op == Op::Or)) return Value::Of(left);
      acc = Value::Of(ToBoolean(Evaluate(*e.operands[i + 1], c)));
      continue;
    }
    Value right = Evaluate(*e.operands[i + 1], c);
    switch (op) {
      case Op::Add: acc = Value::Of(ToNumber(acc) + ToNumber(right)); break;
      case Op::Subtract: acc = Value::Of(ToNumber(acc) - ToNumber(right)); break;
      case Op::Multiply: acc = Value::Of(ToNumber(acc) * ToNumber(right)); break;
      case Op::Divide: acc = Value::Of(ToNumber(acc) / ToNumber(right)); break;
      case Op::Modulo: acc = Value::Of(std::fmod(ToNumber(acc), ToNumber(right))); break;
      default: acc = Value::Of(Compare(op, acc, right)); break;
    }
  }
  return acc;
}

NodeSet Evaluator::NodesOf(const Expr &e, const Context &c) {
  if (e.kind == Expr::Path) return EvaluatePath(e, c);
  Value v = Evaluate(e, c);
  if (v.type != Value::Nodes) NotNodes(v);
  return std::move(v.set);
}

Value Evaluator::EvaluateUnion(const Expr &e, const Context &c) {
  NodeSet all;
  for (const ExprPtr &o : e.operands) {
    NodeSet part = NodesOf(*o, c);
    if (all.nodes.empty()) {
      all = std::move(part);
      continue;
    }
    all.nodes.insert(all.nodes.end(), part.nodes.begin(), part.nodes.end());
    all.sorted = false;
    all.flat = false;
  }
  all.Sort();
  return Value::Of(std::move(all));
}

NodeSet Evaluator::EvaluatePath(const Expr &e, const Context &c) {
  NodeSet current;
  if (!e.operands.empty()) {
    current = NodesOf(*e.operands[0], c);
    if (!e.predicates.empty()) {
      current.Sort();
      Filter(current.nodes, e.predicates, 0);
    }
  } else {
    current.nodes.push_back(e.absolute ? root_ : c.node);
  }
  const std::vector<xpath::Step> &steps = e.steps;
  for (size_t i = 0; i < steps.size(); ++i) {
    const xpath::Step &s = steps[i];
    // `//name` without positional predicates: one descendant walk instead
    // of a child step from every node.
    if (s.axis == Axis::DescendantOrSelf && s.test.kind == TestKind::AnyNode && s.predicates.empty() &&
        i + 1 < steps.size() && steps[i + 1].axis == Axis::Child && PositionFree(steps[i + 1].predicates)) {
      current = EvaluateStep(current, Axis::Descendant, steps[i + 1].test, steps[i + 1].predicates);
      ++i;
      continue;
    }
    // `//name[position]`: one walk, each parent's children selected as the
    // walk enters it, which leaves them in document order.
    if (s.axis == Axis::DescendantOrSelf && s.test.kind == TestKind::AnyNode && s.predicates.empty() &&
        i + 1 < steps.size() && steps[i + 1].axis == Axis::Child) {
      NodeSet out;
      for (Node x : current.nodes) ChildrenOfDescendants(x, steps[i + 1].test, steps[i + 1].predicates, out.nodes);
      out.sorted = current.nodes.size() <= 1;
      out.flat = false;
      out.Sort();
      current = std::move(out);
      ++i;
      continue;
    }
    current = EvaluateStep(current, s.axis, s.test, s.predicates);
  }
  return current;
}

// child::test[predicates] from `top` and from each of its descendants, in
// document order: a walk of the subtree keeps, for every parent on its
// path, the children the step selects from that parent, and passes each of
// them on as it reaches it.
void Evaluator::ChildrenOfDescendants(Node top, const NodeTest &test, const std::vector<ExprPtr> &predicates,
                                      std::vector<Node> &out) {
  using xercesc::DOMNode;
  struct Parent {
    std::vector<Node> selected;
    size_t next = 0;
  };
  const NodeKind kind = KindOf(top);
  if (kind != NodeKind::Element && kind != NodeKind::Root) return;
  NodeSet one;
  auto select = [&](Node parent) {
    one.nodes.assign(1, parent);
    return Parent{EvaluateStep(one, Axis::Child, test, predicates).nodes, 0};
  };
  std::vector<Parent> parents;  // the model parents on the walk's path
  std::vector<Node> path;       // the DOM nodes on it below top
  parents.push_back(select(top));
  Node at = top->getFirstChild();
  while (at != nullptr) {
    const DOMNode::NodeType t = at->getNodeType();
    Parent &p = parents.back();
    if (p.next < p.selected.size() && p.selected[p.next] == at) {
      out.push_back(at);
      ++p.next;
    }
    Node child = t == DOMNode::ELEMENT_NODE || t == DOMNode::ENTITY_REFERENCE_NODE ? at->getFirstChild() : nullptr;
    if (child != nullptr) {
      if (t == DOMNode::ELEMENT_NODE) parents.push_back(select(at));
      path.push_back(at);
      at = child;
      continue;
    }
    Node next = at->getNextSibling();
    while (next == nullptr && !path.empty()) {
      Node up = path.back();
      path.pop_back();
      if (up->getNodeType() == DOMNode::ELEMENT_NODE) parents.pop_back();
      next = up->getNextSibling();
    }
    at = next;
  }
}

bool Evaluator::Matches(Node n, const NodeTest &test, NodeKind principal) const {
  if (test.kind == TestKind::Name && principal == NodeKind::Element && n->getNodeType() != xercesc::DOMNode::ELEMENT_NODE)
    return false;
  const NodeKind kind = KindOf(n);
  switch (test.kind) {
    case TestKind::AnyNode: return kind != NodeKind::None;
    case TestKind::Text: return kind == NodeKind::Text;
    case TestKind::Comment: return kind == NodeKind::Comment;
    case TestKind::Instruction:
      return kind == NodeKind::Instruction && (!test.hasTarget || test.local == n->getNodeName());
    case TestKind::Name: {
      if (kind != principal) return false;
      if (!test.anyLocal) {
        const XMLCh *local = principal == NodeKind::Namespace ? LocalName(n) : n->getLocalName();
        if (local == nullptr || *local == 0) local = n->getNodeName();
        if (!xercesc::XMLString::equals(local, test.local.c_str())) return false;
      }
      if (test.prefix < 0 && test.anyLocal) return true;
      const XMLCh *uri = principal == NodeKind::Namespace ? nullptr : n->getNamespaceURI();
      if (uri == nullptr) uri = u"";
      if (test.prefix < 0) return *uri == 0;
      // A document keeps one copy of each namespace URI: once one node
      // matched, the same pointer answers for the others.
      const auto i = static_cast<size_t>(test.prefix);
      if (uri == matched_[i]) return true;
      if (!xercesc::XMLString::equals(uri, uris_[i].c_str())) return false;
      matched_[i] = uri;
      return true;
    }
  }
  return false;
}

// Keeps the nodes that pass every predicate, from predicates[first] on,
// each predicate seeing the positions left by the one before.
void Evaluator::Filter(std::vector<Node> &nodes, const std::vector<ExprPtr> &predicates, size_t first) {
  for (size_t p = first; p < predicates.size() && !nodes.empty(); ++p) {
    const Expr &predicate = *predicates[p];
    const size_t size = nodes.size();
    if (predicate.kind == Expr::Call && predicate.function == Function::Last) {
      nodes.erase(nodes.begin(), nodes.end() - 1);
      continue;
    }
    if (predicate.kind == Expr::Number) {
      const size_t at = LiteralPosition(predicate);
      Node keep = at >= 1 && at <= size ? nodes[at - 1] : nullptr;
      nodes.clear();
      if (keep != nullptr) nodes.push_back(keep);
      continue;
    }
    size_t kept = 0;
    for (size_t i = 0; i < size; ++i) {
      Value v = Evaluate(predicate, Context{nodes[i], i + 1, size});
      const bool pass = v.type == Value::Number ? v.number == static_cast<double>(i + 1) : ToBoolean(v);
      if (pass) nodes[kept++] = nodes[i];
    }
    nodes.resize(kept);
  }
}

NodeSet Evaluator::EvaluateStep(const NodeSet &input, Axis axis, const NodeTest &test,
                        const std::vector<ExprPtr> &predicates) {
  const NodeKind principal = axis == Axis::Attribute   ? NodeKind::Attribute
                             : axis == Axis::Namespace ? NodeKind::Namespace
                                                       : NodeKind::Element;
  const bool descending = axis == Axis::Descendant || axis == Axis::DescendantOrSelf;
  // A leading plain-number predicate needs only that many candidates.
  const size_t enough = !predicates.empty() ? LiteralPosition(*predicates[0]) : 0;
  const bool skipNested = descending && predicates.empty() && input.sorted;

  NodeSet out;
  std::vector<Node> candidates;
  Node lastTaken = nullptr;
  for (Node x : input.nodes) {
    if (skipNested && lastTaken != nullptr && Within(x, lastTaken)) continue;
    lastTaken = x;
    std::vector<Node> &into = predicates.empty() ? out.nodes : candidates;
    const size_t start = into.size();
    ForEachOnAxis(x, axis, [&](Node n) {
      if (!Matches(n, test, principal)) return true;
      into.push_back(n);
      return enough == 0 || into.size() - start < enough;
    });
    if (!predicates.empty()) {
      if (enough != 0) {
        // The leading number predicate, done by stopping early.
        if (candidates.size() == enough) {
          candidates.erase(candidates.begin(), candidates.end() - 1);
        } else {
          candidates.clear();
        }
        Filter(candidates, predicates, 1);
      } else {
        Filter(candidates, predicates, 0);
      }
    }
    if (IsReverse(axis)) std::reverse(into.begin() + static_cast<std::ptrdiff_t>(start), into.end());
    if (!predicates.empty()) {
      out.nodes.insert(out.nodes.end(), candidates.begin(), candidates.end());
      candidates.clear();
    }
  }

  // Whether what came out is already in document order without duplicates.
  const bool single = input.nodes.size() <= 1;
  switch (axis) {
    case Axis::Self: out.sorted = input.sorted; out.flat = input.flat; break;
    case Axis::Attribute: out.sorted = input.sorted; out.flat = true; break;
    // Declarations are shared: the namespace nodes of nested elements overlap.
    case Axis::Namespace: out.sorted = single; out.flat = true; break;
    case Axis::Child: out.sorted = single || (input.sorted && input.flat); out.flat = out.sorted; break;
    case Axis::Descendant:
    case Axis::DescendantOrSelf: out.sorted = single || skipNested || (input.sorted && input.flat); out.flat = out.nodes.size() <= 1; break;
    case Axis::FollowingSibling:
    case Axis::PrecedingSibling:
    case Axis::Parent: out.sorted = single; out.flat = single; break;
    default: out.sorted = single; out.flat = out.nodes.size() <= 1; break;
  }
  out.Sort();
  return out;
}

}  // namespace dz::xpath
