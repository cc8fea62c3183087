#include "screen/signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace tabrin::screen::signals {
namespace {

std::atomic<unsigned> g_events{0};
static_assert(std::atomic<unsigned>::is_always_lock_free,
              "signal handlers may only touch lock-free atomics");

// Written before the handlers are installed, only read while they are.
Setup g_setup;
volatile std::sig_atomic_t g_installed = 0;

constexpr int kBreakSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// SIGTTIN and SIGTTOU stop the process as SIGTSTP does (a kill from
// outside, or a read or mode change from the background): the terminal gets
// its modes back first there too. One that the parent ignores stays ignored.
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr int kOtherSignals[] = {SIGWINCH, SIGCONT};
// Signals whose default action ends the process although nothing here
// raises them (a kill from outside, a limit reached). Each is taken over
// only while it has its default action, so that one the user's shell or a
// parent ignores (nohup, say) stays ignored; it then restores the terminal
// and ends the process by the same signal, as the default would have.
constexpr int kOtherEndingSignals[] = {
    SIGTRAP,   SIGSYS, SIGXCPU, SIGXFSZ, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPIPE,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

struct sigaction g_previous[NSIG];
// The signals of kOtherEndingSignals and the real-time ones that were taken
// over at Install().
bool g_taken[NSIG];
// CUP to the start of the last row, made before the handlers go in.
char g_to_last_row[16];
size_t g_to_last_row_size = 0;

// SGR reset, G0 = ASCII, SGR mouse and button reporting off, the
// terminal's own cursor shape, cursor visible.
constexpr char kResetBytes[] = "\x1b[0m\x1b(B\x1b[?1006l\x1b[?1000l\x1b[0 q\x1b[?25h";

void WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    data += n;
    size -= static_cast<size_t>(n);
  }
}

void Wake() {
  const char byte = 0;
  [[maybe_unused]] ssize_t ignored = write(g_setup.wake_fd, &byte, 1);
}

void Post(unsigned event) {
  const int saved_errno = errno;
  g_events.fetch_or(event);
  Wake();
  errno = saved_errno;
}

void OnBreak(int) { Post(kBreak); }
void OnResize(int) { Post(kResize); }

void OnContinue(int) {
  const int saved_errno = errno;
  tcsetattr(g_setup.tty_fd, TCSANOW, &g_setup.raw);
  errno = saved_errno;
  Post(kContinued);
}

void OnStop(int) {
  const int saved_errno = errno;
  EmergencyRestore();
  kill(getpid(), SIGSTOP);
  // Continued: SIGCONT's handler has set raw mode again and asked for a
  // repaint.
  errno = saved_errno;
}

void OnFatal(int signo, siginfo_t* info, void* context) {
  EmergencyRestore();
  const struct sigaction& before = g_previous[signo];
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction != nullptr) before.sa_sigaction(signo, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN &&
             before.sa_handler != nullptr) {
    before.sa_handler(signo);
  }
  // Die of the signal: it stays blocked until this handler returns, and a
  // fault simply happens again.
  signal(signo, SIG_DFL);
  raise(signo);
}

void Set(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, &g_previous[signo]);
}

}  // namespace

void Install(const Setup& setup) {
  g_setup = setup;
  const int n = setup.rows > 0
                    ? std::snprintf(g_to_last_row, sizeof g_to_last_row, "\x1b[%d;1H", setup.rows)
                    : 0;
  g_to_last_row_size = n > 0 ? static_cast<size_t>(n) : 0;
  g_events.store(0);
  g_installed = 1;
  for (int s : kBreakSignals) Set(s, OnBreak);
  Set(SIGWINCH, OnResize);
  for (int s : kStopSignals) {
    struct sigaction now {};
    const bool ignored = s != SIGTSTP && sigaction(s, nullptr, &now) == 0 &&
                         !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN;
    if (ignored) {
      g_previous[s] = now;  // Remove() puts back what is there already
    } else {
      Set(s, OnStop);
    }
  }
  Set(SIGCONT, OnContinue);
  for (int s : kFatalSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnFatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(s, &action, &g_previous[s]);
  }
  auto take_if_default = [](int s) {
    if (s <= 0 || s >= NSIG) return;
    struct sigaction now {};
    if (sigaction(s, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) ||
        now.sa_handler != SIG_DFL) {
      return;
    }
    struct sigaction action {};
    action.sa_sigaction = OnFatal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO;
    if (sigaction(s, &action, &g_previous[s]) == 0) g_taken[s] = true;
  };
  for (int s : kOtherEndingSignals) take_if_default(s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) take_if_default(s);
}

void Remove() {
  if (!g_installed) return;
  for (int s : kBreakSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s : kStopSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s : kOtherSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s : kFatalSignals) sigaction(s, &g_previous[s], nullptr);
  for (int s = 1; s < NSIG; ++s) {
    if (!g_taken[s]) continue;
    if (s == SIGPIPE) {
      // The terminal is given back only at the end of the run, and what
      // follows is the closing lines on standard error: a reader there that
      // has gone away must not turn the run's exit status into a death by
      // SIGPIPE. The write fails with EPIPE instead.
      signal(SIGPIPE, SIG_IGN);
    } else {
      sigaction(s, &g_previous[s], nullptr);
    }
    g_taken[s] = false;
  }
  g_installed = 0;
}

bool installed() { return g_installed != 0; }

unsigned TakeEvents() { return g_events.exchange(0); }

void EmergencyRestore() {
  if (!g_installed) return;
  const int saved_errno = errno;
  tcsetattr(g_setup.tty_fd, TCSANOW, &g_setup.saved);
  WriteAll(g_setup.out_fd, g_to_last_row, g_to_last_row_size);
  WriteAll(g_setup.out_fd, kResetBytes, sizeof kResetBytes - 1);
  errno = saved_errno;
}

}  // namespace tabrin::screen::signals
