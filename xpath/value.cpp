/*
 * Converts XPath values between the four types and names each type for messages; string and number
 * conversions of a node-set sort it first, so they take the value mutably.
 */
#include "xpath/value.h"

#include "xpath/numbers.h"

namespace dz::xpath {

const char *TypeName(Value::Type t) {
  switch (t) {
    case Value::Nodes: return "a node-set";
    case Value::Number: return "a number";
    case Value::String: return "a string";
    case Value::Boolean: return "a boolean";
  }
  return "a value";
}

std::u16string ToString(Value &v) {
  switch (v.type) {
    case Value::Nodes:
      if (v.set.nodes.empty()) return u"";
      // An empty set gave the empty string above; sorting puts the set in document order, so
      // front() is its first node.
      v.set.Sort();
      return StringValue(v.set.nodes.front());
    case Value::Number: return NumberToString(v.number);
    case Value::String: return v.string;
    case Value::Boolean: return v.boolean ? u"true" : u"false";
  }
  return u"";
}

double ToNumber(Value &v) {
  switch (v.type) {
    case Value::Nodes: return StringToNumber(ToString(v));
    case Value::Number: return v.number;
    case Value::String: return StringToNumber(v.string);
    case Value::Boolean: return v.boolean ? 1 : 0;
  }
  return 0;
}

bool ToBoolean(const Value &v) {
  switch (v.type) {
    case Value::Nodes: return !v.set.nodes.empty();
    // The self-comparison is false only for NaN, so NaN counts as false, like zero.
    case Value::Number: return v.number != 0 && v.number == v.number;
    case Value::String: return !v.string.empty();
    case Value::Boolean: return v.boolean;
  }
  return false;
}

}  // namespace dz::xpath
