// A text list's layout as a table of columns: where each value stands on a
// line. Every text layout FIDE has used is one such table, whether read from
// a header's labels (the lists since 2012) or found from the data (the lists
// of 2001-2012, whose headers do not stand over their data).
#ifndef TABRIN_IMPORT_TEXT_LAYOUT_H_
#define TABRIN_IMPORT_TEXT_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "import/player.h"

namespace tabrin::import {

// One column: the bytes [begin, end) of a line, end kToLineEnd for the
// last. Values may stand anywhere within it (left- or right-aligned).
struct TextColumn {
  static constexpr size_t kToLineEnd = SIZE_MAX;
  Column column;
  size_t begin;
  size_t end;
};

struct TextLayout {
  // In words, for ListInfo.layout.
  std::string name;
  // As the header names it ("JAN03"), "" where it names none.
  std::string period;
  // Left to right, adjacent: each begins where the one before ends.
  std::vector<TextColumn> columns;
  // The index in `columns` of the column whose entry may run past its end
  // and push the rest of the line right (the other titles of the lists
  // since 2012), -1 where there is none; `line_length` is the length of a
  // line of the layout, which such a line exceeds.
  int overflow = -1;
  size_t line_length = 0;
  // A line shorter than this is cut short: it ends before a value that
  // every line of the layout has.
  size_t min_length = 0;
  // The year of the list, for birthdays written dd.mm.yy.
  int year = 0;
};

// The most bytes an entry of the overflow column may run past its end.
inline constexpr size_t kMaxOverflow = 4;

// The list's year from a period such as "JAN03" or "feb14"; 0 when `period`
// is no such word.
int PeriodYear(const std::string& period);

// Whether `word` is a period: three letters and two digits.
bool IsPeriod(const char* word, size_t size);

// The ListInfo of a list in `layout`; `longest_line` bounds the last
// column's width.
ListInfo InfoOf(const TextLayout& layout, size_t longest_line);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TEXT_LAYOUT_H_
