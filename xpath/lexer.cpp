/*
 * Turns XPath text into lexemes one call of Next at a time, working in UTF-16 units with surrogate
 * pairs kept whole inside names. Each call skips whitespace, records the offset, and reads the
 * token that begins there. The token kept in previous_ decides whether `*` and a name are
 * operators or names, so tokens must be read strictly in order from the start. Text that forms no
 * token throws through Fail with its offset. Once the text is used up, every further call returns
 * End.
 */
#include "xpath/lexer.h"

#include <cstdlib>

#include <xercesc/util/XMLChar.hpp>

#include "xpath/error.h"
#include "xpath/text.h"

namespace dz::xpath {

using xercesc::XMLChar1_0;

namespace {

// ASCII digits only; other Unicode digits do not start or continue a number.
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Quotes only the single UTF-16 unit found at the offset.
[[noreturn]] void Unexpected(const std::u16string &text, size_t at) {
  Fail(DZ_XPATH_SYNTAX, "Syntax error at offset " + std::to_string(at) + ": unexpected character '" +
                            Utf8(text.substr(at, 1)) + "'.");
}

}  // namespace

size_t Lexer::SkipSpace(size_t at) const {
  while (at < text_.size() && IsSpace(text_[at])) ++at;
  return at;
}

// The preceding token ends an operand, so that `*` multiplies and an
// operator name is an operator.
bool Lexer::AfterOperand() const {
  // Nothing precedes the first token, so a leading `*` is a wildcard and a leading `and` is a name
  // test. The listed tokens are those after which an operand must follow; any other previous token
  // (a closing bracket, a name, a literal, a number, a variable, `.` or `..`) ends an operand. For
  // example, in `2 * 3` the star follows Number and multiplies, while in `child::*` it follows
  // ColonColon and is a wildcard.
  if (first_) return false;
  switch (previous_) {
    case Token::At: case Token::ColonColon: case Token::LeftParen: case Token::LeftBracket: case Token::Comma:
    case Token::Slash: case Token::DoubleSlash: case Token::Bar: case Token::Plus: case Token::Minus:
    case Token::Equal: case Token::NotEqual: case Token::Less: case Token::LessOrEqual: case Token::Greater:
    case Token::GreaterOrEqual: case Token::Multiply: case Token::And: case Token::Or: case Token::Mod:
    case Token::Div:
      return false;
    default:
      return true;
  }
}

bool Lexer::NameStartsAt(size_t at) const {
  if (at >= text_.size()) return false;
  const char16_t c = text_[at];
  const bool pair = IsHighSurrogate(c) && IsLowSurrogate(At(at + 1));
  // The low surrogate is passed only when it completes a pair, so an unpaired surrogate is judged
  // alone.
  return XMLChar1_0::isFirstNCNameChar(c, pair ? text_[at + 1] : 0);
}

// The end of the NCName that starts at `at`. A surrogate pair counts as one
// character of the name.
size_t Lexer::NameEnd(size_t at) const {
  while (at < text_.size()) {
    const char16_t c = text_[at];
    const bool pair = IsHighSurrogate(c) && IsLowSurrogate(At(at + 1));
    if (!XMLChar1_0::isNCNameChar(c, pair ? text_[at + 1] : 0)) break;
    at += pair ? 2 : 1;
  }
  return at;
}

Lexeme Lexer::Next() {
  pos_ = SkipSpace(pos_);
  Lexeme l;
  l.offset = pos_;
  // Read before first_ is cleared, because AfterOperand checks first_.
  const bool afterOperand = AfterOperand();
  first_ = false;
  auto symbol = [&](Token t, size_t length) {
    pos_ += length;
    l.token = t;
  };
  // At returns 0 past the end, so c and d may be read before the End check below.
  const char16_t c = At(pos_), d = At(pos_ + 1);
  if (pos_ >= text_.size()) {
    l.token = Token::End;
  } else if (c == u'(') {
    symbol(Token::LeftParen, 1);
  } else if (c == u')') {
    symbol(Token::RightParen, 1);
  } else if (c == u'[') {
    symbol(Token::LeftBracket, 1);
  } else if (c == u']') {
    symbol(Token::RightBracket, 1);
  } else if (c == u'.' && d == u'.') {
    symbol(Token::DotDot, 2);
  } else if (c == u'.' && !IsDigit(d)) {
    symbol(Token::Dot, 1);
  } else if (c == u'@') {
    symbol(Token::At, 1);
  } else if (c == u',') {
    symbol(Token::Comma, 1);
  } else if (c == u':' && d == u':') {
    symbol(Token::ColonColon, 2);
  } else if (c == u'/') {
    d == u'/' ? symbol(Token::DoubleSlash, 2) : symbol(Token::Slash, 1);
  } else if (c == u'|') {
    symbol(Token::Bar, 1);
  } else if (c == u'+') {
    symbol(Token::Plus, 1);
  } else if (c == u'-') {
    symbol(Token::Minus, 1);
  } else if (c == u'=') {
    symbol(Token::Equal, 1);
  } else if (c == u'!' && d == u'=') {
    symbol(Token::NotEqual, 2);
  } else if (c == u'<') {
    d == u'=' ? symbol(Token::LessOrEqual, 2) : symbol(Token::Less, 1);
  } else if (c == u'>') {
    d == u'=' ? symbol(Token::GreaterOrEqual, 2) : symbol(Token::Greater, 1);
  } else if (c == u'*') {
    if (afterOperand) {
      symbol(Token::Multiply, 1);
    } else {
      symbol(Token::NameTest, 1);
      l.local = u"*";
    }
  } else if (c == u'"' || c == u'\'') {
    // A literal has no escapes: it ends at the next quote of the same kind, so the other kind may
    // appear inside, as in "it's".
    const size_t close = text_.find(c, pos_ + 1);
    if (close == std::u16string::npos)
      Fail(DZ_XPATH_SYNTAX, "Syntax error at offset " + std::to_string(pos_) + ": the literal is not closed.");
    l.token = Token::Literal;
    l.local = text_.substr(pos_ + 1, close - pos_ - 1);
    pos_ = close + 1;
  } else if (IsDigit(c) || c == u'.') {
    size_t end = pos_;
    while (IsDigit(At(end))) ++end;
    if (At(end) == u'.') {
      ++end;
      while (IsDigit(At(end))) ++end;
    }
    std::string digits(text_.begin() + static_cast<std::ptrdiff_t>(pos_), text_.begin() + static_cast<std::ptrdiff_t>(end));
    l.token = Token::Number;
    l.number = std::strtod(digits.c_str(), nullptr);
    pos_ = end;
  } else if (c == u'$') {
    size_t at = pos_ + 1;
    if (!NameStartsAt(at)) Unexpected(text_, pos_);
    size_t end = NameEnd(at);
    l.local = text_.substr(at, end - at);
    // A prefix is taken only when a name starts right after the `:`. In `$a:` the colon is left
    // for the next call, which rejects it.
    if (At(end) == u':' && NameStartsAt(end + 1)) {
      l.prefix = std::move(l.local);
      at = end + 1;
      end = NameEnd(at);
      l.local = text_.substr(at, end - at);
    }
    l.token = Token::Variable;
    pos_ = end;
  } else if (NameStartsAt(pos_)) {
    size_t end = NameEnd(pos_);
    std::u16string name = text_.substr(pos_, end - pos_);
    // After an operand, `and`, `or`, `mod` and `div` are operators. Any other name there is a
    // syntax error, so `a b` fails at `b`.
    if (afterOperand) {
      // Only an operator name may follow an operand.
      if (name == u"and") l.token = Token::And;
      else if (name == u"or") l.token = Token::Or;
      else if (name == u"mod") l.token = Token::Mod;
      else if (name == u"div") l.token = Token::Div;
      else Fail(DZ_XPATH_SYNTAX, "Syntax error at offset " + std::to_string(pos_) + ": expected an operator, found '" +
                                     Utf8(name) + "'.");
      pos_ = end;
    } else if (At(end) == u':' && At(end + 1) == u':') {
      l.token = Token::AxisName;
      l.local = std::move(name);
      pos_ = end;
    } else {
      l.token = Token::NameTest;
      l.local = std::move(name);
      if (At(end) == u':' && At(end + 1) == u'*') {
        l.prefix = std::move(l.local);
        l.local = u"*";
        end += 2;
      } else if (At(end) == u':' && NameStartsAt(end + 1)) {
        l.prefix = std::move(l.local);
        const size_t local = end + 1;
        end = NameEnd(local);
        l.local = text_.substr(local, end - local);
      }
      pos_ = end;
      // Any name whose next non-space unit is `(` becomes FunctionName, node types such as `text`
      // included. A wildcard such as `p:*` stays NameTest even when `(` follows.
      if (At(SkipSpace(pos_)) == u'(' && l.local != u"*") l.token = Token::FunctionName;
    }
  } else {
    Unexpected(text_, pos_);
  }
  // Recorded so that the next call's AfterOperand can classify `*` and names.
  previous_ = l.token;
  return l;
}

}  // namespace dz::xpath
