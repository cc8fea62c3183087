/*
 * Runs a character screen and its keyboard on the Windows console. Open checks the standard
 * handles and the window size, then Start changes the modes and installs the control handler;
 * Restore undoes that once, from the destructor or at process exit. Output goes from the caller's
 * grid into screen_, a copy that Write turns into console cells, so a resize can repaint without
 * the caller. Input goes the other way: Poll waits on the input handle and the wake event,
 * ReadInput translates records into the events_ queue, and control events arrive as bits taken
 * from signals.
 */
#include "screen/console_terminal_win32.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "screen/code_page.h"
#include "screen/console_ctrl_win32.h"
#include "screen/key_rules.h"
#include "screen/win_key_event.h"

namespace tabrin::screen {
namespace {

// The one open console, for the exit-time restore.
WinConsoleTerminal* g_open = nullptr;

// std::exit does not destroy automatic objects, so a cancellation that ends the process there may
// never reach the terminal's destructor. This routine puts the modes back in that case; after an
// earlier Restore g_open is null and nothing happens.
void RestoreAtExit() {
  if (g_open != nullptr) g_open->Restore();
}

// The system's text ends in a full stop and a line break, which are cut so that it can close a
// sentence: "Access is denied.\r\n" becomes "Access is denied". When FormatMessageA finds no text
// it returns 0, and the result is the number, such as "error 5".
std::string SystemMessage(DWORD code) {
  char text[256] = {0};
  const DWORD n =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                     MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
    s.pop_back();
  return s.empty() ? "error " + std::to_string(code) : s;
}

// Rounds up, so 0.4 ms left gives a wait of 1 ms rather than a string of zero waits up to the
// deadline. A time already past gives 0, never a negative number, which as a DWORD would be a huge
// wait.
int MsUntil(std::chrono::steady_clock::time_point t) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<long long>(0, left.count()));
}

}  // namespace

// Defined here because CHAR_INFO needs windows.h. The vector lives as long as the terminal, so
// Write reuses its memory from one call to the next.
struct WinConsoleTerminal::OutputCells {
  std::vector<CHAR_INFO> cells;
};

// The result is the percentage of the character cell that the cursor fills. Windows accepts only 1
// to 100, so shape 0 also gets a valid size here; hiding it is left to PlaceCursor.
uint32_t WinConsoleTerminal::CursorSize(int shape) {
  switch (shape) {
    case 2:
      return 50;
    case 3:
      return 99;
    case 4:
      return 66;
    default:
      return 12;
  }
}

// The checks come before anything is changed, so a refusal leaves the console as it was. `error`
// may be null.
std::unique_ptr<WinConsoleTerminal> WinConsoleTerminal::Open(std::string* error) {
  auto fail = [&](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return nullptr;
  };
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  // GetConsoleMode fails on a file or a pipe, so it also serves as the test for a real console.
  // The mode it reads is the one Restore sets again.
  if (in == nullptr || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode)) {
    return fail("tabrin needs a console: standard input is not a console");
  }
  CONSOLE_SCREEN_BUFFER_INFO info{};
  DWORD out_mode = 0;
  if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleMode(out, &out_mode) ||
      !GetConsoleScreenBufferInfo(out, &info)) {
    return fail("tabrin needs a console: standard output is not a console");
  }
  const int window_rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  const int window_cols = info.srWindow.Right - info.srWindow.Left + 1;
  // The buffer is often far taller than the window: with 300 buffer rows and a window of 30, the
  // screen has 30 rows.
  const int rows = std::min<int>(info.dwSize.Y, window_rows);
  const int cols = std::min<int>(info.dwSize.X, window_cols);
  if (rows < kMinRows || cols < kMinCols) {
    return fail("tabrin needs a console of at least 25 rows by 80 columns; this one has " +
                std::to_string(rows) + " rows by " + std::to_string(cols) + " columns");
  }
  // g_open and the control handler's state belong to the whole process, so two open terminals
  // would overwrite each other's.
  if (g_open != nullptr) return fail("tabrin has the console open already");
  std::unique_ptr<WinConsoleTerminal> t(new WinConsoleTerminal(in, out, mode, rows, cols));
  if (!t->Start(error)) return nullptr;
  return t;
}

WinConsoleTerminal::WinConsoleTerminal(void* in, void* out, uint32_t saved_mode, int rows, int cols)
    : in_(in),
      out_(out),
      saved_mode_(saved_mode),
      rows_(rows),
      cols_(cols),
      visible_rows_(rows),
      visible_cols_(cols),
      screen_(rows, cols),
      out_cells_(std::make_unique<OutputCells>()) {}

// ENABLE_WINDOW_INPUT brings the buffer size records that ReadInput looks for.
// ENABLE_EXTENDED_FLAGS makes the quick edit bit count, so leaving that bit out really turns quick
// edit off.
uint32_t WinConsoleTerminal::InputMode() const {
  // No processed input (Ctrl+C is a key), no line input, no echo. Quick
  // edit stays as the user had it, except while mouse events are wanted:
  // it would take the clicks for itself.
  DWORD mode = ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (mouse_) {
    mode |= ENABLE_MOUSE_INPUT;
  } else {
    mode |= saved_mode_ & (ENABLE_QUICK_EDIT_MODE | ENABLE_INSERT_MODE);
  }
  return mode;
}

bool WinConsoleTerminal::Start(std::string* error) {
  // Manual reset: once set, the event stays set until Poll resets it, so a control event that
  // comes while nobody waits still ends the next wait.
  wake_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (wake_ == nullptr) {
    if (error != nullptr) *error = "tabrin cannot make an event: " + SystemMessage(GetLastError());
    // Nothing has been changed yet, so the destructor's Restore must do nothing.
    restored_ = true;
    return false;
  }
  // The window to the top left corner of the buffer, at its own size.
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(out_, &info);
  // One less than the number of rows, since SMALL_RECT bounds are inclusive: a window of 30 rows
  // gives 29, and the rectangle 0 to 29.
  const SHORT window_rows = info.srWindow.Bottom - info.srWindow.Top;
  const SHORT window_cols = info.srWindow.Right - info.srWindow.Left;
  SMALL_RECT window{0, 0, window_cols, window_rows};
  SetConsoleWindowInfo(out_, TRUE, &window);
  CONSOLE_CURSOR_INFO saved_cursor{};
  GetConsoleCursorInfo(out_, &saved_cursor);
  saved_cursor_size_ = saved_cursor.dwSize;
  // Buffer coordinates, which moving the window does not alter. ReadBack reports this position as
  // the starting cursor.
  cursor_.row = info.dwCursorPosition.Y;
  cursor_.col = info.dwCursorPosition.X;
  if (!SetConsoleMode(in_, InputMode())) {
    if (error != nullptr) {
      *error = "tabrin cannot set the console's input mode: " + SystemMessage(GetLastError());
    }
    // Clearing wake_ after closing it keeps the destructor from closing the handle a second time.
    CloseHandle(wake_);
    wake_ = nullptr;
    restored_ = true;
    return false;
  }
  signals::Setup setup;
  setup.wake_event = wake_;
  signals::Install(setup);
  g_open = this;
  // Registered once per process, however often a terminal is opened; the routine looks up g_open
  // only when it runs.
  static bool at_exit_registered = false;
  if (!at_exit_registered) {
    std::atexit(&RestoreAtExit);
    at_exit_registered = true;
  }
  return true;
}

// Restore goes first because it removes the control handler, which signals wake_; only then may
// the handle be closed.
WinConsoleTerminal::~WinConsoleTerminal() {
  Restore();
  if (wake_ != nullptr) CloseHandle(wake_);
}

// Fills both the caller's grid and screen_, so that a later repaint also has the cells that were
// never drawn. `grid` must hold at least rows_ by cols_ cells. On false neither has been touched.
bool WinConsoleTerminal::ReadBack(CellGrid* grid, CursorState* cursor) {
  std::vector<CHAR_INFO> cells(static_cast<size_t>(rows_) * cols_);
  SMALL_RECT region{0, 0, static_cast<SHORT>(cols_ - 1), static_cast<SHORT>(rows_ - 1)};
  const COORD size{static_cast<SHORT>(cols_), static_cast<SHORT>(rows_)};
  if (!ReadConsoleOutputW(out_, cells.data(), size, COORD{0, 0}, &region)) return false;
  // The call cuts `region` down to what it really read, so the loops stop there and cells beyond
  // it keep their old contents.
  for (int r = 0; r <= region.Bottom && r < rows_; ++r) {
    for (int c = 0; c <= region.Right && c < cols_; ++c) {
      const CHAR_INFO& ci = cells[static_cast<size_t>(r) * cols_ + c];
      Cell cell;
      // Code page 437 is tried first, so a character found in both pages is stored as 437.
      int byte = FromUnicode(CodePage::k437, ci.Char.UnicodeChar);
      if (byte < 0) {
        byte = FromUnicode(CodePage::k850, ci.Char.UnicodeChar);
        if (byte >= 0) cell.page = CodePage::k850;
      }
      // A character neither code page has shows as the nearest the program
      // can say: a blank.
      cell.ch = byte < 0 ? ' ' : static_cast<uint8_t>(byte);
      // The low byte holds the two colours; the higher bits are flags that a Cell has no room for.
      cell.attr = static_cast<uint8_t>(ci.Attributes & 0xFF);
      grid->at(r, c) = cell;
      screen_.at(r, c) = cell;
    }
  }
  cursor->row = cursor_.row;
  cursor->col = cursor_.col;
  return true;
}

// Sends cells from screen_, held to the part of the buffer that still exists. Bounds are
// inclusive, so columns 0 to 79 make a width of 80, and an area wholly outside ends up with bottom
// < top or right < left.
void WinConsoleTerminal::Write(const Rect& area) {
  const int top = std::max(area.top, 0);
  const int left = std::max(area.left, 0);
  const int bottom = std::min(area.bottom, visible_rows_ - 1);
  const int right = std::min(area.right, visible_cols_ - 1);
  if (bottom < top || right < left) return;
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  std::vector<CHAR_INFO>& cells = out_cells_->cells;
  cells.resize(static_cast<size_t>(width) * height);
  for (int r = 0; r < height; ++r) {
    for (int c = 0; c < width; ++c) {
      const Cell& cell = screen_.at(top + r, left + c);
      CHAR_INFO& ci = cells[static_cast<size_t>(r) * width + c];
      ci.Char.UnicodeChar = static_cast<WCHAR>(ToUnicode(cell.page, cell.ch));
      ci.Attributes = cell.attr;
    }
  }
  SMALL_RECT region{static_cast<SHORT>(left), static_cast<SHORT>(top), static_cast<SHORT>(right),
                    static_cast<SHORT>(bottom)};
  WriteConsoleOutputW(out_, cells.data(),
                      COORD{static_cast<SHORT>(width), static_cast<SHORT>(height)}, COORD{0, 0},
                      &region);
}

void WinConsoleTerminal::PlaceCursor(const CursorState& cursor) {
  const bool visible = cursor.visible && cursor.shape != 0 && cursor.row < visible_rows_ &&
                       cursor.col < visible_cols_;
  CONSOLE_CURSOR_INFO info{};
  info.dwSize = CursorSize(cursor.shape);
  info.bVisible = visible ? TRUE : FALSE;
  // Hidden first, so that the cursor never shows at its old place.
  if (!visible) {
    // The position is not sent for a hidden cursor; Restore places it when the program lets go of
    // the console.
    SetConsoleCursorInfo(out_, &info);
    return;
  }
  SetConsoleCursorPosition(out_,
                           COORD{static_cast<SHORT>(cursor.col), static_cast<SHORT>(cursor.row)});
  SetConsoleCursorInfo(out_, &info);
}

void WinConsoleTerminal::Present(const CellGrid& grid, const Rect& changed,
                                 const CursorState& cursor) {
  if (restored_) return;
  const Rect clipped = ClipRect(changed, rows_, cols_);
  // The copy covers the full logical screen, even cells a shrunken buffer cannot show now, so that
  // Resized can bring them back.
  screen_.CopyRect(grid, clipped);
  presented_ = true;
  Write(clipped);
  // Start filled cursor_ with a position but sent nothing, so until cursor_sent_ is set even an
  // equal cursor counts as new.
  const bool same = cursor_sent_ && cursor.row == cursor_.row && cursor.col == cursor_.col &&
                    cursor.shape == cursor_.shape && cursor.visible == cursor_.visible;
  cursor_ = cursor;
  if (!same) PlaceCursor(cursor);
  cursor_sent_ = true;
}

void WinConsoleTerminal::SetMouseReporting(bool on) {
  if (restored_ || on == mouse_) return;
  mouse_ = on;
  // Button state from an earlier period of reporting must not colour how the first new mouse
  // record is translated.
  mouse_buttons_ = 0;
  SetConsoleMode(in_, InputMode());
}

void WinConsoleTerminal::Restore() {
  if (restored_) return;
  // Set before the work, so a second call returns at once. From here on Present draws nothing, and
  // Poll reports a hang-up once its queue is empty instead of waiting.
  restored_ = true;
  mouse_ = false;
  SetConsoleMode(in_, saved_mode_);
  signals::Remove();
  if (!cursor_.visible || cursor_.shape == 0) {
    // A hidden cursor reappears where it was last given, where whatever
    // runs next is to write.
    if (cursor_sent_ && cursor_.row >= 0 && cursor_.row < visible_rows_ && cursor_.col >= 0 &&
        cursor_.col < visible_cols_) {
      SetConsoleCursorPosition(
          out_, COORD{static_cast<SHORT>(cursor_.col), static_cast<SHORT>(cursor_.row)});
    }
    CONSOLE_CURSOR_INFO info{};
    // The saved size is 0 when Start could not read it, and Windows would refuse 0.
    info.dwSize = saved_cursor_size_ != 0 ? saved_cursor_size_ : CursorSize(1);
    info.bVisible = TRUE;
    SetConsoleCursorInfo(out_, &info);
  }
  if (g_open == this) g_open = nullptr;
}

void WinConsoleTerminal::Resized() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out_, &info)) return;
  // rows_ and cols_ never change; only the visible part does. With 50 rows, a buffer cut to 30
  // shows 30, and one grown to 80 shows 50 again.
  visible_rows_ = std::min<int>(rows_, info.dwSize.Y);
  visible_cols_ = std::min<int>(cols_, info.dwSize.X);
  // Repainted also at the size last seen: the buffer may have been smaller
  // in between, and lost the cells that fell off it.
  if (presented_) {
    Write(Rect{0, 0, rows_ - 1, cols_ - 1});
    PlaceCursor(cursor_);
  }
}

void WinConsoleTerminal::ReadInput() {
  DWORD count = 0;
  if (!GetNumberOfConsoleInputEvents(in_, &count)) {
    closing_ = true;
    return;
  }
  // ReadConsoleInputW blocks on an empty queue, which would break Poll's time limit.
  if (count == 0) return;
  INPUT_RECORD records[64];
  DWORD got = 0;
  // Takes at most 64 records. Any left over keep the input handle signalled, so Poll's next wait
  // returns at once.
  if (!ReadConsoleInputW(in_, records, std::min<DWORD>(count, 64), &got)) {
    closing_ = true;
    return;
  }
  bool resized = false;
  for (DWORD i = 0; i < got; ++i) {
    const INPUT_RECORD& rec = records[i];
    if (rec.EventType == KEY_EVENT) {
      const KEY_EVENT_RECORD& k = rec.Event.KeyEvent;
      winkey::KeyEvent e;
      e.key_down = k.bKeyDown != FALSE;
      e.virtual_key = k.wVirtualKeyCode;
      e.character = static_cast<char16_t>(k.uChar.UnicodeChar);
      e.control_state = k.dwControlKeyState;
      if (std::optional<InputEvent> ev = winkey::Translate(e, input_page_)) {
        // A key held down comes as one event with a repeat count.
        const int repeat =
            ev->kind == InputEvent::Kind::kKey ? std::max<int>(k.wRepeatCount, 1) : 1;
        // A repeat count of 5 queues five keys, 0 counts as one, and 64 is the limit for one
        // record. Events other than keys are queued once.
        for (int n = 0; n < repeat && n < 64; ++n) events_.push_back(*ev);
      }
    } else if (rec.EventType == MOUSE_EVENT) {
      if (!mouse_) continue;
      const MOUSE_EVENT_RECORD& m = rec.Event.MouseEvent;
      winkey::MouseEvent e;
      e.row = m.dwMousePosition.Y;
      e.col = m.dwMousePosition.X;
      e.buttons = m.dwButtonState;
      e.flags = m.dwEventFlags;
      if (std::optional<InputEvent> ev = winkey::TranslateMouse(e, &mouse_buttons_)) {
        events_.push_back(*ev);
      }
    } else if (rec.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      // Only noted here, so several size records in one batch cause a single repaint.
      resized = true;
    }
  }
  if (resized) Resized();
}

// Each round looks in a fixed order: control bits, break, queued events, hang-up, and only then
// the wait. With a timeout of 0 input that is ready is still read, since the wait reports it
// before the time-out.
std::optional<InputEvent> WinConsoleTerminal::Poll(int timeout_ms) {
  const bool forever = timeout_ms < 0;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
  for (;;) {
    pending_ctrl_ |= signals::TakeEvents();
    // closing_ stays set, so events already queued are delivered first and every later call then
    // gives a hang-up.
    if (pending_ctrl_ & signals::kClose) closing_ = true;
    if (pending_ctrl_ & signals::kCtrlC) {
      pending_ctrl_ &= ~signals::kCtrlC;
      InputEvent e;
      e.code = key::CtrlLetter('C');  // the same code as PgDn
      // Goes behind the keys already waiting, unlike the break below.
      events_.push_back(e);
    }
    if (pending_ctrl_ & signals::kBreak) {
      // The break comes before any key still waiting.
      pending_ctrl_ = 0;
      InputEvent e;
      e.kind = InputEvent::Kind::kCancel;
      return e;
    }
    if (!events_.empty()) {
      InputEvent e = events_.front();
      events_.pop_front();
      // Left from before mouse reporting was turned off; nobody is asking for it now.
      if (e.kind == InputEvent::Kind::kMouse && !mouse_) continue;
      return e;
    }
    if (closing_ || restored_) {
      InputEvent e;
      e.kind = InputEvent::Kind::kHangup;
      return e;
    }
    // The handler sets its bit before it signals, so resetting first and looking again loses
    // nothing: a later event signals wake_ anew.
    ResetEvent(wake_);
    pending_ctrl_ |= signals::TakeEvents();
    if (pending_ctrl_ != 0) continue;  // came between the look above and the reset
    const DWORD wait = forever ? INFINITE : static_cast<DWORD>(MsUntil(deadline));
    HANDLE handles[2] = {in_, wake_};
    const DWORD r = WaitForMultipleObjects(2, handles, FALSE, wait);
    if (r == WAIT_OBJECT_0) {
      ReadInput();
      continue;
    }
    if (r == WAIT_OBJECT_0 + 1) continue;
    if (r == WAIT_TIMEOUT) {
      // A wait may end a little before the deadline by this clock; the loop then waits for the
      // remainder.
      if (!forever && std::chrono::steady_clock::now() >= deadline) return std::nullopt;
      continue;
    }
    closing_ = true;  // the input handle is gone
  }
}

}  // namespace tabrin::screen
