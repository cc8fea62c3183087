// Drawing the browse: the heading row, the heading separator row, data rows
// and the highlight, into the console's screen copy.
//
// The view knows the window, the columns and the current layout, and the
// browse's colour set (taken whole when the browse starts): its first pair
// draws everything, its second pair the highlighted value. Blanks that fill
// a cell around its value use the console's standard colour at the moment
// of drawing. Every data row writes all the window's columns.
#ifndef TABRIN_BROWSE_BROWSE_VIEW_H_
#define TABRIN_BROWSE_BROWSE_VIEW_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "browse/columns.h"
#include "browse/layout.h"
#include "data/work_area.h"
#include "screen/console.h"

namespace tabrin::browse {

// The browse window: the heading row on top, the heading separator row
// under it and the data rows (numbered from 1) below.
struct BrowseWindow {
  int top = 0;
  int left = 0;
  int bottom = 0;
  int right = 0;

  int width() const { return right - left + 1; }
  int heading_row() const { return top; }
  int separator_row() const { return top + 1; }
  int data_rows() const { return bottom - top - 1; }
  // Screen row of data row `row` (1-based).
  int screen_row(int row) const { return top + 1 + row; }
};

// Bytes of the code page that the browse draws with.
inline constexpr uint8_t kHorizontalDouble = 0xCD;  // ═
inline constexpr uint8_t kJunctionDown = 0xD1;      // ╤
inline constexpr uint8_t kVerticalSingle = 0xB3;    // │

class BrowseView {
 public:
  // `colour_set` is a colour string in canonical form (Console::CurrentColor).
  BrowseView(screen::Console& console, const BrowseWindow& window,
             const std::vector<Column>& columns, std::string_view colour_set);

  void set_layout(const ColumnLayout& layout) { layout_ = layout; }
  const ColumnLayout& layout() const { return layout_; }

  // The whole heading row blank, each visible heading at its start column.
  void DrawHeadingRow();
  // 0xCD across the window, the junction 0xCD 0xD1 0xCD over each column
  // separator.
  void DrawHeadingSeparatorRow();
  // Data row `row` from the current record of `area` (visible columns only).
  void DrawRecordRow(int row, data::WorkArea& area);
  // Data row `row` below the end of the list: margins, blank cells and the
  // column separators.
  void DrawEmptyRow(int row);
  // Writes `value` (the value text of `column` on data row `row`) over its
  // place in the cell, in the second pair when `highlighted`, in the first
  // pair otherwise. Nothing for a column that is not visible or has no value.
  void DrawValue(int row, int column, std::string_view value, bool highlighted);
  // Moves the data rows up (n = 1) or down (n = -1) by one line; the row
  // uncovered is blank.
  void Scroll(int n);

 private:
  // Writes data row `row` with the value texts `values` of the visible
  // columns, or with blank cells when `values` is null.
  void WriteDataRow(int row, const std::vector<std::string>* values);

  screen::Console& console_;
  BrowseWindow window_;
  const std::vector<Column>& columns_;
  ColumnLayout layout_;
  std::string first_pair_;
  std::string second_pair_;
  uint8_t first_attr_ = 0;
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_BROWSE_VIEW_H_
