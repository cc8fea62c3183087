// PosixTerminal: the Terminal on a real tty, through termios and ECMA-48
// (xterm-style) escape sequences.
//
// Open() takes the terminal on standard input and output, puts it in raw
// mode (no echo, no line editing, no signals from keys, no flow control, no
// CR translation: Ctrl+C, Ctrl+Z, Ctrl+\, Ctrl+S, Ctrl+Q, Ctrl+V and Ctrl+O
// all arrive as bytes) and installs the signal handlers of signals.h. No
// alternate screen is used and nothing is drawn until the first Present():
// what the terminal showed stays until the program overwrites it.
//
// Output: each Present() diffs against what was last sent (AnsiEncoder) and
// goes out in one write(2). Glyphs are UTF-8 when the locale's charset is
// UTF-8 (LC_ALL, LC_CTYPE, LANG, in that order), Latin-1 where it is ISO
// 8859-1, and ASCII with DEC line drawing otherwise.
//
// Input: Poll() waits in poll(2) on the terminal and a self-pipe that the
// signal handlers write to, so it never spins; bytes go through KeyDecoder,
// and a lone Esc is settled kEscTimeoutMs after its last byte. The break
// key (Ctrl+\), Alt+C and SIGINT/SIGTERM/SIGHUP/SIGQUIT give kCancel; end
// of input, EIO or a hang-up give kHangup, and so does every later Poll.
//
// At every SIGWINCH the screen is cleared and painted again from the screen
// copy, clipped to what fits (also when the size is the one last seen: the
// terminal may have been smaller in between); after a stop (SIGTSTP from
// outside) and SIGCONT, raw mode is set again and the screen repainted.
//
// Restore() puts back the modes of start-up, switches mouse reporting off,
// resets colours, shows the cursor at the place it was last shown; it runs
// from the destructor and, should the program end without it, at exit.
// The cells stay as painted.
#ifndef TABRIN_SCREEN_POSIX_TERMINAL_H_
#define TABRIN_SCREEN_POSIX_TERMINAL_H_

#include <termios.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "screen/ansi_encoder.h"
#include "screen/key_decoder.h"
#include "screen/terminal.h"

namespace tabrin::screen {

class PosixTerminal final : public Terminal {
 public:
  // The smallest terminal the program's fixed layout fits.
  static constexpr int kMinRows = 25;
  static constexpr int kMinCols = 80;

  // What Open() takes from the environment; OpenOn() lets tests give it.
  struct Environment {
    const char* term = nullptr;    // TERM
    const char* locale = nullptr;  // the first set of LC_ALL, LC_CTYPE, LANG
    static Environment FromProcess();
  };

  // Takes the terminal on standard input and output. On failure returns
  // nullptr and sets `*error` to one line that says what is needed: both
  // must be a terminal, TERM must be set and not "dumb", and the terminal
  // must have at least kMinRows rows and kMinCols columns.
  static std::unique_ptr<PosixTerminal> Open(std::string* error);
  // The same on other descriptors (both may be one tty, as in tests on a
  // pseudo-terminal). At most one PosixTerminal is open at a time.
  static std::unique_ptr<PosixTerminal> OpenOn(int in_fd, int out_fd, const Environment& env,
                                               std::string* error);

  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  int rows() const override { return rows_; }
  int cols() const override { return cols_; }
  void Present(const CellGrid& grid, const Rect& changed, const CursorState& cursor) override;
  std::optional<InputEvent> Poll(int timeout_ms) override;
  void SetMouseReporting(bool on) override;
  void Restore() override;
  void SetInputCodePage(CodePage page) override { decoder_.set_code_page(page); }

  OutputCharset output_charset() const { return output_charset_; }

 private:
  using Clock = std::chrono::steady_clock;

  PosixTerminal(int in_fd, int out_fd, int rows, int cols, OutputCharset output, InputCharset input,
                const termios& saved, const termios& raw);
  bool Start(std::string* error);
  void HandleSignals();
  void Resized();
  void RepaintAll();
  // Reads what is there; false on end of input or a read error.
  bool ReadInput();
  void WriteAll(const std::string& bytes);
  std::optional<InputEvent> TakeEvent();
  static void RestoreAtExit();

  int in_fd_;
  int out_fd_;
  int rows_;
  int cols_;
  int visible_rows_;
  int visible_cols_;
  OutputCharset output_charset_;
  termios saved_;
  termios raw_;
  int wake_read_ = -1;
  int wake_write_ = -1;
  AnsiEncoder encoder_;
  KeyDecoder decoder_;
  // The whole screen as the program last presented it, for repaints.
  CellGrid screen_;
  CursorState cursor_;
  bool presented_ = false;
  bool mouse_ = false;
  bool hangup_ = false;
  bool pending_break_ = false;
  bool restored_ = false;
  Clock::time_point esc_deadline_{};
  std::string out_;
};

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_POSIX_TERMINAL_H_
