#include "screen/ansi_encoder.h"

#include <algorithm>

#include "screen/code_page.h"

namespace tabrin::screen {
namespace {

// Unchanged cells between two changed ones on a row are sent again, rather
// than moving the cursor over them, when there are at most this many: a
// cursor move costs 6-8 bytes, a plain cell one.
constexpr int kMaxGap = 4;

// Colour numbers of the attribute byte (0 black, 1 blue, 2 green, 3 cyan,
// 4 red, 5 magenta, 6 brown, 7 white) in ECMA-48's order (0 black, 1 red,
// 2 green, 3 yellow, 4 blue, 5 magenta, 6 cyan, 7 white).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

int ForegroundSgr(uint8_t attr) { return ((attr & 0x08) ? 90 : 30) + kAnsiColour[attr & 7]; }
int BackgroundSgr(uint8_t attr) {
  return ((attr & 0x80) ? 100 : 40) + kAnsiColour[(attr >> 4) & 7];
}

void AppendNumber(int n, std::string* out) { out->append(std::to_string(n)); }

// DECSCUSR codes: 2 steady block, 4 steady underline.
int ShapeCode(int shape) { return shape == 1 ? 4 : 2; }

// In the DEC special graphics set only 0x5F-0x7E differ from ASCII.
bool DiffersInLineDrawing(char c) { return c >= 0x5F && c <= 0x7E; }

}  // namespace

AnsiEncoder::AnsiEncoder(int rows, int cols, OutputCharset charset)
    : rows_(rows),
      cols_(cols),
      visible_rows_(rows),
      visible_cols_(cols),
      charset_(charset),
      shown_(rows, cols),
      known_(static_cast<size_t>(rows) * cols, 0) {}

void AnsiEncoder::SetVisibleSize(int rows, int cols) {
  visible_rows_ = std::clamp(rows, 0, rows_);
  visible_cols_ = std::clamp(cols, 0, cols_);
  // Cells that fell off the terminal are gone from it, even if it grows
  // back (it may or may not keep them).
  for (int r = 0; r < rows_; ++r) {
    for (int c = 0; c < cols_; ++c) {
      if (r >= visible_rows_ || c >= visible_cols_) known_[Index(r, c)] = 0;
    }
  }
  term_row_ = term_col_ = -1;
}

void AnsiEncoder::Invalidate() {
  std::fill(known_.begin(), known_.end(), 0);
  term_row_ = term_col_ = -1;
  attr_ = -1;
  cursor_visible_ = -1;
  shape_code_ = -1;
}

bool AnsiEncoder::Unchanged(const CellGrid& grid, int row, int col) const {
  return known_[Index(row, col)] && shown_.at(row, col) == grid.at(row, col);
}

void AnsiEncoder::MoveTo(int row, int col, std::string* out) {
  if (row == term_row_ && col == term_col_) return;
  // CUP, 1-based; a parameter of 1 may be left out.
  out->append("\x1b[");
  if (row != 0 || col != 0) AppendNumber(row + 1, out);
  if (col != 0) {
    out->push_back(';');
    AppendNumber(col + 1, out);
  }
  out->push_back('H');
  term_row_ = row;
  term_col_ = col;
}

void AnsiEncoder::SetAttr(uint8_t attr, std::string* out) {
  if (attr_ == attr) return;
  out->append("\x1b[");
  if (attr_ < 0) {
    // Also drops bold, underline or reverse left on by whoever ran before.
    out->append("0;");
    AppendNumber(ForegroundSgr(attr), out);
    out->push_back(';');
    AppendNumber(BackgroundSgr(attr), out);
  } else {
    const bool fg = (attr_ & 0x0F) != (attr & 0x0F);
    const bool bg = (attr_ & 0xF0) != (attr & 0xF0);
    if (fg) AppendNumber(ForegroundSgr(attr), out);
    if (fg && bg) out->push_back(';');
    if (bg) AppendNumber(BackgroundSgr(attr), out);
  }
  out->push_back('m');
  attr_ = attr;
}

void AnsiEncoder::PutGlyph(uint8_t ch, CodePage page, std::string* out) {
  if (charset_ == OutputCharset::kUtf8) {
    AppendUtf8(page, ch, out);
    return;
  }
  char plain = 0;
  const char32_t cp = ToUnicode(page, ch);
  if (cp >= 0x20 && cp <= 0x7E) {
    plain = static_cast<char>(cp);
  } else if (charset_ == OutputCharset::kLatin1 && cp >= 0xA0 && cp <= 0xFF) {
    plain = static_cast<char>(cp);
  }
  bool line_drawing = false;
  if (plain == 0) {
    const GlyphFallback f = AsciiFallback(page, ch);
    plain = f.ch;
    line_drawing = f.line_drawing;
  }
  if (line_drawing && !line_drawing_) {
    out->append("\x1b(0");  // G0 = DEC special graphics
    line_drawing_ = true;
  } else if (!line_drawing && line_drawing_ &&
             (DiffersInLineDrawing(plain) || static_cast<unsigned char>(plain) >= 0x80)) {
    out->append("\x1b(B");  // G0 = ASCII
    line_drawing_ = false;
  }
  out->push_back(plain);
}

void AnsiEncoder::SendCell(const CellGrid& grid, int row, int col, std::string* out) {
  const Cell& cell = grid.at(row, col);
  SetAttr(cell.attr, out);
  PutGlyph(cell.ch, cell.page, out);
  shown_.at(row, col) = cell;
  known_[Index(row, col)] = 1;
  if (col == cols_ - 1 || col == visible_cols_ - 1) {
    // After the last column the terminal waits to wrap; where its cursor
    // stands then differs between terminals, so the next cell moves there.
    term_row_ = term_col_ = -1;
  } else {
    ++term_col_;
  }
}

void AnsiEncoder::Update(const CellGrid& grid, const Rect& changed, const CursorState& cursor,
                         std::string* out) {
  const Rect clipped = ClipRect(changed, visible_rows_, visible_cols_);
  const int top = clipped.top, left = clipped.left, bottom = clipped.bottom, right = clipped.right;
  for (int r = top; r <= bottom; ++r) {
    int c = left;
    while (c <= right) {
      if (Unchanged(grid, r, c)) {
        ++c;
        continue;
      }
      int end = c;
      for (int j = c + 1; j <= right && j - end - 1 <= kMaxGap; ++j) {
        if (!Unchanged(grid, r, j)) end = j;
      }
      MoveTo(r, c, out);
      for (int k = c; k <= end; ++k) SendCell(grid, r, k, out);
      c = end + 1;
    }
  }
  PlaceCursor(cursor, out);
}

void AnsiEncoder::PlaceCursor(const CursorState& cursor, std::string* out) {
  const bool on = cursor.visible && cursor.shape != 0 && cursor.row >= 0 &&
                  cursor.row < visible_rows_ && cursor.col >= 0 && cursor.col < visible_cols_;
  if (!on) {
    if (cursor_visible_ != 0) out->append("\x1b[?25l");
    cursor_visible_ = 0;
    if (cursor.row >= 0 && cursor.row < visible_rows_ && cursor.col >= 0 &&
        cursor.col < visible_cols_) {
      shown_row_ = cursor.row;  // where Reset() shows it again
      shown_col_ = cursor.col;
    }
    return;
  }
  MoveTo(cursor.row, cursor.col, out);
  const int code = ShapeCode(cursor.shape);
  if (shape_code_ != code) {
    out->append("\x1b[");
    AppendNumber(code, out);
    out->append(" q");
    shape_code_ = code;
  }
  if (cursor_visible_ != 1) out->append("\x1b[?25h");
  cursor_visible_ = 1;
  shown_row_ = cursor.row;
  shown_col_ = cursor.col;
}

void AnsiEncoder::Repaint(const CellGrid& grid, const CursorState& cursor, std::string* out) {
  Invalidate();
  out->append("\x1b[0m\x1b[2J");
  if (charset_ != OutputCharset::kUtf8) out->append("\x1b(B");
  line_drawing_ = false;
  Update(grid, Rect{0, 0, rows_ - 1, cols_ - 1}, cursor, out);
}

void AnsiEncoder::Reset(std::string* out) {
  out->append("\x1b[0m");
  attr_ = -1;
  if (line_drawing_) out->append("\x1b(B");
  line_drawing_ = false;
  if (cursor_visible_ != 1 && shown_row_ >= 0 && shown_row_ < visible_rows_ &&
      shown_col_ < visible_cols_) {
    MoveTo(shown_row_, shown_col_, out);
  }
  if (shape_code_ >= 0) out->append("\x1b[0 q");  // the terminal's own shape
  shape_code_ = -1;
  out->append("\x1b[?25h");
  cursor_visible_ = 1;
}

}  // namespace tabrin::screen
