// The terminal underneath the console layer.
//
// A Terminal shows a grid of cells (one code-page byte and one attribute byte
// each) and delivers input events. It knows nothing of colour strings, boxes
// or key rings: those belong to Console. Three implementations exist:
// PosixTerminal (a Unix tty; with its AnsiEncoder and KeyDecoder the only
// code that writes or parses escape sequences), WinConsoleTerminal (the
// Windows console, through the console functions) and MemoryTerminal (cells
// in memory and a scripted input queue, for tests). system_terminal.h picks
// the platform's own. The interface holds no POSIX or Win32 types.
#ifndef TABRIN_SCREEN_TERMINAL_H_
#define TABRIN_SCREEN_TERMINAL_H_

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "screen/code_page.h"

namespace tabrin::screen {

// One screen cell: a character byte, an attribute byte (bits 0-2
// foreground, 3 bright foreground, 4-6 background, 7 bright background) and
// the code page whose glyph the byte shows (code_page.h): 437 for the
// program's own texts and lines, the data's code page for text from the
// data file and typed text.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  CodePage page = CodePage::k437;
  bool operator==(const Cell&) const = default;
};

// An inclusive rectangle of cells. Empty when bottom < top or right < left.
struct Rect {
  int top = 0;
  int left = 0;
  int bottom = -1;
  int right = -1;
  bool empty() const { return bottom < top || right < left; }
  bool operator==(const Rect&) const = default;
};

// `r` cut to the cells of a rows x cols screen.
inline Rect ClipRect(const Rect& r, int rows, int cols) {
  return Rect{std::max(r.top, 0), std::max(r.left, 0), std::min(r.bottom, rows - 1),
              std::min(r.right, cols - 1)};
}

// A rows x cols grid of cells, row by row from the top left.
class CellGrid {
 public:
  CellGrid() = default;
  CellGrid(int rows, int cols, Cell fill = Cell{})
      : rows_(rows), cols_(cols), cells_(static_cast<size_t>(rows) * cols, fill) {}

  int rows() const { return rows_; }
  int cols() const { return cols_; }
  // REQUIRES: 0 <= row < rows(), 0 <= col < cols().
  Cell& at(int row, int col) { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  const Cell& at(int row, int col) const { return cells_[static_cast<size_t>(row) * cols_ + col]; }
  bool contains(int row, int col) const {
    return row >= 0 && row < rows_ && col >= 0 && col < cols_;
  }
  // Takes the cells of `r` from `from`. REQUIRES: `r` lies inside both grids.
  void CopyRect(const CellGrid& from, const Rect& r) {
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int col = r.left; col <= r.right; ++col) at(row, col) = from.at(row, col);
    }
  }

 private:
  int rows_ = 0;
  int cols_ = 0;
  std::vector<Cell> cells_;
};

// What the terminal's own cursor should do after a transfer.
struct CursorState {
  int row = 0;
  int col = 0;
  // Shape 0-4 as the console layer defines it (0 hidden, 1 normal line,
  // 2 half block, 3 full block, 4 two-thirds block).
  int shape = 1;
  // False while the logical position lies off the screen or the shape is 0:
  // the terminal hides its cursor and leaves it where it was. Row and column
  // then say where the cursor is to appear should the terminal show it
  // again (Restore shows it there).
  bool visible = true;
};

// One input event, already decoded into the console layer's key codes.
struct InputEvent {
  enum class Kind {
    kKey,     // a key press; `code` is its key code
    kMouse,   // a mouse event (only while mouse reporting is on); `code`
              // is a mouse code of key_codes.h (kMouseFirst-kMouseLast)
    kCancel,  // Alt+C or the break key: the program is to be cancelled
    kHangup,  // the keyboard is gone (end of input, EIO, hang-up): treated
              // as a cancellation
  };
  Kind kind = Kind::kKey;
  int code = 0;
  int row = 0;  // mouse events: the cell under the pointer
  int col = 0;
};

class Terminal {
 public:
  virtual ~Terminal() = default;

  // The screen size at start-up; the console layer never changes it.
  virtual int rows() const = 0;
  virtual int cols() const = 0;

  // Makes the terminal show `grid` inside `changed` (cells outside it are
  // unchanged since the last call) and places its cursor as `cursor` says.
  // The whole change reaches the terminal in one piece.
  // REQUIRES: grid.rows() == rows() and grid.cols() == cols().
  virtual void Present(const CellGrid& grid, const Rect& changed, const CursorState& cursor) = 0;

  // Waits up to `timeout_ms` milliseconds (negative: without limit, 0: not at
  // all) for the next input event. Blocks in the operating system while it
  // waits; never spins. Returns nothing when the time ran out.
  virtual std::optional<InputEvent> Poll(int timeout_ms) = 0;

  // Mouse events are delivered only while this is on. Off at start.
  virtual void SetMouseReporting(bool on) = 0;

  // What the terminal showed when the program took it, where the terminal
  // can read its cells back (the Windows console): fills `grid` (of rows()
  // by cols() cells; cells it cannot read stay as they are) and `cursor`
  // (the position of its cursor) and returns true. A terminal that cannot
  // (a Unix tty) returns false, and the console layer starts blank with its
  // cursor at (0, 0).
  virtual bool ReadBack(CellGrid* /*grid*/, CursorState* /*cursor*/) { return false; }

  // Typed characters become key codes of `page` from now on: the byte of
  // the character in that code page, nothing when it has none. Code page
  // 437 at start. A terminal whose keys arrive as bytes of a code page
  // already may ignore it.
  virtual void SetInputCodePage(CodePage page) { (void)page; }

  // Puts the terminal's modes back as they were before the program started
  // (input modes, mouse reporting, cursor visible); the cells stay as the
  // program left them. Safe to call more than once.
  virtual void Restore() = 0;
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_TERMINAL_H_
