#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "bench/program_start.h"

namespace tabrin::bench {
namespace {

using Clock = std::chrono::steady_clock;

int MsLeft(Clock::time_point deadline) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Reads what the program writes until `done` says so or the deadline
// passes; false at the deadline, at the end of its output, or when `done`
// never holds.
template <typename Done>
bool Pump(int fd, Clock::time_point deadline, Done done) {
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, MsLeft(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    // EIO: every holder of the terminal's other side has closed it.
    if (n <= 0) return false;
    if (done(std::string_view(buf, static_cast<size_t>(n)))) return true;
  }
}

// Waits for the child to end, killing it after the deadline.
void Reap(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || (got < 0 && errno != EINTR)) return;
    if (Clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return;
    }
    usleep(1000);
  }
}

}  // namespace

std::optional<double> TimeProgramStart(const ProgramStart& start,
                                       const std::function<bool(std::string_view)>& drawn,
                                       std::string* error) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(start.rows);
  size.ws_col = static_cast<unsigned short>(start.cols);
  // The terminal is made before the clock starts.
  int fd = -1;
  int child_side = -1;
  if (openpty(&fd, &child_side, nullptr, nullptr, &size) != 0) {
    *error = std::string("openpty: ") + std::strerror(errno);
    return std::nullopt;
  }
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid < 0) {
    *error = std::string("fork: ") + std::strerror(errno);
    close(fd);
    close(child_side);
    return std::nullopt;
  }
  if (pid == 0) {
    close(fd);
    if (login_tty(child_side) != 0 || chdir(start.dir.c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execl(start.binary.c_str(), start.binary.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(child_side);
  const bool ok = Pump(fd, t0 + std::chrono::milliseconds(start.timeout_ms), drawn);
  const Clock::time_point t1 = Clock::now();

  // Outside the time: the quit key (the program waits out its lone-Esc
  // time first), then its last output, read so that it never blocks on a
  // full terminal, and its exit.
  const Clock::time_point deadline = t1 + std::chrono::milliseconds(start.timeout_ms);
  if (write(fd, start.quit.data(), start.quit.size()) < 0) {
    // It has gone already; the reap below says nothing more.
  }
  Pump(fd, deadline, [](std::string_view) { return false; });
  Reap(pid, deadline);
  close(fd);
  if (!ok) {
    *error = "the program ended or did not draw its first screen in time";
    return std::nullopt;
  }
  return std::chrono::duration<double, std::milli>(t1 - t0).count();
}

}  // namespace tabrin::bench
