// XPath values: node-sets, numbers, strings and booleans, with the
// conversions between them.
#pragma once

#include <string>
#include <vector>

#include "xpath/nodes.h"

namespace dz::xpath {

struct NodeSet {
  std::vector<Node> nodes;
  bool sorted = true;  // in document order, without duplicates
  bool flat = true;    // no node is an ancestor of another

  void Sort() {
    if (!sorted) SortInDocumentOrder(nodes);
    sorted = true;
  }
};

struct Value {
  enum Type : unsigned char { Nodes, Number, String, Boolean };
  Type type = Boolean;
  bool boolean = false;
  double number = 0;
  std::u16string string;
  NodeSet set;

  static Value Of(bool b) {
    Value v;
    v.type = Boolean;
    v.boolean = b;
    return v;
  }
  static Value Of(double n) {
    Value v;
    v.type = Number;
    v.number = n;
    return v;
  }
  static Value Of(std::u16string s) {
    Value v;
    v.type = String;
    v.string = std::move(s);
    return v;
  }
  static Value Of(NodeSet s) {
    Value v;
    v.type = Nodes;
    v.set = std::move(s);
    return v;
  }
};

const char *TypeName(Value::Type t);

// The conversions of the string(), number() and boolean() functions. A
// node-set converts through its first node in document order (it is sorted
// first when needed).
std::u16string ToString(Value &v);
double ToNumber(Value &v);
bool ToBoolean(const Value &v);

}  // namespace dz::xpath
