// Index key expressions, parsed and never executed.
//
// Understood forms (blanks around the parts and letter case ignored): a
// field name, e.g. JUG, and UPPER(field). Anything else cannot be
// understood.
#ifndef TABRIN_DATA_KEY_EXPRESSION_H_
#define TABRIN_DATA_KEY_EXPRESSION_H_

#include <optional>
#include <string>
#include <string_view>

namespace tabrin::data {

struct KeyExpression {
  std::string field;   // field name, upper case
  bool upper = false;  // UPPER(field): a-z become A-Z, nothing else changes
};

// The parsed expression, or nothing when `text` is not one of the forms.
std::optional<KeyExpression> ParseKeyExpression(std::string_view text);

// The upper-casing of UPPER(): a-z become A-Z, every other byte (those from
// 128 up included) stays as it is. It is the one rule behind the index key,
// the seek text, the text search and its test of each name, which must all
// agree with what the index holds: they upper-case through these two.
constexpr char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
void UpperAsciiInPlace(char* bytes, size_t n);
inline void UpperAsciiInPlace(std::string& text) { UpperAsciiInPlace(text.data(), text.size()); }

}  // namespace tabrin::data

#endif  // TABRIN_DATA_KEY_EXPRESSION_H_
