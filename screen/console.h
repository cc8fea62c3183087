// The console layer: the program's only way to the screen and the keyboard.
//
// Console keeps a copy of the screen's cells, a colour table filled from
// colour strings, a logical cursor (position and shape), display groups, a
// ring of waiting keys, the last key, key actions and the insert mode of
// entry fields. Every drawing operation changes the screen copy first; when
// no display group is open, the rectangle changed by the operation reaches
// the terminal at the end of the operation, in one piece.
//
// Coordinates outside the screen are never an error: cells that fall outside
// are left out, and a cursor off the screen is simply hidden.
//
// Texts are bytes and are written unchanged. Those of Write and WriteAt are
// the program's own, shown with the glyphs of code page 437; those of
// WriteData and WriteDataAt are data (text from the data file, text typed
// into an entry field), shown with the glyphs of the data code page, which
// is also the code page typed characters arrive in.
#ifndef TABRIN_SCREEN_CONSOLE_H_
#define TABRIN_SCREEN_CONSOLE_H_

#include <climits>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/call_chain.h"
#include "screen/terminal.h"

namespace tabrin::screen {

// How long ReadKey may wait.
struct Wait {
  static Wait None() { return Wait{0}; }
  static Wait Forever() { return Wait{-1}; }
  // Below 0 (or not a number) is no wait; very long waits are held at the
  // largest count of milliseconds an int holds.
  static Wait Seconds(double s) {
    if (!(s > 0)) return Wait{0};
    if (s >= INT_MAX / 1000.0) return Wait{INT_MAX};
    return Wait{static_cast<int>(s * 1000)};
  }
  int ms;  // negative: without limit
};

class Console {
 public:
  // Starts the layer on `terminal`: the screen copy holds what the terminal
  // reads back (Terminal::ReadBack), or else blanks (white on black), the
  // cursor shape is 1 where the terminal's cursor stood (or at (0, 0)), the
  // colour table is
  // "W/N,N/W,N/N,N/N,N/W" and F1 is bound to the help action, which does
  // nothing. Nothing is sent to the terminal yet; the first transfer is the
  // first operation that changes a cell or the cursor.
  // REQUIRES: `terminal` outlives the Console.
  explicit Console(Terminal& terminal);
  // Stops the layer (see Stop()).
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  int rows() const;
  int cols() const;
  int last_row() const { return rows() - 1; }
  int last_col() const { return cols() - 1; }

  // ---- Colours -------------------------------------------------------------
  // Applies `colors` to the colour table by the grammar of colour strings and
  // returns the previous table in canonical form. Setting a string returned
  // here restores every slot.
  std::string SetColor(std::string_view colors);
  // The table in canonical form, e.g. "BG/B,N/W,N/N,N/N,N/W".
  std::string CurrentColor() const;
  // The n-th (from 0) comma-separated pair of `colors`, trimmed; "" when
  // there are fewer pairs.
  static std::string ColorPair(std::string_view colors, int n);
  // The attribute byte of slot `slot` (1 = standard ... 5 = unselected).
  uint8_t SlotAttr(int slot) const;
  uint8_t standard_attr() const { return SlotAttr(1); }

  // ---- Drawing ---------------------------------------------------------------
  // Fills the rectangle (held within the screen; a missing top/left is 0, a
  // missing bottom/right the last row/column) with blanks in the standard
  // colour. A row count n > 0 moves the contents up by n rows (n < 0 down), a
  // column count left (> 0) or right (< 0); uncovered cells become blank. The
  // cursor does not move.
  void Clear(std::optional<int> top = {}, std::optional<int> left = {},
             std::optional<int> bottom = {}, std::optional<int> right = {}, int row_count = 0,
             int col_count = 0);

  // Writes `text` from the cursor in the standard colour, clipped at the
  // last column and shown only when the cursor row and column are on the
  // screen. Afterwards the cursor stands on the same row, at its old column
  // plus the full length of `text`.
  void Write(std::string_view text);
  // Moves the cursor to (row, col) first; with `colors`, sets that colour
  // string for this write only.
  void WriteAt(int row, int col, std::string_view text,
               std::optional<std::string_view> colors = {});

  // Write and WriteAt for data text: the cells show the glyphs of the data
  // code page.
  void WriteData(std::string_view text);
  void WriteDataAt(int row, int col, std::string_view text,
                   std::optional<std::string_view> colors = {});

  // The code page of data text: the glyphs WriteData shows, and the code
  // page typed characters become key codes of from now on (the terminal is
  // told). Code page 437 at start. Cells written before keep their glyphs.
  void set_data_code_page(CodePage page);
  CodePage data_code_page() const { return data_code_page_; }

  // Style 2: double frame; any other style: single frame.
  void DrawBox(int top, int left, int bottom, int right, int style,
               std::optional<std::string_view> colors = {});
  // A frame text: its first eight characters are the frame (top left, top,
  // top right, right, bottom right, bottom, bottom left, left), a ninth the
  // fill; shorter texts are filled up with their last character.
  void DrawBoxFrame(int top, int left, int bottom, int right, std::string_view frame,
                    std::optional<std::string_view> colors = {});

  // ---- Cursor ----------------------------------------------------------------
  void MoveCursor(int row, int col);
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  int cursor_shape() const { return cursor_shape_; }
  // Sets a new shape 0-4 (other values are ignored) and returns the shape
  // that was in force before the call.
  int SetCursorShape(int shape);

  // ---- Rectangles ------------------------------------------------------------
  // Two bytes per cell, row by row from the top left: character, attribute.
  // Cells off the screen are left out.
  std::string SaveRect(int top, int left, int bottom, int right) const;
  // RestoreRect puts the bytes back as the program's own text (code page
  // 437 glyphs).
  void RestoreRect(int top, int left, int bottom, int right, std::string_view saved);
  // The same for putting back what a box drew over: the cells with
  // everything they show, their code pages included.
  struct SavedCells {
    int top = 0;
    int left = 0;
    CellGrid cells;
  };
  SavedCells SaveCells(int top, int left, int bottom, int right) const;
  void RestoreCells(const SavedCells& saved);
  // The screen copy as it stands.
  const CellGrid& cells() const { return grid_; }

  // ---- Display groups --------------------------------------------------------
  void BeginGroup();
  void EndGroup();
  int open_groups() const { return groups_; }
  // Ends every open group (the changes reach the terminal) and returns how
  // many were open; ReopenGroups(n) opens n again.
  int EndAllGroups();
  void ReopenGroups(int n);

  // ---- Keys ------------------------------------------------------------------
  // Returns the code of the next key, waiting as `wait` says; 0 when none
  // came in time. A key taken becomes the last key. With `mouse`, mouse
  // events are delivered too (the mouse codes of key_codes.h; for each,
  // mouse_row()/mouse_col() give its cell); mouse reporting is on only for
  // the time of the call. Every poll of the keyboard that finds the break
  // flag, Alt+C or a keyboard that is gone cancels the program (see
  // SetCancelHandler); such a call does not return.
  int ReadKey(Wait wait, bool mouse = false);
  // The code ReadKey would return next, without taking it; 0 when none waits.
  int NextKey();
  int LastKey();
  int mouse_row() const { return mouse_row_; }
  int mouse_col() const { return mouse_col_; }

  // Key actions: F1 is bound to the help action at start-up; nothing else.
  void SetKeyAction(int code, std::function<void()> action);
  // The action bound to `code`, or nullptr.
  const std::function<void()>* KeyAction(int code) const;

  // The routine that ends the program on a cancellation. It is called with
  // the chain as it stands; it must not return (if it does, the layer stops
  // and the process exits with status 0). Without a handler the layer writes
  // CancelLines() to the standard error stream, stops and exits with 0.
  // Unit tests install a handler that throws, to unwind out of the code
  // under test (testsupport/unit_console_fixture.h).
  void SetCancelHandler(std::function<void()> handler);
  // The cancellation lines for the chain as it stands (CancelledAtLines in
  // call_chain_lines.h).
  std::string CancelLines() const;

  // ---- Console-wide state ----------------------------------------------------
  // Insert mode of entry fields: off at start, kept for the whole run.
  bool insert_mode() const { return insert_mode_; }
  void set_insert_mode(bool on) { insert_mode_ = on; }
  // The settings entry fields honour, set by the program from its own
  // settings: whether Esc ends a read (on at start; off, Esc is ignored),
  // and whether a field that typing fills waits for an ending key (off at
  // start: the read ends by itself).
  bool entry_escape() const { return entry_escape_; }
  void set_entry_escape(bool on) { entry_escape_ = on; }
  bool entry_confirm() const { return entry_confirm_; }
  void set_entry_confirm(bool on) { entry_confirm_ = on; }
  CallChain& chain() { return chain_; }
  const CallChain& chain() const { return chain_; }

  // Sends the whole screen copy and the cursor to the terminal now.
  void Repaint();
  // Closes every open display group so that the last changes reach the
  // terminal, and restores the terminal's modes; a hidden cursor is first
  // placed (still hidden) at its logical position when that lies on the
  // screen, where the terminal shows it again. Safe to call twice.
  void Stop();

 private:
  // Operation scope: the changes made inside it reach the terminal when the
  // outermost scope ends, unless a display group is open.
  class Op;
  // Turns mouse events on for one ReadKey.
  class MouseScope;

  static constexpr int kRingPlaces = 50;  // at most kRingPlaces - 1 wait

  void Touch(int row, int col);
  void PutCell(int row, int col, uint8_t ch, uint8_t attr, CodePage page = CodePage::k437);
  void WriteText(std::string_view text, CodePage page);
  void HorizontalRun(int row, int from, int to, uint8_t ch, uint8_t attr);
  void VerticalRun(int col, int from, int to, uint8_t ch, uint8_t attr);
  void DrawFrame(int top, int left, int bottom, int right, const uint8_t frame[8],
                 uint8_t horizontal_line, uint8_t vertical_line, std::optional<uint8_t> fill,
                 std::optional<std::string_view> colors);
  CursorState WantedCursor() const;
  void Flush();
  void Present(const Rect& changed);
  // Takes every event the terminal has ready into the ring.
  void Drain();
  // Polls until the ring holds something or `timeout_ms` has passed
  // (negative: without limit).
  void WaitForInput(int timeout_ms);
  void Accept(const InputEvent& event);
  [[noreturn]] void Cancel();

  Terminal& terminal_;
  CellGrid grid_;
  Rect changed_;
  int op_depth_ = 0;
  int groups_ = 0;
  std::vector<uint8_t> colors_;
  int cursor_row_ = 0;
  int cursor_col_ = 0;
  int cursor_shape_ = 1;
  CodePage data_code_page_ = CodePage::k437;
  // What the terminal last received of the cursor. Before the first transfer
  // it is taken to be the start state, so that a Console that draws nothing
  // sends nothing.
  CursorState sent_cursor_;
  std::deque<InputEvent> ring_;
  bool mouse_wanted_ = false;
  int last_key_ = 0;
  int mouse_row_ = 0;
  int mouse_col_ = 0;
  std::map<int, std::function<void()>> actions_;
  std::function<void()> cancel_handler_;
  bool cancelling_ = false;
  bool insert_mode_ = false;
  bool entry_escape_ = true;
  bool entry_confirm_ = false;
  bool stopped_ = false;
  CallChain chain_;
};

// Applies colour string `colors` to `table` (at least 5 slots) by the
// grammar of colour strings. Exposed for tests and fuzzing.
void ApplyColorString(std::vector<uint8_t>& table, std::string_view colors);
// The canonical colour string of `table`.
std::string CanonicalColorString(const std::vector<uint8_t>& table);

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_CONSOLE_H_
