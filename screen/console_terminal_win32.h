// WinConsoleTerminal: the Terminal on the Windows text console, through the
// console functions only (no escape sequences).
//
// Open() takes the console on standard input and output and starts as the
// console layer's start-up says: it records the screen-buffer information,
// scrolls the window to the top left corner of the buffer (the buffer's
// size is never changed), reads the visible cells back for the screen copy
// (ReadBack), sets the input mode so that keys arrive one by one, unechoed,
// with Ctrl+C as an ordinary key and window-size changes reported, and
// installs the control handler of console_ctrl_win32.h.
//
// The screen is the buffer's size, but no larger than the window: a buffer
// taller than its window (the scroll-back of today's consoles, thousands of
// rows) would put the failure alert, which is centred on the screen, where
// nobody sees it.
//
// Output: each Present() is one WriteConsoleOutputW of the changed
// rectangle, with the glyph of each cell's byte in the cell's code page
// (437 or 850, code_page.h) as its Unicode character, so the console shows
// the same glyphs whatever its own code page. Cursor shapes become cursor
// sizes: 1 is 12 % of the cell, 2 50 %, 3 99 %, 4 66 %; shape 0 and a
// position off the screen hide the cursor, which is not moved while hidden:
// the place it is given then is where Restore() shows it again.
//
// Input: Poll() waits in WaitForMultipleObjects on the input handle and the
// control handler's event; key events go through winkey::Translate, mouse
// events (reported only while mouse reporting is on: the console's mouse
// input is switched on for that time only, with quick-edit off) through
// winkey::TranslateMouse. Typed characters become bytes of the input code
// page (SetInputCodePage; 437 at start). Ctrl+Break and Alt+C give kCancel;
// closing the
// window, log-off and shut-down give kHangup (a cancellation).
//
// A change of the buffer's size repaints the whole screen copy, clipped to
// what the buffer now holds: a buffer made smaller and back again shows
// everything once more.
//
// Restore() puts back the input mode of start-up, removes the control
// handler and shows the cursor (a hidden one at the place it was last
// given); the cells stay as painted.
//
// <windows.h> stays in the .cc: its handles are held here as void*, its
// DWORDs as uint32_t, so that what includes this header gets none of its
// macros.
#ifndef TABRIN_SCREEN_CONSOLE_TERMINAL_WIN32_H_
#define TABRIN_SCREEN_CONSOLE_TERMINAL_WIN32_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "screen/terminal.h"

namespace tabrin::screen {

class WinConsoleTerminal final : public Terminal {
 public:
  static constexpr int kMinRows = 25;
  static constexpr int kMinCols = 80;

  // Takes the console on standard input and output. On failure returns
  // nullptr and sets `*error` to one line that says what is needed: both
  // must be a console of at least kMinRows rows by kMinCols columns.
  static std::unique_ptr<WinConsoleTerminal> Open(std::string* error);

  ~WinConsoleTerminal() override;
  WinConsoleTerminal(const WinConsoleTerminal&) = delete;
  WinConsoleTerminal& operator=(const WinConsoleTerminal&) = delete;

  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void Present(const CellGrid& grid, const Rect& changed, const CursorState& cursor) override;
  std::optional<InputEvent> Poll(int timeout_ms) override;
  void SetMouseReporting(bool on) override;
  void Restore() override;
  // Cells whose character code page 437 lacks are read back in 850 when it
  // has the character, as blanks otherwise.
  bool ReadBack(CellGrid* grid, CursorState* cursor) override;
  void SetInputCodePage(CodePage page) override { input_page_ = page; }

  // The console cursor size (percent of the cell) for a shape 1-4.
  static uint32_t CursorSize(int shape);

 private:
  // The cells of a WriteConsoleOutputW (CHAR_INFO), kept from one
  // Present() to the next.
  struct OutputCells;

  WinConsoleTerminal(void* in, void* out, uint32_t saved_mode, int rows, int cols);
  bool Start(std::string* error);
  void Write(const Rect& area);
  void PlaceCursor(const CursorState& cursor);
  // Reads the events waiting in the console's input buffer into events_.
  void ReadInput();
  void Resized();
  uint32_t InputMode() const;

  void* in_;              // HANDLE of the console's input
  void* out_;             // HANDLE of its screen buffer
  void* wake_ = nullptr;  // HANDLE of the event the control handler sets
  uint32_t saved_mode_;
  uint32_t saved_cursor_size_ = 0;  // 0: unknown
  int rows_;
  int cols_;
  // How much of the screen the buffer holds now (less after it shrank).
  int visible_rows_;
  int visible_cols_;
  CellGrid screen_;
  CursorState cursor_;
  bool cursor_sent_ = false;
  bool presented_ = false;
  bool mouse_ = false;
  uint32_t mouse_buttons_ = 0;
  bool closing_ = false;
  unsigned pending_ctrl_ = 0;  // control events taken but not yet acted on
  bool restored_ = false;
  CodePage input_page_ = CodePage::k437;
  std::deque<InputEvent> events_;
  std::unique_ptr<OutputCells> out_cells_;
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_CONSOLE_TERMINAL_WIN32_H_
