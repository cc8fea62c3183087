/*
 * Opens a tty in raw mode, paints cell grids on it and turns its bytes and signals into input
 * events. OpenOn() makes its checks before it changes any mode; Start() then makes the wake pipe,
 * sets raw mode and installs the handlers. Output runs from Present() through a kept screen copy
 * and the encoder to WriteAll(); input runs from ReadInput() through the decoder to TakeEvent(),
 * with Poll() driving both it and HandleSignals(). Once Restore() has set restored_, Present() and
 * SetMouseReporting() do nothing, and Poll() reports a hang-up when no break or decoded event is
 * left.
 */
#include "screen/posix_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "screen/key_codes.h"
#include "screen/signals.h"

namespace tabrin::screen {
namespace {

// The one open terminal, for the exit-time restore.
PosixTerminal* g_open = nullptr;

// Mouse button reporting (1000) in the SGR encoding (1006), which has no
// limit on coordinates and tells releases apart.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";

bool SizeOf(int fd, int* rows, int* cols) {
  winsize ws{};
  // A tty whose size was never set can report 0 by 0 with a successful ioctl, so zeros count as
  // failure. The outputs are written only on success; HandleSignals() relies on that to keep its
  // old size.
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  *rows = ws.ws_row;
  *cols = ws.ws_col;
  return true;
}

// The charset part of a locale name ("es_ES.UTF-8@euro" -> "utf8"),
// lower case, without punctuation.
std::string CharsetOf(const char* locale) {
  if (locale == nullptr) return "";
  const char* dot = std::strchr(locale, '.');
  if (dot == nullptr) return "";
  std::string out;
  for (const char* p = dot + 1; *p != '\0' && *p != '@'; ++p) {
    const char c = *p;
    if (c >= 'A' && c <= 'Z')
      out.push_back(static_cast<char>(c - 'A' + 'a'));
    else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      out.push_back(c);
  }
  return out;
}

void MakeRaw(termios* t) {
  t->c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                       IXON | IXOFF);
  t->c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // CSIZE is a mask over the size bits, so it has to be cleared before CS8 is set.
  t->c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  t->c_cflag |= CS8;
  // Output processing stays as it was, so that anything else written to the
  // terminal (a line on stderr) still starts its lines at the left.
  t->c_cc[VMIN] = 1;
  // With VMIN 1 and VTIME 0 a read returns as soon as one byte is there and has no timer of its
  // own; the timing of a lone Esc is left to Poll().
  t->c_cc[VTIME] = 0;
}

// Rounds up, so 0.4 ms left gives 1. Rounding down would give 0 and make Poll() spin through the
// last fraction of a millisecond. A time already past gives 0, never a negative number, which
// poll(2) would take as no limit.
int MsUntil(std::chrono::steady_clock::time_point t) {
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(t - std::chrono::steady_clock::now());
  return static_cast<int>(std::max<int64_t>(0, left.count()));
}

}  // namespace

PosixTerminal::Environment PosixTerminal::Environment::FromProcess() {
  Environment env;
  env.term = std::getenv("TERM");
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // A variable set to the empty string counts as unset: LC_ALL="" with LANG=C.UTF-8 takes the
    // locale from LANG.
    if (value != nullptr && *value != '\0') {
      env.locale = value;
      break;
    }
  }
  return env;
}

std::unique_ptr<PosixTerminal> PosixTerminal::Open(std::string* error) {
  return OpenOn(STDIN_FILENO, STDOUT_FILENO, Environment::FromProcess(), error);
}

std::unique_ptr<PosixTerminal> PosixTerminal::OpenOn(int in_fd, int out_fd, const Environment& env,
                                                     std::string* error) {
  auto fail = [&](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return nullptr;
  };
  if (!isatty(in_fd)) return fail("tabrin needs a terminal: standard input is not a terminal");
  if (!isatty(out_fd)) return fail("tabrin needs a terminal: standard output is not a terminal");
  if (env.term == nullptr || *env.term == '\0') {
    return fail("tabrin needs to know the terminal type: set TERM (for example TERM=xterm)");
  }
  if (std::strcmp(env.term, "dumb") == 0) {
    return fail("tabrin needs a terminal that can place the cursor; TERM=dumb cannot");
  }
  int rows = 0;
  int cols = 0;
  // Either descriptor may answer for the size; the output side is asked first because that is
  // where the cells are drawn.
  if (!SizeOf(out_fd, &rows, &cols) && !SizeOf(in_fd, &rows, &cols)) {
    return fail("tabrin cannot tell the terminal's size; it needs at least 25 rows by 80 columns");
  }
  if (rows < kMinRows || cols < kMinCols) {
    return fail("tabrin needs a terminal of at least 25 rows by 80 columns; this one has " +
                std::to_string(rows) + " rows by " + std::to_string(cols) + " columns");
  }
  if (g_open != nullptr) return fail("tabrin has the terminal open already");
  termios saved{};
  if (tcgetattr(in_fd, &saved) != 0) {
    return fail(std::string("tabrin cannot read the terminal's modes: ") + std::strerror(errno));
  }
  termios raw = saved;
  MakeRaw(&raw);

  const std::string charset = CharsetOf(env.locale);
  OutputCharset output = OutputCharset::kAscii;
  InputCharset input = InputCharset::kBytes;
  // CharsetOf() has dropped case and punctuation, so "ISO-8859-1" arrives as "iso88591".
  // "ISO-8859-15" becomes "iso885915", matches neither name and keeps the ASCII and byte defaults.
  if (charset == "utf8") {
    output = OutputCharset::kUtf8;
    input = InputCharset::kUtf8;
  } else if (charset == "iso88591") {
    output = OutputCharset::kLatin1;
    input = InputCharset::kLatin1;
  }
  std::unique_ptr<PosixTerminal> t(
      new PosixTerminal(in_fd, out_fd, rows, cols, output, input, saved, raw));
  // When Start() fails, t is destroyed here; Start() has set restored_ by then, so the destructor
  // writes nothing to the terminal.
  if (!t->Start(error)) return nullptr;
  return t;
}

PosixTerminal::PosixTerminal(int in_fd, int out_fd, int rows, int cols, OutputCharset output,
                             InputCharset input, const termios& saved, const termios& raw)
    : in_fd_(in_fd),
      out_fd_(out_fd),
      rows_(rows),
      cols_(cols),
      visible_rows_(rows),
      visible_cols_(cols),
      output_charset_(output),
      saved_(saved),
      raw_(raw),
      encoder_(rows, cols, output),
      // The tty's erase character tells which byte the Backspace key sends.
      decoder_(input, saved.c_cc[VERASE] == 0x08 ? BackspaceByte::kCtrlH : BackspaceByte::kDel),
      screen_(rows, cols) {}

bool PosixTerminal::Start(std::string* error) {
  int fds[2];
  if (pipe(fds) != 0) {
    if (error != nullptr)
      *error = std::string("tabrin cannot make a pipe: ") + std::strerror(errno);
    restored_ = true;
    return false;
  }
  wake_read_ = fds[0];
  wake_write_ = fds[1];
  // Both ends are non-blocking: the drain loop in HandleSignals() ends when the pipe is empty, and
  // a handler writing to a full pipe can't hang. Close-on-exec keeps the pipe out of programs
  // started by this one.
  for (int fd : fds) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
  }
  if (tcsetattr(in_fd_, TCSADRAIN, &raw_) != 0) {
    if (error != nullptr) {
      *error = std::string("tabrin cannot set the terminal's modes: ") + std::strerror(errno);
    }
    close(wake_read_);
    close(wake_write_);
    // Back to -1 so that the destructor does not close these numbers a second time, when they may
    // belong to other files.
    wake_read_ = wake_write_ = -1;
    restored_ = true;
    return false;
  }
  signals::Setup setup;
  setup.tty_fd = in_fd_;
  setup.out_fd = out_fd_;
  setup.saved = saved_;
  setup.raw = raw_;
  setup.wake_fd = wake_write_;
  setup.rows = rows_;
  signals::Install(setup);
  g_open = this;
  static bool at_exit_registered = false;
  // One registration serves the whole process, however many terminals are opened in turn, since
  // RestoreAtExit() looks at g_open when it runs.
  if (!at_exit_registered) {
    std::atexit(&PosixTerminal::RestoreAtExit);
    at_exit_registered = true;
  }
  return true;
}

PosixTerminal::~PosixTerminal() {
  // Has to come before the closes: it removes the handlers, which write to wake_write_. A signal
  // after an early close could put its byte into whatever file had taken over that number.
  Restore();
  if (wake_read_ >= 0) close(wake_read_);
  if (wake_write_ >= 0) close(wake_write_);
}

void PosixTerminal::RestoreAtExit() {
  if (g_open != nullptr) g_open->Restore();
}

// Runs its work once; later calls return at the flag. The reset bytes go out before the mode
// change, and TCSADRAIN waits until they are sent. The handlers are removed last, so a fatal
// signal halfway through still gives the terminal back.
void PosixTerminal::Restore() {
  if (restored_) return;
  restored_ = true;
  out_.clear();
  if (mouse_) out_.append(kMouseOff);
  mouse_ = false;
  encoder_.Reset(&out_);
  WriteAll(out_);
  tcsetattr(in_fd_, TCSADRAIN, &saved_);
  signals::Remove();
  if (g_open == this) g_open = nullptr;
}

void PosixTerminal::WriteAll(const std::string& bytes) {
  const char* data = bytes.data();
  size_t size = bytes.size();
  while (size > 0) {
    const ssize_t n = write(out_fd_, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A non-blocking descriptor is full: wait up to a second for room, then try again whatever
      // poll said, so no bytes are skipped.
      pollfd p{out_fd_, POLLOUT, 0};
      poll(&p, 1, 1000);
    } else {
      return;  // the terminal is gone; input will report the hang-up
    }
  }
}

void PosixTerminal::Present(const CellGrid& grid, const Rect& changed, const CursorState& cursor) {
  if (restored_) return;
  const Rect clipped = ClipRect(changed, rows_, cols_);
  // Only the changed part is copied, yet screen_ stays whole because earlier calls left the rest
  // in it. RepaintAll() can therefore paint without asking the program for its grid.
  screen_.CopyRect(grid, clipped);
  cursor_ = cursor;
  presented_ = true;
  out_.clear();
  encoder_.Update(screen_, clipped, cursor, &out_);
  WriteAll(out_);
}

void PosixTerminal::SetMouseReporting(bool on) {
  if (restored_ || on == mouse_) return;
  mouse_ = on;
  WriteAll(on ? kMouseOn : kMouseOff);
}

void PosixTerminal::RepaintAll() {
  out_.clear();
  if (mouse_) out_.append(kMouseOn);  // a stop switched it off
  encoder_.SetVisibleSize(visible_rows_, visible_cols_);
  if (presented_) {
    encoder_.Repaint(screen_, cursor_, &out_);
  } else {
    encoder_.Invalidate();
  }
  WriteAll(out_);
}

void PosixTerminal::Resized() {
  int rows = 0;
  int cols = 0;
  // Only the visible size follows the window. rows_ and cols_ keep their opening values, so the
  // program's grid is clipped by a smaller window, not laid out anew.
  if (!SizeOf(out_fd_, &rows, &cols) && !SizeOf(in_fd_, &rows, &cols)) return;
  // Repainted even at the size last seen: a terminal made smaller and back
  // again between two polls raises two SIGWINCH that may arrive as one, and
  // it has lost the cells that fell off it meanwhile.
  visible_rows_ = rows;
  visible_cols_ = cols;
  RepaintAll();
}

void PosixTerminal::HandleSignals() {
  char drain[64];
  // Drained before the flags are taken. The handlers set their bit first and write the byte
  // second, so a signal landing between these two steps leaves at worst a spare byte and one extra
  // wake-up, not a lost event.
  while (read(wake_read_, drain, sizeof drain) > 0) {
  }
  const unsigned events = signals::TakeEvents();
  // The break comes before any key still waiting.
  if (events & signals::kBreak) pending_break_ = true;
  // Covers a resize seen at the same time, as it asks for the size itself and paints once. Unlike
  // Resized() it repaints even when the size can't be read.
  if (events & signals::kContinued) {
    int rows = visible_rows_;
    int cols = visible_cols_;
    if (SizeOf(out_fd_, &rows, &cols) || SizeOf(in_fd_, &rows, &cols)) {
      visible_rows_ = rows;
      visible_cols_ = cols;
    }
    RepaintAll();
  } else if (events & signals::kResize) {
    Resized();
  }
}

bool PosixTerminal::ReadInput() {
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
      // Each read that leaves a sequence unfinished restarts the wait, so it counts from the
      // latest bytes.
      if (decoder_.waiting()) {
        esc_deadline_ = Clock::now() + std::chrono::milliseconds(kEscTimeoutMs);
      }
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;  // end of input, EIO (the terminal hung up) or another error
  }
}

std::optional<InputEvent> PosixTerminal::TakeEvent() {
  while (std::optional<InputEvent> e = decoder_.Next()) {
    if (e->kind == InputEvent::Kind::kMouse && !mouse_) continue;  // a late report
    return e;
  }
  return std::nullopt;
}

std::optional<InputEvent> PosixTerminal::Poll(int timeout_ms) {
  const bool forever = timeout_ms < 0;
  const Clock::time_point deadline =
      Clock::now() + std::chrono::milliseconds(std::max(0, timeout_ms));
  for (;;) {
    HandleSignals();
    // The order of these checks decides what the caller sees first: a break, then keys already
    // decoded, then the hang-up. Several break signals before one poll give a single kCancel.
    if (pending_break_) {
      pending_break_ = false;
      InputEvent e;
      e.kind = InputEvent::Kind::kCancel;
      return e;
    }
    if (std::optional<InputEvent> e = TakeEvent()) return e;
    if (hangup_ && decoder_.waiting()) {
      decoder_.Timeout();  // nothing more will come
      continue;
    }
    if (hangup_ || restored_) {
      InputEvent e;
      e.kind = InputEvent::Kind::kHangup;
      return e;
    }
    if (decoder_.waiting() && Clock::now() >= esc_deadline_) {
      decoder_.Timeout();
      continue;
    }
    int wait = forever ? -1 : MsUntil(deadline);
    if (decoder_.waiting()) {
      const int esc = MsUntil(esc_deadline_);
      // The nearer deadline wins: with 200 ms left for the caller and 30 for the Esc, poll waits
      // 30; with no caller limit, -1 is replaced by 30.
      wait = wait < 0 ? esc : std::min(wait, esc);
    }
    pollfd p[2] = {{in_fd_, POLLIN, 0}, {wake_read_, POLLIN, 0}};
    const int ready = poll(p, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;  // a signal: its flags are looked at above
      hangup_ = true;
      continue;
    }
    if (ready == 0) {
      const bool esc_due = decoder_.waiting() && Clock::now() >= esc_deadline_;
      // An Esc that falls due together with the caller's deadline is settled first, on the next
      // turn, so its key is returned instead of a timeout.
      if (!forever && !esc_due && Clock::now() >= deadline) return std::nullopt;
      continue;
    }
    // POLLIN is looked at before POLLHUP because both can be set while bytes remain; those are
    // read first, and the end shows up in a later read.
    if (p[0].revents & POLLIN) {
      if (!ReadInput()) hangup_ = true;
    } else if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      hangup_ = true;
    }
  }
}

}  // namespace tabrin::screen
