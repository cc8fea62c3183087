#include "data/key_expression.h"

#include <cstddef>

#include "base/upper_ascii.h"

namespace tabrin::data {
namespace {

// Longest field name a dBase III table can hold.
constexpr size_t kMaxFieldName = 10;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameChar(char c) { return IsLetter(c) || (c >= '0' && c <= '9') || c == '_'; }

// Reads the text one token at a time; blanks before a token are skipped.
class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}

  // A name: a letter, then letters, digits or underscores. Upper-cased.
  std::optional<std::string> Name() {
    SkipBlanks();
    if (pos_ >= text_.size() || !IsLetter(text_[pos_])) return std::nullopt;
    std::string name;
    while (pos_ < text_.size() && IsNameChar(text_[pos_])) name += UpperAscii(text_[pos_++]);
    return name;
  }
  bool Take(char c) {
    SkipBlanks();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

}  // namespace

std::optional<KeyExpression> ParseKeyExpression(std::string_view text) {
  Scanner scan(text);
  std::optional<std::string> first = scan.Name();
  if (!first) return std::nullopt;
  KeyExpression result;
  if (scan.AtEnd()) {
    result.field = *first;
  } else {
    if (*first != "UPPER" || !scan.Take('(')) return std::nullopt;
    std::optional<std::string> field = scan.Name();
    if (!field || !scan.Take(')') || !scan.AtEnd()) return std::nullopt;
    result.field = *field;
    result.upper = true;
  }
  if (result.field.size() > kMaxFieldName) return std::nullopt;
  return result;
}

}  // namespace tabrin::data
