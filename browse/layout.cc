#include "browse/layout.h"

namespace tabrin::browse {

int RightmostFitting(const std::vector<int>& widths, int leftmost, int window_width) {
  const int n = static_cast<int>(widths.size());
  int used = widths[leftmost - 1];
  int right = leftmost;
  while (right < n && used + kSeparatorWidth + widths[right] <= window_width) {
    used += kSeparatorWidth + widths[right];
    ++right;
  }
  return right;
}

int LeftmostFitting(const std::vector<int>& widths, int rightmost, int window_width) {
  int used = widths[rightmost - 1];
  int left = rightmost;
  while (left > 1 && used + kSeparatorWidth + widths[left - 2] <= window_width) {
    used += kSeparatorWidth + widths[left - 2];
    --left;
  }
  return left;
}

ColumnLayout LayOut(const std::vector<int>& widths, int leftmost, int window_left,
                    int window_width) {
  ColumnLayout layout;
  layout.leftmost = leftmost;
  layout.rightmost = RightmostFitting(widths, leftmost, window_width);
  int block = 0;
  for (int c = leftmost; c <= layout.rightmost; ++c) {
    block += widths[c - 1] + (c > leftmost ? kSeparatorWidth : 0);
  }
  // A lone column may be wider than the window only if a caller passed
  // wider widths than the columns allow; then it simply starts at the edge.
  const int room = window_width > block ? window_width - block : 0;
  layout.left_margin = room / 2;
  layout.right_margin = room - layout.left_margin;
  int at = window_left + layout.left_margin;
  for (int c = leftmost; c <= layout.rightmost; ++c) {
    layout.starts.push_back(at);
    at += widths[c - 1] + kSeparatorWidth;
  }
  return layout;
}

}  // namespace tabrin::browse
