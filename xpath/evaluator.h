// Evaluates a compiled expression on a Xerces tree, from a context node.
//
// Nothing is copied or built for the document: steps walk the nodes their
// axes reach, and node-sets are sorted into document order only where
// several branches (or overlapping contexts) merge.
#pragma once

#include <string>
#include <vector>

#include "xpath/ast.h"
#include "xpath/value.h"

namespace dz::xpath {

struct Context {
  Node node;
  size_t position = 1;
  size_t size = 1;
};

class Evaluator {
 public:
  // `uris` are the namespace URIs of expression.prefixes, in order.
  Evaluator(const Expression &expression, std::vector<std::u16string> uris, Node root)
      : expression_(expression), uris_(std::move(uris)), matched_(uris_.size(), nullptr), root_(root) {}

  // The value of the whole expression. Throws Error (DZ_XPATH_ERROR) when a
  // value that is not a node-set is used as one.
  Value Run(Node context);

  Value Evaluate(const Expr &e, const Context &c);
  Node Root() const { return root_; }

 private:
  Value EvaluateChain(const Expr &e, const Context &c);
  Value EvaluateUnion(const Expr &e, const Context &c);
  NodeSet EvaluatePath(const Expr &e, const Context &c);
  NodeSet NodesOf(const Expr &e, const Context &c);
  NodeSet EvaluateStep(const NodeSet &input, Axis axis, const NodeTest &test, const std::vector<ExprPtr> &predicates);
  void Filter(std::vector<Node> &nodes, const std::vector<ExprPtr> &predicates, size_t first);
  void ChildrenOfDescendants(Node top, const NodeTest &test, const std::vector<ExprPtr> &predicates,
                             std::vector<Node> &out);
  bool Matches(Node n, const NodeTest &test, NodeKind principal) const;

  const Expression &expression_;
  std::vector<std::u16string> uris_;
  mutable std::vector<const XMLCh *> matched_;  // per prefix: a URI string seen to match
  Node root_;
};

// The value of a function call (xpath/functions.cpp).
Value CallFunction(Evaluator &evaluator, const Expr &call, const Context &c);

// Compares two values as XPath's =, !=, <, <=, > and >= do.
bool Compare(Op op, Value &left, Value &right);

}  // namespace dz::xpath
