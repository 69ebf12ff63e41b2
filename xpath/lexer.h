// Splits XPath text into tokens, telling apart what the grammar leaves to
// the preceding token: `*` and `and`, `or`, `mod`, `div` are operators right
// after an operand, names otherwise; a name before `(` is a function or a
// node type, before `::` an axis.
#pragma once

#include <cstddef>
#include <string>

namespace dz::xpath {

enum class Token : unsigned char {
  End,
  LeftParen, RightParen, LeftBracket, RightBracket,
  Dot, DotDot, At, Comma, ColonColon,
  Slash, DoubleSlash, Bar, Plus, Minus,
  Equal, NotEqual, Less, LessOrEqual, Greater, GreaterOrEqual,
  Multiply, And, Or, Mod, Div,
  NameTest,      // *, prefix:*, name or prefix:name
  FunctionName,  // a name (possibly prefixed) before `(`, node types included
  AxisName,      // a name before `::`
  Literal,
  Number,
  Variable,      // $name
};

struct Lexeme {
  Token token = Token::End;
  size_t offset = 0;      // where it starts in the expression, in UTF-16 units
  std::u16string prefix;  // NameTest, FunctionName, Variable
  std::u16string local;   // NameTest ("*" for a wildcard), FunctionName, AxisName, Variable; Literal's text
  double number = 0;      // Number
};

class Lexer {
 public:
  explicit Lexer(const std::u16string &text) : text_(text) {}
  // The next token. Throws Error (DZ_XPATH_SYNTAX) for text that is no token.
  Lexeme Next();

 private:
  bool AfterOperand() const;
  bool NameStartsAt(size_t at) const;
  size_t NameEnd(size_t at) const;
  char16_t At(size_t i) const { return i < text_.size() ? text_[i] : u'\0'; }
  size_t SkipSpace(size_t at) const;

  const std::u16string &text_;
  size_t pos_ = 0;
  Token previous_ = Token::End;
  bool first_ = true;
};

}  // namespace dz::xpath
