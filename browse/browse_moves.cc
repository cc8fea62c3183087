// The browse's own keys: record moves through the list and column moves
// across the fields. Each starts with the table on the current record.
#include <algorithm>

#include "browse/browse_engine.h"

namespace tabrin::browse {

// ---- Record moves --------------------------------------------------------------

void BrowseEngine::Down() {
  area_.Skip(1);
  if (area_.eof()) {
    area_.Skip(-1);
    hit_bottom_ = true;
  } else if (row_ < rows()) {
    ++row_;
    marks_[row_] = true;
  } else {
    ScrollRows(1);
  }
  pos_row_ = row_;
  pos_eof_ = area_.eof();
}

void BrowseEngine::Up() {
  area_.Skip(-1);
  if (area_.bof()) {
    hit_top_ = true;
  } else if (row_ > 1) {
    --row_;
    marks_[row_] = true;
  } else {
    ScrollRows(-1);
  }
  pos_row_ = row_;
  pos_eof_ = area_.eof();
}

void BrowseEngine::ScrollRows(int n) {
  view_.Scroll(n);
  if (n > 0) {
    std::copy(marks_.begin() + 2, marks_.end(), marks_.begin() + 1);
    marks_[rows()] = true;
  } else {
    std::copy_backward(marks_.begin() + 1, marks_.end() - 1, marks_.end());
    marks_[1] = true;
  }
}

void BrowseEngine::PageDown() {
  // Far enough to fill the next window below the current row's one.
  const int full = (rows() - row_) + rows();
  int passed = 0;
  bool ended = false;
  while (passed < full) {
    area_.Skip(1);
    if (area_.eof()) {
      ended = true;
      break;
    }
    ++passed;
  }
  if (ended) area_.Skip(-1);  // back onto the last record
  pos_eof_ = area_.eof();
  if (passed == 0) {
    hit_bottom_ = true;
    pos_row_ = row_;
  } else if (passed == full) {
    pos_row_ = rows();  // the record reached goes on the last row
    MarkAllRows();
  } else if (row_ + passed <= rows()) {
    row_ += passed;  // the last record was already on the screen
    marks_[row_] = true;
    pos_row_ = row_;
  } else {
    row_ = rows();
    pos_row_ = row_;
    MarkAllRows();
  }
}

void BrowseEngine::PageUp() {
  const int full = (row_ - 1) + rows();
  int passed = 0;
  while (passed < full) {
    area_.Skip(-1);
    if (area_.bof()) break;
    ++passed;
  }
  pos_eof_ = area_.eof();
  if (passed == 0) {
    hit_top_ = true;
    pos_row_ = row_;
  } else if (passed == full) {
    pos_row_ = 1;  // the record reached goes on the first row
    MarkAllRows();
  } else if (row_ - passed >= 1) {
    row_ -= passed;
    marks_[row_] = true;
    pos_row_ = row_;
  } else {
    row_ = 1;
    pos_row_ = 1;
    MarkAllRows();
  }
}

void BrowseEngine::First() {
  area_.GoTop();
  PlaceCurrentOnRow(1);
}

void BrowseEngine::Last() {
  area_.GoBottom();
  PlaceCurrentOnRow(rows());
}

// ---- Column moves --------------------------------------------------------------

void BrowseEngine::Relayout(int leftmost) {
  view_.set_layout(LayOut(widths_, leftmost, window_.left, window_.width()));
  headings_marked_ = true;
  MarkAllRows();
}

BrowseEngine::Span BrowseEngine::LowerRightUntilLeftMoves() {
  const int old_left = leftmost();
  Span span{old_left, rightmost()};
  // Terminates: once the rightmost column is left of old_left, so is the
  // leftmost fitted to it.
  do {
    --span.rightmost;
    span.leftmost = LeftmostFitting(widths_, span.rightmost, window_.width());
  } while (span.leftmost == old_left);
  return span;
}

void BrowseEngine::Right() {
  if (col_ < rightmost()) {
    ++col_;
  } else if (col_ < columns()) {
    const int left = LeftmostFitting(widths_, rightmost() + 1, window_.width());
    ++col_;
    Relayout(left);
  }
}

void BrowseEngine::Left() {
  if (col_ > leftmost()) {
    --col_;
  } else if (col_ > 1) {
    const Span span = LowerRightUntilLeftMoves();
    --col_;
    Relayout(span.leftmost);
  }
}

void BrowseEngine::Home() { col_ = leftmost(); }

void BrowseEngine::End() { col_ = rightmost(); }

void BrowseEngine::FirstColumn() {
  if (col_ <= 1) return;
  col_ = 1;
  if (leftmost() > 1) Relayout(1);
}

void BrowseEngine::LastColumn() {
  if (col_ >= columns()) return;
  col_ = columns();
  if (rightmost() < columns()) Relayout(LeftmostFitting(widths_, columns(), window_.width()));
}

void BrowseEngine::PanRight() {
  if (rightmost() >= columns()) return;
  const int offset = col_ - leftmost();
  const int right = rightmost() + 1;
  const int left = LeftmostFitting(widths_, right, window_.width());
  col_ = std::min(left + offset, right);
  Relayout(left);
}

void BrowseEngine::PanLeft() {
  if (leftmost() <= 1) return;
  const int offset = col_ - leftmost();
  const Span span = LowerRightUntilLeftMoves();
  col_ = std::min(span.leftmost + offset, span.rightmost);
  Relayout(span.leftmost);
}

}  // namespace tabrin::browse
