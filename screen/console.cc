// The console layer's screen copy: clearing and scrolling, writing, boxes,
// the cursor, saved rectangles, display groups and the transfer of changes to
// the terminal. Key reading and cancellation are in console_keys.cc, colour
// strings in color_string.cc.
//
// Transfer rule: every public operation that changes cells or the cursor runs
// inside an Op scope. The cells it writes widen changed_; when the outermost
// scope ends with no display group open, Flush() hands the terminal the
// screen copy, changed_ and the wanted cursor in one Present call, and only
// if a cell was written or the cursor the terminal would show differs from
// what it last received.
#include "screen/console.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace tabrin::screen {
namespace {

constexpr uint8_t kBlank = ' ';
constexpr uint8_t kSingleFrame[8] = {0xDA, 0xC4, 0xBF, 0xB3, 0xD9, 0xC4, 0xC0, 0xB3};
constexpr uint8_t kDoubleFrame[8] = {0xC9, 0xCD, 0xBB, 0xBA, 0xBC, 0xCD, 0xC8, 0xBA};
constexpr uint8_t kHorizontalLine = 0xC4;
constexpr uint8_t kVerticalLine = 0xB3;
// Frame text positions.
enum { kTopLeft, kTop, kTopRight, kRight, kBottomRight, kBottom, kBottomLeft, kLeft };

int Hold(int value, int low, int high) { return value < low ? low : (value > high ? high : value); }

// a + b without leaving the range of int: the cursor may stand anywhere, but
// arithmetic on it must not overflow.
int SaturatingAdd(int a, long long b) {
  long long sum = static_cast<long long>(a) + b;
  if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(sum);
}

bool SameCursor(const CursorState& a, const CursorState& b) {
  return a.row == b.row && a.col == b.col && a.shape == b.shape && a.visible == b.visible;
}

}  // namespace

class Console::Op {
 public:
  explicit Op(Console& console) : console_(console) { ++console_.op_depth_; }
  ~Op() {
    if (--console_.op_depth_ == 0 && console_.groups_ == 0) console_.Flush();
  }
  Op(const Op&) = delete;
  Op& operator=(const Op&) = delete;

 private:
  Console& console_;
};

Console::Console(Terminal& terminal)
    : terminal_(terminal),
      grid_(std::max(terminal.rows(), 0), std::max(terminal.cols(), 0), Cell{kBlank, 0x07}) {
  ApplyColorString(colors_, "W/N,N/W,N/N,N/N,N/W");
  // Whatever the console showed stays visible until the program overwrites
  // it, and the cursor starts where the console's stood.
  CursorState start = sent_cursor_;
  if (terminal_.ReadBack(&grid_, &start) && grid_.contains(start.row, start.col)) {
    cursor_row_ = start.row;
    cursor_col_ = start.col;
    sent_cursor_.row = start.row;
    sent_cursor_.col = start.col;
  }
  // The help action looks for a help routine; the program has none.
  actions_[28] = [] {};
}

Console::~Console() { Stop(); }

int Console::rows() const { return grid_.rows(); }
int Console::cols() const { return grid_.cols(); }

// ---- Cells and transfer -------------------------------------------------------

void Console::Touch(int row, int col) {
  if (changed_.empty()) {
    changed_ = Rect{row, col, row, col};
    return;
  }
  changed_.top = std::min(changed_.top, row);
  changed_.bottom = std::max(changed_.bottom, row);
  changed_.left = std::min(changed_.left, col);
  changed_.right = std::max(changed_.right, col);
}

void Console::PutCell(int row, int col, uint8_t ch, uint8_t attr, CodePage page) {
  if (!grid_.contains(row, col)) return;
  grid_.at(row, col) = Cell{ch, attr, page};
  Touch(row, col);
}

void Console::HorizontalRun(int row, int from, int to, uint8_t ch, uint8_t attr) {
  if (row < 0 || row >= rows()) return;
  from = std::max(from, 0);
  to = std::min(to, cols() - 1);
  for (int col = from; col <= to; ++col) PutCell(row, col, ch, attr);
}

void Console::VerticalRun(int col, int from, int to, uint8_t ch, uint8_t attr) {
  if (col < 0 || col >= cols()) return;
  from = std::max(from, 0);
  to = std::min(to, rows() - 1);
  for (int row = from; row <= to; ++row) PutCell(row, col, ch, attr);
}

CursorState Console::WantedCursor() const {
  CursorState c;
  c.shape = cursor_shape_;
  c.visible = cursor_shape_ != 0 && grid_.contains(cursor_row_, cursor_col_);
  if (c.visible) {
    c.row = cursor_row_;
    c.col = cursor_col_;
  } else {
    // A hidden cursor is not moved: keep the place the terminal knows.
    c.row = sent_cursor_.row;
    c.col = sent_cursor_.col;
  }
  return c;
}

void Console::Flush() {
  CursorState cursor = WantedCursor();
  if (changed_.empty() && SameCursor(sent_cursor_, cursor)) return;
  Present(changed_);
}

void Console::Present(const Rect& changed) {
  CursorState cursor = WantedCursor();
  terminal_.Present(grid_, changed, cursor);
  sent_cursor_ = cursor;
  changed_ = Rect{};
}

void Console::Repaint() { Present(Rect{0, 0, rows() - 1, cols() - 1}); }

// ---- Clearing and scrolling -------------------------------------------------

void Console::Clear(std::optional<int> top, std::optional<int> left, std::optional<int> bottom,
                    std::optional<int> right, int row_count, int col_count) {
  Op op(*this);
  if (rows() == 0 || cols() == 0) return;
  int t = Hold(top.value_or(0), 0, last_row());
  int l = Hold(left.value_or(0), 0, last_col());
  int b = Hold(bottom.value_or(last_row()), 0, last_row());
  int r = Hold(right.value_or(last_col()), 0, last_col());
  if (t > b || l > r) return;
  const Cell blank{kBlank, standard_attr()};
  const int height = b - t + 1;
  const int width = r - l + 1;
  // Counts beyond the rectangle's size blank it all; holding them there also
  // keeps the index arithmetic below from overflowing.
  const int dr = Hold(row_count, -height, height);
  const int dc = Hold(col_count, -width, width);

  if (dr != 0) {
    // Walk against the direction of movement so that every source row is
    // read before it is overwritten.
    for (int i = 0; i < height; ++i) {
      int row = dr > 0 ? t + i : b - i;
      int src = row + dr;
      for (int col = l; col <= r; ++col) {
        grid_.at(row, col) = (src >= t && src <= b) ? grid_.at(src, col) : blank;
      }
    }
  }
  if (dc != 0) {
    for (int row = t; row <= b; ++row) {
      for (int i = 0; i < width; ++i) {
        int col = dc > 0 ? l + i : r - i;
        int src = col + dc;
        grid_.at(row, col) = (src >= l && src <= r) ? grid_.at(row, src) : blank;
      }
    }
  }
  if (dr == 0 && dc == 0) {
    for (int row = t; row <= b; ++row) {
      for (int col = l; col <= r; ++col) grid_.at(row, col) = blank;
    }
  }
  Touch(t, l);
  Touch(b, r);
}

// ---- Writing ------------------------------------------------------------------

void Console::Write(std::string_view text) { WriteText(text, CodePage::k437); }

void Console::WriteData(std::string_view text) { WriteText(text, data_code_page_); }

void Console::WriteText(std::string_view text, CodePage page) {
  Op op(*this);
  if (cursor_row_ >= 0 && cursor_row_ < rows() && cursor_col_ >= 0 && cursor_col_ < cols()) {
    const uint8_t attr = standard_attr();
    const int room = cols() - cursor_col_;
    const int shown = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(room)));
    for (int i = 0; i < shown; ++i) {
      PutCell(cursor_row_, cursor_col_ + i, static_cast<uint8_t>(text[i]), attr, page);
    }
  }
  cursor_col_ = SaturatingAdd(cursor_col_, static_cast<long long>(text.size()));
}

void Console::WriteAt(int row, int col, std::string_view text,
                      std::optional<std::string_view> colors) {
  Op op(*this);
  MoveCursor(row, col);
  if (colors) {
    std::string previous = SetColor(*colors);
    Write(text);
    SetColor(previous);
  } else {
    Write(text);
  }
}

void Console::WriteDataAt(int row, int col, std::string_view text,
                          std::optional<std::string_view> colors) {
  Op op(*this);
  MoveCursor(row, col);
  if (colors) {
    std::string previous = SetColor(*colors);
    WriteData(text);
    SetColor(previous);
  } else {
    WriteData(text);
  }
}

void Console::set_data_code_page(CodePage page) {
  data_code_page_ = page;
  terminal_.SetInputCodePage(page);
}

// ---- Boxes --------------------------------------------------------------------

void Console::DrawBox(int top, int left, int bottom, int right, int style,
                      std::optional<std::string_view> colors) {
  // Both styles draw a one-row or one-column box with the single line
  // characters.
  DrawFrame(top, left, bottom, right, style == 2 ? kDoubleFrame : kSingleFrame, kHorizontalLine,
            kVerticalLine, std::nullopt, colors);
}

void Console::DrawBoxFrame(int top, int left, int bottom, int right, std::string_view frame,
                           std::optional<std::string_view> colors) {
  uint8_t chars[8];
  for (size_t i = 0; i < 8; ++i) {
    if (i < frame.size()) {
      chars[i] = static_cast<uint8_t>(frame[i]);
    } else {
      chars[i] = frame.empty() ? kBlank : static_cast<uint8_t>(frame.back());
    }
  }
  std::optional<uint8_t> fill;
  if (frame.size() > 8) fill = static_cast<uint8_t>(frame[8]);
  DrawFrame(top, left, bottom, right, chars, chars[kTop], chars[kRight], fill, colors);
}

void Console::DrawFrame(int top, int left, int bottom, int right, const uint8_t frame[8],
                        uint8_t horizontal_line, uint8_t vertical_line, std::optional<uint8_t> fill,
                        std::optional<std::string_view> colors) {
  Op op(*this);
  std::string previous;
  if (colors) previous = SetColor(*colors);
  if (top > bottom) std::swap(top, bottom);
  if (left > right) std::swap(left, right);
  const uint8_t attr = standard_attr();

  if (top == bottom) {
    HorizontalRun(top, left, right, horizontal_line, attr);
  } else if (left == right) {
    VerticalRun(left, top, bottom, vertical_line, attr);
  } else {
    PutCell(top, left, frame[kTopLeft], attr);
    PutCell(top, right, frame[kTopRight], attr);
    PutCell(bottom, right, frame[kBottomRight], attr);
    PutCell(bottom, left, frame[kBottomLeft], attr);
    HorizontalRun(top, left + 1, right - 1, frame[kTop], attr);
    HorizontalRun(bottom, left + 1, right - 1, frame[kBottom], attr);
    VerticalRun(left, top + 1, bottom - 1, frame[kLeft], attr);
    VerticalRun(right, top + 1, bottom - 1, frame[kRight], attr);
    if (fill) {
      for (int row = std::max(top + 1, 0); row <= std::min(bottom - 1, last_row()); ++row) {
        HorizontalRun(row, left + 1, right - 1, *fill, attr);
      }
    }
  }
  if (colors) SetColor(previous);
  // A box whose top or left lies off the screen puts the cursor as if that
  // edge were row or column 0.
  MoveCursor(SaturatingAdd(std::max(top, 0), 1), SaturatingAdd(std::max(left, 0), 1));
}

// ---- Cursor -------------------------------------------------------------------

void Console::MoveCursor(int row, int col) {
  Op op(*this);
  cursor_row_ = row;
  cursor_col_ = col;
}

int Console::SetCursorShape(int shape) {
  Op op(*this);
  int previous = cursor_shape_;
  if (shape >= 0 && shape <= 4) cursor_shape_ = shape;
  return previous;
}

// ---- Saved rectangles ---------------------------------------------------------

std::string Console::SaveRect(int top, int left, int bottom, int right) const {
  std::string saved;
  for (int row = std::max(top, 0); row <= std::min(bottom, last_row()); ++row) {
    for (int col = std::max(left, 0); col <= std::min(right, last_col()); ++col) {
      const Cell& cell = grid_.at(row, col);
      saved += static_cast<char>(cell.ch);
      saved += static_cast<char>(cell.attr);
    }
  }
  return saved;
}

void Console::RestoreRect(int top, int left, int bottom, int right, std::string_view saved) {
  Op op(*this);
  size_t at = 0;
  for (int row = std::max(top, 0); row <= std::min(bottom, last_row()); ++row) {
    for (int col = std::max(left, 0); col <= std::min(right, last_col()); ++col) {
      if (at + 2 > saved.size()) return;  // a short string restores what it holds
      PutCell(row, col, static_cast<uint8_t>(saved[at]), static_cast<uint8_t>(saved[at + 1]));
      at += 2;
    }
  }
}

Console::SavedCells Console::SaveCells(int top, int left, int bottom, int right) const {
  SavedCells saved;
  saved.top = std::max(top, 0);
  saved.left = std::max(left, 0);
  const int height = std::max(0, std::min(bottom, last_row()) - saved.top + 1);
  const int width = std::max(0, std::min(right, last_col()) - saved.left + 1);
  saved.cells = CellGrid(height, width);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) saved.cells.at(r, c) = grid_.at(saved.top + r, saved.left + c);
  }
  return saved;
}

void Console::RestoreCells(const SavedCells& saved) {
  Op op(*this);
  for (int r = 0; r < saved.cells.rows(); ++r) {
    for (int c = 0; c < saved.cells.cols(); ++c) {
      const Cell& cell = saved.cells.at(r, c);
      PutCell(saved.top + r, saved.left + c, cell.ch, cell.attr, cell.page);
    }
  }
}

// ---- Display groups -----------------------------------------------------------

void Console::BeginGroup() { ++groups_; }

void Console::EndGroup() {
  if (groups_ == 0) return;
  if (--groups_ == 0 && op_depth_ == 0) Flush();
}

int Console::EndAllGroups() {
  int open = groups_;
  groups_ = 0;
  if (op_depth_ == 0) Flush();
  return open;
}

void Console::ReopenGroups(int n) {
  if (n > 0) groups_ += n;
}

// ---- Lifecycle ----------------------------------------------------------------

void Console::Stop() {
  if (stopped_) return;
  stopped_ = true;
  EndAllGroups();
  // The terminal shows its cursor again once it is restored. A hidden cursor
  // is handed over at its logical place first, so that it reappears there
  // (and whatever runs next writes there), not where it was last shown.
  CursorState cursor = WantedCursor();
  if (!cursor.visible && grid_.contains(cursor_row_, cursor_col_) &&
      (cursor.row != cursor_row_ || cursor.col != cursor_col_)) {
    cursor.row = cursor_row_;
    cursor.col = cursor_col_;
    terminal_.Present(grid_, Rect{}, cursor);
    sent_cursor_ = cursor;
  }
  terminal_.Restore();
}

}  // namespace tabrin::screen
