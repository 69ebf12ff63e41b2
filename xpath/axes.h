// The thirteen axes over the data model of xpath/nodes.h. Each visits the
// nodes of its axis in the axis's own order (reverse axes nearest first)
// and stops as soon as the visitor returns false.
#pragma once

#include "xpath/ast.h"
#include "xpath/nodes.h"

#include <xercesc/dom/DOMNamedNodeMap.hpp>

namespace dz::xpath {

namespace axes {

// Attributes of an element that are not namespace declarations, in the
// element's attribute-map order.
template <class Visit>
bool Attributes(Node x, Visit &visit) {
  if (KindOf(x) != NodeKind::Element) return true;
  const xercesc::DOMNamedNodeMap *map = x->getAttributes();
  const XMLSize_t count = map != nullptr ? map->getLength() : 0;
  for (XMLSize_t i = 0; i < count; ++i) {
    Node a = map->item(i);
    if (!IsNamespaceDeclaration(a) && !visit(a)) return false;
  }
  return true;
}

template <class Visit>
bool Descendants(Node x, Visit &visit) {
  const NodeKind k = KindOf(x);
  if (k != NodeKind::Element && k != NodeKind::Root) return true;
  SubtreeWalker walk(x);
  while (Node n = walk.Next())
    if (!visit(n)) return false;
  return true;
}

// Nodes after x in document order that are not its descendants; for an
// attribute or a namespace node, its element's descendants come first.
template <class Visit>
bool Following(Node x, Visit &visit) {
  const NodeKind k = KindOf(x);
  Node n;
  Node root = x;
  while (Parent(root) != nullptr) root = Parent(root);
  if (k == NodeKind::Attribute || k == NodeKind::Namespace) {
    Node element = Parent(x);
    if (element == nullptr) return true;
    n = NextInSubtree(element, root);
  } else {
    n = NextSkippingSubtree(x, root);
  }
  for (; n != nullptr; n = NextInSubtree(n, root))
    if (!visit(n)) return false;
  return true;
}

// Nodes before x in document order that are not its ancestors, nearest
// first.
template <class Visit>
bool Preceding(Node x, Visit &visit) {
  const NodeKind k = KindOf(x);
  if (k == NodeKind::Attribute || k == NodeKind::Namespace) {
    x = Parent(x);
    if (x == nullptr) return true;
  }
  Node ancestor = Parent(x);  // the next ancestor to pass over
  Node n = x;
  for (;;) {
    if (Node s = PreviousSibling(n)) {
      n = s;
      while (Node last = LastChild(n)) n = last;
    } else {
      n = Parent(n);
      if (n == nullptr) return true;
      if (n == ancestor) {
        ancestor = Parent(n);
        continue;
      }
    }
    if (!visit(n)) return false;
  }
}

}  // namespace axes

template <class Visit>
void ForEachOnAxis(Node x, Axis axis, Visit &&visit) {
  switch (axis) {
    case Axis::Child: {
      const NodeKind k = KindOf(x);
      if (k != NodeKind::Element && k != NodeKind::Root) return;
      SubtreeWalker children(x, true);
      while (Node n = children.Next())
        if (!visit(n)) return;
      return;
    }
    case Axis::Descendant:
      axes::Descendants(x, visit);
      return;
    case Axis::DescendantOrSelf:
      if (visit(x)) axes::Descendants(x, visit);
      return;
    case Axis::Self:
      visit(x);
      return;
    case Axis::Parent:
      if (Node p = Parent(x)) visit(p);
      return;
    case Axis::Ancestor:
      for (Node p = Parent(x); p != nullptr; p = Parent(p))
        if (!visit(p)) return;
      return;
    case Axis::AncestorOrSelf:
      for (Node p = x; p != nullptr; p = Parent(p))
        if (!visit(p)) return;
      return;
    case Axis::FollowingSibling:
      for (Node n = NextSibling(x); n != nullptr; n = NextSibling(n))
        if (!visit(n)) return;
      return;
    case Axis::PrecedingSibling:
      for (Node n = PreviousSibling(x); n != nullptr; n = PreviousSibling(n))
        if (!visit(n)) return;
      return;
    case Axis::Following:
      axes::Following(x, visit);
      return;
    case Axis::Preceding:
      axes::Preceding(x, visit);
      return;
    case Axis::Attribute:
      axes::Attributes(x, visit);
      return;
    case Axis::Namespace:
      for (Node n : InScopeNamespaces(x))
        if (!visit(n)) return;
      return;
  }
}

}  // namespace dz::xpath
