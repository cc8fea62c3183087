/*
 * Tells the kind of an input from its first bytes alone, with text as the fallback, so empty or
 * all-blank input counts as text.
 */
#include "import/input_kind.h"

namespace tabrin::import {

InputKind RecogniseInput(std::string_view first) {
  if (first.starts_with("PK\x03\x04") || first.starts_with("PK\x05\x06")) return InputKind::kZip;
  if (first.starts_with("\xEF\xBB\xBF")) first.remove_prefix(3);
  const size_t start = first.find_first_not_of(" \t\r\n");
  if (start != std::string_view::npos && first[start] == '<') return InputKind::kXml;
  return InputKind::kText;
}

}  // namespace tabrin::import
