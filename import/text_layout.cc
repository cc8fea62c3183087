/*
 * Describes a text layout to the rest of the import: its columns with their widths, and the year
 * its period names.
 */
#include "import/text_layout.h"

#include <algorithm>

namespace tabrin::import {
namespace {

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The size is tested first, so no byte past a shorter word is read.
bool IsPeriod(const char* w, size_t n) {
  return n == 5 && IsLetter(w[0]) && IsLetter(w[1]) && IsLetter(w[2]) && IsDigit(w[3]) &&
         IsDigit(w[4]);
}

int PeriodYear(const std::string& period) {
  if (!IsPeriod(period.data(), period.size())) return 0;
  int yy = (period[3] - '0') * 10 + (period[4] - '0');
  // FIDE's lists began in 1971; the two digits never meant a year before.
  return yy >= 70 ? 1900 + yy : 2000 + yy;
}

ListInfo InfoOf(const TextLayout& layout, size_t longest_line) {
  ListInfo info;
  info.layout = layout.name;
  info.period = layout.period;
  for (size_t i = 0; i < layout.columns.size(); ++i) {
    const TextColumn& c = layout.columns[i];
    info.columns.push_back(c.column);
    // The last column runs to the longest line but is at least 4 bytes wide; otherwise a short
    // line would make the unsigned subtraction below wrap round.
    size_t end = c.end == TextColumn::kToLineEnd ? std::max(longest_line, c.begin + 4) : c.end;
    size_t width = end - c.begin;
    if (static_cast<int>(i) == layout.overflow) width += kMaxOverflow;
    // Values that the reader rewrites have their own widths.
    if (c.column == Column::kBirthDate) width = 8;
    // Four digits, however wide the column is.
    if (c.column == Column::kBirthYear) width = 4;
    info.widths[Index(c.column)] = static_cast<int>(width);
  }
  return info;
}

}  // namespace tabrin::import
