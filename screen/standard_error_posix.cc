#include <errno.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "screen/standard_error.h"

namespace tabrin::screen {

void WriteStandardError(std::string_view bytes) {
  // Whatever stands in stdio's buffer goes first, so that lines keep their
  // order.
  std::fflush(stderr);
  // SIGPIPE is held back for the write; one raised by it is taken off again,
  // while one that was already pending from outside stays for its handler.
  sigset_t pipe_only, before;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, &before);
  sigset_t pending;
  sigpending(&pending);
  const bool was_pending = sigismember(&pending, SIGPIPE) == 1;
  bool broken = false;
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken = n < 0 && errno == EPIPE;
      break;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  if (broken && !was_pending) {
    const timespec now = {0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &now) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

bool StandardErrorIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

}  // namespace tabrin::screen
