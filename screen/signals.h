// Signal handling for the terminal backend.
//
// The handlers do no more than async-signal-safe work: they set bits in one
// lock-free atomic word, wake the input loop through a self-pipe, and, where
// the process is about to stop or die, put the terminal's modes back with
// tcsetattr and write. Everything else (repainting, turning the break flag
// into a cancellation) happens in PosixTerminal::Poll on the program's own
// thread.
//
//   SIGINT SIGTERM SIGHUP SIGQUIT  set kBreak: the next poll cancels
//   SIGWINCH                       set kResize: the next poll repaints
//   SIGTSTP SIGTTIN SIGTTOU        restore the terminal, stop (SIGSTOP); once
//                                  continued, raw mode again and kContinued
//   SIGCONT                        raw mode again and kContinued
//   SIGSEGV SIGBUS SIGFPE SIGILL   restore the terminal, then the previous
//   SIGABRT                        handler (a sanitizer's, say) or the default
//                                  action
//   SIGUSR1, SIGALRM, SIGPIPE, ... restore the terminal, then end by the
//   and the real-time signals      signal; taken only while they have their
//                                  default action (an ignored one stays so).
//                                  SIGPIPE, if taken, is left ignored by
//                                  Remove(): after the terminal is given back
//                                  a closed standard error must not kill
//
// The state the handlers read is process-wide by nature: at most one
// terminal has them installed at a time.
#ifndef TABRIN_SCREEN_SIGNALS_H_
#define TABRIN_SCREEN_SIGNALS_H_

#include <termios.h>

namespace tabrin::screen::signals {

// Bits of TakeEvents().
inline constexpr unsigned kBreak = 1;
inline constexpr unsigned kResize = 2;
inline constexpr unsigned kContinued = 4;

struct Setup {
  int tty_fd = -1;   // the terminal whose modes are saved and set
  int out_fd = -1;   // where the reset sequences go
  termios saved{};   // the modes to put back
  termios raw{};     // the program's modes, set again after a stop
  int wake_fd = -1;  // write end of the self-pipe (non-blocking)
  int rows = 0;      // the terminal's height: a stop or a crash leaves the
                     // cursor on its last row, for the shell's next line
};

// Installs the handlers, keeping the previous actions for Remove().
// REQUIRES: not installed.
void Install(const Setup& setup);

// Puts the previous actions back (SIGPIPE excepted, see above). Safe when not
// installed.
void Remove();

bool installed();

// The events seen since the last call; they are cleared.
unsigned TakeEvents();

// Sets the saved modes and writes the reset sequences (cursor to the
// start of the last row, SGR reset, ASCII set, mouse reporting off, the
// terminal's own cursor shape, cursor visible). Async-signal-safe; does nothing when not installed.
void EmergencyRestore();

}  // namespace tabrin::screen::signals

#endif  // TABRIN_SCREEN_SIGNALS_H_
