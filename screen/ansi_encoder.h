// AnsiEncoder: the bytes that bring an ECMA-48 terminal from what it shows
// to what a cell grid holds. Pure: it appends to a string and keeps, as its
// state, what the terminal was last sent; the caller does the writing.
//
// Output uses only: CUP (ESC [ r ; c H) to place the cursor, SGR with the 16
// colours of the attribute byte (30-37 / 90-97 foreground, 40-47 / 100-107
// background, bit 3 and bit 7 choosing the bright half; never bold or
// blink), ED 2 (ESC [ 2 J) for a full repaint, DECTCEM (ESC [ ? 25 h/l) to
// show and hide the cursor, DECSCUSR (ESC [ n SP q) for its shape, and in
// the ASCII charset the switch to and from DEC special graphics
// (ESC ( 0 / ESC ( B). Every cell byte goes out as a printable glyph: no
// byte of a cell ever reaches the terminal as a control character.
//
// Cursor shapes (the terminal has no cursor of 12, 50 or 66 % height):
//   1 normal line    -> steady underline (ESC [ 4 SP q)
//   2 half block     -> steady block     (ESC [ 2 SP q)
//   3 full block     -> steady block
//   4 two-thirds     -> steady block
#ifndef TABRIN_SCREEN_ANSI_ENCODER_H_
#define TABRIN_SCREEN_ANSI_ENCODER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "screen/terminal.h"

namespace tabrin::screen {

// How glyphs are written.
enum class OutputCharset {
  kUtf8,    // every glyph as UTF-8
  kLatin1,  // glyphs of ISO 8859-1 as their byte, the rest as kAscii does
  kAscii,   // ASCII, DEC line drawing for boxes, stand-ins for the rest
};

class AnsiEncoder {
 public:
  // For a grid of rows x cols. At first nothing is known of what the
  // terminal shows: every cell of the first Update is sent, and the colours,
  // cursor visibility and shape are set explicitly the first time.
  AnsiEncoder(int rows, int cols, OutputCharset charset);

  // The terminal shows only its top-left `rows` x `cols` (it was made
  // smaller than the grid); cells beyond are neither sent nor counted as
  // shown. Values above the grid's size mean the whole grid.
  void SetVisibleSize(int rows, int cols);

  // Appends to `out` the bytes that make the terminal show `grid` inside
  // `changed` (clipped to the grid and the visible size) and then place the
  // cursor as `cursor` says: moved there, shaped and shown while `visible`
  // and on the visible screen, otherwise hidden and left where it was.
  // Cells the terminal already shows are not sent again.
  // REQUIRES: grid.rows() and grid.cols() are those of the constructor.
  void Update(const CellGrid& grid, const Rect& changed, const CursorState& cursor,
              std::string* out);

  // Appends a full repaint: resets colours, clears the terminal, sends every
  // visible cell of `grid` and places the cursor. Used after the terminal
  // changed size or came back from a stop, when what it shows is unknown.
  void Repaint(const CellGrid& grid, const CursorState& cursor, std::string* out);

  // Appends the bytes that put the display modes back for whatever runs
  // after the program: default colours, the ASCII set, the terminal's own
  // cursor shape, the cursor visible at the last place where it was shown or,
  // while hidden, was given (so that text written next appears where the
  // console's cursor stood).
  // The cells stay as they are.
  void Reset(std::string* out);

  // Forgets what the terminal shows (everything is sent again next time).
  void Invalidate();

  // What the terminal was last sent for (row, col), if anything.
  // REQUIRES: the cell lies on the grid.
  bool known(int row, int col) const { return known_[Index(row, col)] != 0; }
  const Cell& shown(int row, int col) const { return shown_.at(row, col); }

 private:
  size_t Index(int row, int col) const { return static_cast<size_t>(row) * cols_ + col; }
  bool Unchanged(const CellGrid& grid, int row, int col) const;
  void MoveTo(int row, int col, std::string* out);
  void SetAttr(uint8_t attr, std::string* out);
  void PutGlyph(uint8_t ch, CodePage page, std::string* out);
  void SendCell(const CellGrid& grid, int row, int col, std::string* out);
  void PlaceCursor(const CursorState& cursor, std::string* out);

  int rows_;
  int cols_;
  int visible_rows_;
  int visible_cols_;
  OutputCharset charset_;
  CellGrid shown_;
  std::vector<uint8_t> known_;
  // The terminal's state as far as it is known; -1 is unknown.
  int term_row_ = -1;
  int term_col_ = -1;
  int attr_ = -1;
  int cursor_visible_ = -1;
  int shape_code_ = -1;
  bool line_drawing_ = false;
  // Where the terminal's cursor is to be shown again: where it was last
  // shown, or the place a hidden cursor was last given; -1 before that.
  int shown_row_ = -1;
  int shown_col_ = -1;
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_ANSI_ENCODER_H_
