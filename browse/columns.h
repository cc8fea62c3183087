// The browse's columns: one per field of the open table, in field order,
// with the heading, the value text of the current record and the geometry
// of a cell.
//
// A cell is `width` wide. The value text is exactly `value_width` bytes and
// stands at ValueOffset() inside the cell; the rest of the cell is blank.
#ifndef TABRIN_BROWSE_COLUMNS_H_
#define TABRIN_BROWSE_COLUMNS_H_

#include <string>
#include <string_view>
#include <vector>

#include "data/work_area.h"

namespace tabrin::browse {

struct Column {
  std::string heading;  // the field's name as the table stores it
  char type = 'C';      // C N D L M, or anything else (shown blank)
  int field = 0;        // 1-based field number in the table
  int decimals = 0;     // numeric fields
  int value_width = 0;  // by type; never more than `width`
  int width = 0;        // max(heading length, value width), at most the window
};

// The fixed text of a memo column: its value does not come from the record.
inline constexpr std::string_view kMemoText = "  <Memo>  ";

// One column per field of `area`, field 1 first. Column widths are capped at
// `max_width` (the window width).
std::vector<Column> MakeColumns(const data::WorkArea& area, int max_width);

// The value text of `column` in the current record of `area`, exactly
// column.value_width bytes: character fields as stored, numbers formatted to
// the field's width and decimals and right-aligned, dates in the work area's
// date format (WorkArea::DateText), logicals "T"/"F", memos kMemoText, other
// types nothing. Longer texts are cut to their first value-width bytes.
std::string ValueText(data::WorkArea& area, const Column& column);

// Where the value text begins inside the cell: numbers are right-aligned,
// logicals centred at half the width, everything else left-aligned.
int ValueOffset(const Column& column);

// The whole cell, column.width bytes: `value` (a ValueText) at its offset,
// blanks around it; blanks only for types without a value.
std::string CellText(const Column& column, std::string_view value);

// The heading, left-aligned and blank-filled (or cut) to column.width.
std::string HeadingText(const Column& column);

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_COLUMNS_H_
