// Which columns fit in the browse window and where they stand.
//
// Columns are numbered from 1. A block of visible columns L..R is as wide as
// the sum of their widths plus 3 for each separator between neighbours, and
// it must not be wider than the window; the first column always counts as
// fitting. The block is centred: the left margin is half of the room left
// over (rounded down), the right margin the rest.
#ifndef TABRIN_BROWSE_LAYOUT_H_
#define TABRIN_BROWSE_LAYOUT_H_

#include <vector>

namespace tabrin::browse {

inline constexpr int kSeparatorWidth = 3;

struct ColumnLayout {
  int leftmost = 1;
  int rightmost = 1;
  int left_margin = 0;
  int right_margin = 0;
  // Screen column at which each visible column's cells begin;
  // starts[i] belongs to column leftmost + i.
  std::vector<int> starts;

  int visible() const { return rightmost - leftmost + 1; }
  bool shows(int column) const { return column >= leftmost && column <= rightmost; }
  // REQUIRES: shows(column).
  int start(int column) const { return starts[column - leftmost]; }
};

// The last column R such that leftmost..R fits in `window_width`.
// REQUIRES: 1 <= leftmost <= widths.size().
int RightmostFitting(const std::vector<int>& widths, int leftmost, int window_width);

// Fitting from the right: the smallest L such that L..rightmost fits.
// REQUIRES: 1 <= rightmost <= widths.size().
int LeftmostFitting(const std::vector<int>& widths, int rightmost, int window_width);

// Lays the columns out from `leftmost`, adding columns to the right while
// they fit, in the window that begins at screen column `window_left`.
// REQUIRES: 1 <= leftmost <= widths.size().
ColumnLayout LayOut(const std::vector<int>& widths, int leftmost, int window_left,
                    int window_width);

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_LAYOUT_H_
