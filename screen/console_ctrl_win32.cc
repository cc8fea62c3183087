#include "screen/console_ctrl_win32.h"

#include <windows.h>

#include <atomic>

namespace tabrin::screen::signals {
namespace {

std::atomic<unsigned> g_events{0};
static_assert(std::atomic<unsigned>::is_always_lock_free);
std::atomic<HANDLE> g_wake{nullptr};
std::atomic<bool> g_installed{false};

void Post(unsigned event) {
  g_events.fetch_or(event);
  if (HANDLE wake = g_wake.load()) SetEvent(wake);
}

BOOL WINAPI OnControl(DWORD type) { return HandleControlEvent(type) ? TRUE : FALSE; }

}  // namespace

bool HandleControlEvent(unsigned long type) {
  switch (type) {
    case CTRL_BREAK_EVENT:
      Post(kBreak);
      return true;
    case CTRL_C_EVENT:
      // With processed input off the console hands Ctrl+C over as a key;
      // this event then only comes from outside, or from a console that
      // turns the key into it all the same (Wine's on a Unix terminal).
      // Either way it is the ordinary key.
      Post(kCtrlC);
      return true;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      Post(kClose);
      // Returning would end the process before the console is restored;
      // the program's own exit ends this thread, or the system does after
      // its time-out.
      Sleep(INFINITE);
      return true;
    default:
      return false;
  }
}

void Install(const Setup& setup) {
  g_wake.store(static_cast<HANDLE>(setup.wake_event));
  g_events.store(0);
  SetConsoleCtrlHandler(&OnControl, TRUE);
  g_installed.store(true);
}

void Remove() {
  if (!g_installed.exchange(false)) return;
  SetConsoleCtrlHandler(&OnControl, FALSE);
  g_wake.store(nullptr);
}

bool installed() { return g_installed.load(); }

unsigned TakeEvents() { return g_events.exchange(0); }

}  // namespace tabrin::screen::signals
