/*
 * Runs the browse's key loop and keeps the rows on the screen in step with the open table. A pass
 * of Run draws the marked rows, takes a key, then either makes the move itself or passes the key
 * to the handler, whose answer decides whether to go on, rebuild the rows or leave. Records are
 * reached by relative skips, so row_, the current row, is kept apart from pos_row_ and pos_eof_,
 * which tell where the table stands while rows are drawn. Rows to draw are marked in marks_, and
 * Redraw clears each mark as it draws.
 */
#include "browse/browse_engine.h"

#include <algorithm>

#include "screen/key_codes.h"

namespace tabrin::browse {

namespace key = screen::key;

// marks_ has one entry more than there are data rows because rows count from 1; entry 0 is not
// used. Browse turns away a window without a data row, so row 1 exists.
BrowseEngine::BrowseEngine(screen::Console& console, data::WorkArea& area,
                           const BrowseWindow& window, const BrowseHandler& handler)
    : console_(console),
      area_(area),
      window_(window),
      handler_(handler),
      columns_(MakeColumns(area, window.width())),
      view_(console, window_, columns_, console.CurrentColor()),
      marks_(window.data_rows() + 1, true) {
  for (const Column& c : columns_) widths_.push_back(c.width);
}

// A state report goes out only when no key is waiting. key_report_ holds it back after the handler
// has been given a key, until the next key comes.
void BrowseEngine::Run() {
  Start();
  for (;;) {
    OpenGroup();
    Redraw(/*stoppable=*/true);
    int key = console_.ReadKey(screen::Wait::None());
    bool settled = false;
    if (key == 0) {
      if (!key_report_ && CallHandler(StateMode()) == BROWSE_ABORT) {
        OpenGroup();
        Redraw(/*stoppable=*/false);
        break;
      }
      key = WaitForKey();
      // Zero also stands for a key whose own action has run; the next pass redraws what is marked
      // before waiting again.
      if (key == 0) continue;
      settled = true;
    }
    key_report_ = false;
    if (IsOwnKey(key)) {
      // A key typed ahead during a redraw keeps the flags of the move
      // before it, so the report made when the keys stop tells of the edge.
      if (settled) hit_top_ = hit_bottom_ = false;
      DoOwnKey(key);
      continue;
    }
    if (CallHandler(BROWSE_EXCEPTION) == BROWSE_ABORT) break;
    key_report_ = true;
  }
  CloseGroup();
  console_.SetCursorShape(saved_shape_);
}

void BrowseEngine::Start() {
  if (area_.eof()) area_.GoBottom();
  saved_shape_ = console_.SetCursorShape(0);
  row_ = 1;
  col_ = 1;
  pos_row_ = 1;
  // Read after the move off end-of-file, since a table with nothing to show can still be there.
  pos_eof_ = area_.eof();
  if (columns_.empty()) {
    // A table without fields: nothing to lay out, blank rows only.
    ColumnLayout none;
    none.rightmost = 0;
    none.left_margin = window_.width();
    view_.set_layout(none);
  } else {
    view_.set_layout(LayOut(widths_, 1, window_.left, window_.width()));
  }
  headings_marked_ = true;
  MarkAllRows();
}

// The value is highlighted only during the wait. The group is closed before the blocking read so
// that the drawing is not held back, and a returned key leaves it open, so the unhighlight joins
// the next redraw.
int BrowseEngine::WaitForKey() {
  OpenGroup();
  Redraw(/*stoppable=*/false);
  Highlight();
  CloseGroup();
  const int key = console_.ReadKey(screen::Wait::Forever());
  OpenGroup();
  Unhighlight();
  if (key == 0) return 0;
  if (const auto* action = console_.KeyAction(key); action != nullptr && *action) {
    CloseGroup();
    (*action)();
    return 0;
  }
  return key;
}

// Must match the cases in DoOwnKey: a key listed only here would be swallowed, one listed only
// there would go to the handler.
bool BrowseEngine::IsOwnKey(int k) const {
  switch (k) {
    case key::kDown:
    case key::kUp:
    case key::kPgDn:
    case key::kPgUp:
    case key::kCtrlPgDn:
    case key::kCtrlPgUp:
    case key::kRight:
    case key::kLeft:
    case key::kHome:
    case key::kEnd:
    case key::kCtrlRight:
    case key::kCtrlLeft:
    case key::kCtrlHome:
    case key::kCtrlEnd:
      return true;
    default:
      return false;
  }
}

void BrowseEngine::DoOwnKey(int k) {
  Settle();
  const bool column_key = k != key::kDown && k != key::kUp && k != key::kPgDn && k != key::kPgUp &&
                          k != key::kCtrlPgDn && k != key::kCtrlPgUp;
  if (column_key && columns_.empty()) return;
  switch (k) {
    case key::kDown:
      Down();
      break;
    case key::kUp:
      Up();
      break;
    case key::kPgDn:
      PageDown();
      break;
    case key::kPgUp:
      PageUp();
      break;
    case key::kCtrlPgDn:
      Last();
      break;
    case key::kCtrlPgUp:
      First();
      break;
    case key::kRight:
      Right();
      break;
    case key::kLeft:
      Left();
      break;
    case key::kHome:
      Home();
      break;
    case key::kEnd:
      End();
      break;
    case key::kCtrlRight:
      PanRight();
      break;
    case key::kCtrlLeft:
      PanLeft();
      break;
    case key::kCtrlHome:
      FirstColumn();
      break;
    case key::kCtrlEnd:
      LastColumn();
      break;
    default:
      break;
  }
}

// ---- Handler -----------------------------------------------------------------

bool BrowseEngine::NothingToShow() {
  // The record number count + 1 is the end-of-file position: with 500 records, bof together with
  // record 501 means that none can be shown.
  const uint32_t count = area_.record_count();
  return count == 0 || (area_.bof() && (area_.eof() || area_.recno() == count + 1));
}

// Emptiness outranks both edges, and the bottom outranks the top if both flags are set.
int BrowseEngine::StateMode() {
  if (NothingToShow()) return BROWSE_EMPTY;
  if (hit_bottom_) return BROWSE_HIT_BOTTOM;
  if (hit_top_) return BROWSE_HIT_TOP;
  return BROWSE_IDLE;
}

int BrowseEngine::CallHandler(int mode) {
  OpenGroup();
  Redraw(/*stoppable=*/false);
  // The handler may draw and read keys: what the browse drew must be on
  // the terminal before it runs, and nothing it draws may be held back.
  CloseGroup();
  const uint32_t before = area_.recno();
  const int result = handler_(mode, col_);
  // A search that found nothing leaves the table at end-of-file.
  if (area_.eof() && !NothingToShow()) area_.Skip(-1);
  // The handler may have moved the table; whichever record it left current now belongs to row_.
  pos_row_ = row_;
  pos_eof_ = area_.eof();
  // A changed record number forces the rebuild even on BROWSE_CONTINUE.
  if (result == BROWSE_REFRESH || area_.recno() != before) {
    if (result == BROWSE_ABORT) return result;
    if (area_.deleted() && area_.deleted_hidden()) {
      area_.Skip(1);
      if (area_.eof()) area_.GoBottom();
    }
    OpenGroup();
    RefreshAround();
  } else {
    // Same record, but its values may have changed, so its row alone is drawn again.
    marks_[row_] = true;
  }
  return result;
}

void BrowseEngine::RefreshAround() {
  PlaceCurrentOnRow(row_);
  Redraw(/*stoppable=*/false);
}

// Skips back to the record for the top row. With row 5 asked for and only two records before the
// current one, the third skip hits bof, and row_ becomes 3 so that no blank rows stand above.
void BrowseEngine::PlaceCurrentOnRow(int row) {
  int before = 0;
  while (before < row - 1) {
    area_.Skip(-1);
    if (area_.bof()) break;
    ++before;
  }
  row_ = before + 1;
  pos_row_ = 1;
  pos_eof_ = area_.eof();
  MarkAllRows();
}

// ---- Redrawing -----------------------------------------------------------------

void BrowseEngine::MarkAllRows() { std::fill(marks_.begin() + 1, marks_.end(), true); }

void BrowseEngine::Redraw(bool stoppable) {
  if (headings_marked_) {
    view_.DrawHeadingRow();
    view_.DrawHeadingSeparatorRow();
    headings_marked_ = false;
  }
  int pending = static_cast<int>(std::count(marks_.begin() + 1, marks_.end(), true));
  for (int r = 1; r <= rows() && pending > 0; ++r) {
    if (!marks_[r]) continue;
    if (SeekRow(r)) {
      view_.DrawRecordRow(r, area_);
    } else {
      view_.DrawEmptyRow(r);
    }
    marks_[r] = false;
    --pending;
    // Checked after a row is drawn, so each call makes progress even while keys keep coming; the
    // rows left keep their marks.
    if (stoppable && pending > 0 && console_.NextKey() != 0) break;
  }
  Settle();
}

// With three records and the table on row 1, asking for row 5 stops at end-of-file on row 4 and
// returns false, so the row is drawn blank.
bool BrowseEngine::SeekRow(int row) {
  while (pos_row_ > row) {
    area_.Skip(-1);
    --pos_row_;
    pos_eof_ = false;
  }
  while (pos_row_ < row && !pos_eof_) {
    area_.Skip(1);
    ++pos_row_;
    pos_eof_ = area_.eof();
  }
  if (pos_row_ != row) return false;
  // Only the current row shows the end-of-file record (with its blank
  // values): that happens when the table has nothing to show.
  return !pos_eof_ || row == row_;
}

void BrowseEngine::Highlight() {
  if (columns_.empty() || !layout().shows(col_)) return;
  // Kept with its row and column so that Unhighlight can repaint the same cell without reading the
  // table.
  highlight_value_ = ValueText(area_, columns_[col_ - 1]);
  highlight_row_ = row_;
  highlight_col_ = col_;
  view_.DrawValue(row_, col_, highlight_value_, /*highlighted=*/true);
  highlighted_ = true;
}

void BrowseEngine::Unhighlight() {
  if (!highlighted_) return;
  view_.DrawValue(highlight_row_, highlight_col_, highlight_value_, /*highlighted=*/false);
  highlighted_ = false;
}

void BrowseEngine::OpenGroup() {
  if (group_open_) return;
  console_.BeginGroup();
  group_open_ = true;
}

void BrowseEngine::CloseGroup() {
  if (!group_open_) return;
  console_.EndGroup();
  group_open_ = false;
}

}  // namespace tabrin::browse
