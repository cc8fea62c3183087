// The browse's state machine: the loop that redraws, highlights, waits for
// a key and either moves through the table itself or reports to the
// handler.
//
// Rows and columns are numbered from 1. Data rows 1..current_row() always
// show records; the rows below show the records that follow, or nothing
// once the list has ended.
//
// The table is moved only by single skips and by going to the first or
// last record. While rows are being drawn the table may stand on another
// row's record; the engine tracks which (`pos_row_`) and steps back to the
// current row before any move, handler call or highlight, so that whenever
// it has finished redrawing the table's current record is the one shown on
// the current row.
#ifndef TABRIN_BROWSE_BROWSE_ENGINE_H_
#define TABRIN_BROWSE_BROWSE_ENGINE_H_

#include <string>
#include <vector>

#include "browse/browse.h"
#include "browse/browse_view.h"
#include "browse/columns.h"
#include "browse/layout.h"
#include "data/work_area.h"
#include "screen/console.h"

namespace tabrin::browse {

class BrowseEngine {
 public:
  // REQUIRES: the window has at least one data row and one column.
  BrowseEngine(screen::Console& console, data::WorkArea& area, const BrowseWindow& window,
               const BrowseHandler& handler);

  // Runs until the handler returns BROWSE_ABORT.
  void Run();

  // ---- State, for tests --------------------------------------------------
  int current_row() const { return row_; }
  int current_column() const { return col_; }
  int leftmost() const { return layout().leftmost; }
  int rightmost() const { return layout().rightmost; }

 private:
  const ColumnLayout& layout() const { return view_.layout(); }
  int rows() const { return window_.data_rows(); }
  int columns() const { return static_cast<int>(columns_.size()); }

  // ---- The loop ------------------------------------------------------------
  void Start();
  // Waits for a key with the current cell highlighted; runs bound key
  // actions. Returns the key read, or 0 when the loop is to go round again.
  int WaitForKey();
  bool IsOwnKey(int key) const;
  void DoOwnKey(int key);

  // ---- Handler -------------------------------------------------------------
  int StateMode();
  bool NothingToShow();
  int CallHandler(int mode);
  // Draws every data row around the current record: the record on the
  // current row, or higher up when too few records come before it.
  void RefreshAround();
  // Puts the current record on data row `row`, or as far down as the records
  // before it allow: steps back up to row - 1 records (the table then stands
  // on the first data row's record), makes the record's row current and
  // marks every row to be drawn.
  void PlaceCurrentOnRow(int row);

  // ---- Redrawing -----------------------------------------------------------
  void MarkAllRows();
  // Draws the marked rows top-down; with `stoppable`, stops after a row when
  // a key is waiting. Returns the table to the current row afterwards.
  void Redraw(bool stoppable);
  // Moves the table to data row `row`'s record; false when that row lies
  // below the end of the list (the table then stands at end-of-file).
  bool SeekRow(int row);
  void Settle() { SeekRow(row_); }
  void Highlight();
  void Unhighlight();
  void OpenGroup();
  void CloseGroup();

  // ---- Record moves (browse_moves.cc) --------------------------------------
  void Down();
  void Up();
  void PageDown();
  void PageUp();
  void First();
  void Last();
  // Scrolls the data rows (and their marks) by one line: n = 1 up, -1 down.
  void ScrollRows(int n);

  // ---- Column moves (browse_moves.cc) --------------------------------------
  void Right();
  void Left();
  void Home();
  void End();
  void PanRight();
  void PanLeft();
  void FirstColumn();
  void LastColumn();
  // Lowers the rightmost column until fitting from the right gives another
  // leftmost column; returns that leftmost column and the lowered rightmost.
  struct Span {
    int leftmost;
    int rightmost;
  };
  Span LowerRightUntilLeftMoves();
  // Lays out from `leftmost` and marks the heading rows and all data rows.
  void Relayout(int leftmost);

  screen::Console& console_;
  data::WorkArea& area_;
  BrowseWindow window_;
  const BrowseHandler& handler_;
  std::vector<Column> columns_;
  std::vector<int> widths_;
  BrowseView view_;

  int row_ = 1;
  int col_ = 1;
  bool hit_top_ = false;
  bool hit_bottom_ = false;
  bool key_report_ = false;
  std::vector<bool> marks_;  // index 1..rows()
  bool headings_marked_ = true;
  int saved_shape_ = 1;
  bool group_open_ = false;

  // Where the table stands: on the record of data row pos_row_, or at
  // end-of-file just past the last record, which is then on row pos_row_ - 1.
  int pos_row_ = 1;
  bool pos_eof_ = false;

  // The highlighted value, so that removing the highlight needs no read.
  bool highlighted_ = false;
  int highlight_row_ = 0;
  int highlight_col_ = 0;
  std::string highlight_value_;
};

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_BROWSE_ENGINE_H_
