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

}  // namespace tabrin::data

#endif  // TABRIN_DATA_KEY_EXPRESSION_H_
