// The console's control events for the Windows console backend: the
// Windows side of what screen/signals.h does on Unix.
//
// The console system calls the handler on a thread of its own. It does no
// more than set bits in one lock-free atomic word and signal an event that
// the input wait (WinConsoleTerminal::Poll) also waits on; turning the bits
// into a cancellation happens on the program's own thread.
//
//   CTRL_BREAK_EVENT                  kBreak: the next poll cancels
//   CTRL_C_EVENT                      kCtrlC: the key Ctrl+C (code 3), an
//                                     ordinary key. With processed input
//                                     off the console sends the key itself;
//                                     the event comes from outside, or from
//                                     Wine's console on a Unix terminal
//   CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT,
//   CTRL_SHUTDOWN_EVENT               kClose: the next poll ends the program
//                                     as a cancellation. The handler then
//                                     waits, since the system ends the
//                                     process as soon as it returns; the
//                                     program's exit ends the wait.
#ifndef TABRIN_SCREEN_CONSOLE_CTRL_WIN32_H_
#define TABRIN_SCREEN_CONSOLE_CTRL_WIN32_H_

namespace tabrin::screen::signals {

// Bits of TakeEvents().
inline constexpr unsigned kBreak = 1;
inline constexpr unsigned kClose = 8;
inline constexpr unsigned kCtrlC = 16;

struct Setup {
  void* wake_event = nullptr;  // a manual-reset event (HANDLE) set on each event
};

// Installs the handler. REQUIRES: not installed.
void Install(const Setup& setup);

// Removes it. Safe when not installed.
void Remove();

bool installed();

// The events seen since the last call; they are cleared.
unsigned TakeEvents();

// What the console's thread calls with each control event (CTRL_*_EVENT);
// true when the event is taken. Public for tests; the close, log-off and
// shut-down events do not return.
bool HandleControlEvent(unsigned long type);

}  // namespace tabrin::screen::signals

#endif  // TABRIN_SCREEN_CONSOLE_CTRL_WIN32_H_
