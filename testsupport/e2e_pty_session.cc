// The session owns a pseudo-terminal pair: the child gets the slave as its
// controlling terminal, the parent reads the master and keeps its own copy of
// the slave open, so that the line discipline (and its termios) outlives the
// child and can be inspected after it ends. Everything the child writes goes
// into a libvterm screen; nothing the emulator would answer is sent back, so
// the program sees a terminal that never replies to queries.
//
// No call may hang a test: every wait is bounded, writes to the master are
// non-blocking and keep draining the child's output while they wait, and the
// destructor kills and reaps a child that is still running.
#include "testsupport/e2e_pty_session.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

namespace tabrin::testsupport {
namespace {

using Clock = std::chrono::steady_clock;

// Longer than the program's lone-Esc timeout, so that each key of SendKeys
// arrives as a burst of its own.
constexpr int kKeyPauseMs = 60;
constexpr int kWriteTimeoutMs = 5000;

int64_t MsSince(Clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

void SetCloexec(int fd) {
  if (fd >= 0) fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

void SetNonblocking(int fd) {
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Number of bytes at the end of `data` that begin a UTF-8 sequence not yet
// complete (0-3). Such a tail is held back until the next read completes it.
size_t IncompleteUtf8Tail(const std::string& data) {
  const size_t n = data.size();
  for (size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned char c = static_cast<unsigned char>(data[n - back]);
    if ((c & 0xC0) == 0x80) continue;  // continuation byte: look further back
    size_t need = 0;
    if ((c & 0xE0) == 0xC0)
      need = 2;
    else if ((c & 0xF0) == 0xE0)
      need = 3;
    else if ((c & 0xF8) == 0xF0)
      need = 4;
    return (need > back) ? back : 0;
  }
  return 0;
}

// The terminal numbers colours red = 1, blue = 4; the console's attribute
// byte the other way round (blue = 1, red = 4, cyan = 3, brown = 6). The
// bright bit is the same.
int ConsoleColour(int ansi) { return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// Code points of a UTF-8 text (malformed bytes count as one each).
size_t Utf8Length(std::string_view s) {
  size_t count = 0;
  for (unsigned char c : s) {
    if ((c & 0xC0) != 0x80) ++count;
  }
  return count;
}

// One key of KeyBytes notation: the bytes it sends and how many characters
// of the notation it took.
struct KeyToken {
  std::string bytes;
  size_t length = 0;
};

std::string NamedKeyBytes(std::string_view name, bool* known) {
  struct Named {
    std::string_view name;
    std::string_view bytes;
  };
  static constexpr Named kNamed[] = {
      {"Enter", "\r"},
      {"Esc", "\x1b"},
      {"Tab", "\t"},
      {"S-Tab", "\x1b[Z"},
      {"BS", "\x7f"},
      {"C-BS", "\x08"},
      {"Space", " "},
      {"lt", "<"},
      {"gt", ">"},
      {"Up", "\x1b[A"},
      {"Down", "\x1b[B"},
      {"Right", "\x1b[C"},
      {"Left", "\x1b[D"},
      {"Home", "\x1b[H"},
      {"End", "\x1b[F"},
      {"PgUp", "\x1b[5~"},
      {"PgDn", "\x1b[6~"},
      {"Ins", "\x1b[2~"},
      {"Del", "\x1b[3~"},
      {"C-Up", "\x1b[1;5A"},
      {"C-Down", "\x1b[1;5B"},
      {"C-Right", "\x1b[1;5C"},
      {"C-Left", "\x1b[1;5D"},
      {"C-Home", "\x1b[1;5H"},
      {"C-End", "\x1b[1;5F"},
      {"C-PgUp", "\x1b[5;5~"},
      {"C-PgDn", "\x1b[6;5~"},
      {"F1", "\x1bOP"},
      {"F2", "\x1bOQ"},
      {"F3", "\x1bOR"},
      {"F4", "\x1bOS"},
      {"F5", "\x1b[15~"},
      {"F6", "\x1b[17~"},
      {"F7", "\x1b[18~"},
      {"F8", "\x1b[19~"},
      {"F9", "\x1b[20~"},
      {"F10", "\x1b[21~"},
      {"F11", "\x1b[23~"},
      {"F12", "\x1b[24~"},
  };
  *known = true;
  for (const Named& n : kNamed) {
    if (n.name == name) return std::string(n.bytes);
  }
  // <C-a>..<C-z> (either case) send the control byte; <A-x> sends Esc x.
  if (name.size() == 3 && name[0] == 'C' && name[1] == '-') {
    const char c = name[2];
    if (c >= 'a' && c <= 'z') return std::string(1, static_cast<char>(c - 'a' + 1));
    if (c >= 'A' && c <= 'Z') return std::string(1, static_cast<char>(c - 'A' + 1));
  }
  if (name.size() >= 3 && name[0] == 'A' && name[1] == '-') {
    return "\x1b" + std::string(name.substr(2));
  }
  *known = false;
  return {};
}

KeyToken NextKey(std::string_view keys) {
  if (keys[0] == '<') {
    const size_t close = keys.find('>', 1);
    if (close != std::string_view::npos && close > 1) {
      std::string_view name = keys.substr(1, close - 1);
      bool known = false;
      std::string bytes = NamedKeyBytes(name, &known);
      if (known) return {bytes, close + 1};
      ADD_FAILURE() << "KeyBytes: unknown key <" << name << ">";
      return {std::string(keys.substr(0, close + 1)), close + 1};
    }
  }
  // One character, with all its UTF-8 bytes.
  size_t len = 1;
  while (len < keys.size() && len < 4 && (static_cast<unsigned char>(keys[len]) & 0xC0) == 0x80) {
    ++len;
  }
  return {std::string(keys.substr(0, len)), len};
}

std::vector<std::string> SplitKeys(std::string_view keys) {
  std::vector<std::string> out;
  while (!keys.empty()) {
    KeyToken t = NextKey(keys);
    out.push_back(std::move(t.bytes));
    keys.remove_prefix(t.length);
  }
  return out;
}

}  // namespace

// ---- TempDir -----------------------------------------------------------------

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/tabrin-e2e-XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp failed: " << std::strerror(errno);
    return;
  }
  path_ = buf.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// ---- KeyBytes ----------------------------------------------------------------

std::string KeyBytes(std::string_view keys) {
  std::string out;
  for (const std::string& k : SplitKeys(keys)) out += k;
  return out;
}

// ---- The program under test ----------------------------------------------------

std::vector<std::string> ProgramUnderTest::Command(const std::vector<std::string>& args) const {
  std::vector<std::string> command;
  if (!launcher.empty()) command.push_back(launcher);
  command.push_back(binary);
  command.insert(command.end(), args.begin(), args.end());
  return command;
}

const ProgramUnderTest& ProgramToTest() {
  static const ProgramUnderTest program = [] {
    ProgramUnderTest p;
    // "LAUNCHER|PROGRAM|WINEPREFIX", one value so that ctest can set it.
    const char* windows = std::getenv("TABRIN_E2E_WINDOWS");
    if (windows != nullptr && *windows != '\0') {
      std::vector<std::string> parts(1);
      for (const char* c = windows; *c != '\0'; ++c) {
        if (*c == '|') {
          parts.emplace_back();
        } else {
          parts.back().push_back(*c);
        }
      }
      parts.resize(3);
      p.launcher = parts[0];
      p.binary = parts[1];
      p.wine_prefix = parts[2];
      return p;
    }
#ifdef TABRIN_BINARY
    p.binary = TABRIN_BINARY;
#endif
    return p;
  }();
  return program;
}

bool TestingWindowsBuild() { return !ProgramToTest().launcher.empty(); }

void ExecProgramToTest() {
  const ProgramUnderTest& program = ProgramToTest();
  if (TestingWindowsBuild()) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("WINEDEBUG", "-all", 1);
    if (!program.wine_prefix.empty()) setenv("WINEPREFIX", program.wine_prefix.c_str(), 1);
  }
  std::vector<std::string> command = program.Command();
  std::vector<char*> argv;
  for (std::string& a : command) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
}

int Patience(int ms) { return TestingWindowsBuild() ? ms * 4 : ms; }

int BlankAttrBitsShown() {
  if (!TestingWindowsBuild()) return 0xFF;
  NoteWineLimit("the background colour of the blank screen: Wine's console drops it");
  return 0x0F;
}

void NoteWineLimit(std::string_view what) {
  std::printf("[ WINE     ] %.*s\n", static_cast<int>(what.size()), what.data());
  std::fflush(stdout);
}

// ---- PtySession --------------------------------------------------------------

struct PtySession::Impl {
  pid_t pid = -1;
  int master = -1;
  int slave = -1;     // the parent's own copy, for termios after the child ends
  int err_read = -1;  // read end of the child's stderr pipe
  bool exited = false;
  int status = -1;  // WaitExit() form, valid when exited
  int rows = 25;
  int cols = 80;
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  VTermState* state = nullptr;
  int cursor_row = 0;
  int cursor_col = 0;
  bool cursor_visible = true;
  size_t bytes_written = 0;
  std::string utf8_tail;  // incomplete UTF-8 sequence held back between reads
  std::string stderr_text;

  ~Impl() {
    if (pid > 0 && !exited) {
      kill(pid, SIGKILL);
      int st = 0;
      while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }
    for (int fd : {master, slave, err_read}) {
      if (fd >= 0) close(fd);
    }
    if (vt != nullptr) vterm_free(vt);
  }

  static int OnMoveCursor(VTermPos pos, VTermPos /*oldpos*/, int visible, void* user) {
    auto* self = static_cast<Impl*>(user);
    self->cursor_row = pos.row;
    self->cursor_col = pos.col;
    self->cursor_visible = visible != 0;
    return 1;
  }

  static int OnSetTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* self = static_cast<Impl*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible = val->boolean != 0;
    return 1;
  }

  // Queries and reports of the emulator are dropped: the harness answers
  // nothing.
  static void OnOutput(const char* /*bytes*/, size_t /*len*/, void* /*user*/) {}

  void SetUpEmulator() {
    vt = vterm_new(rows, cols);
    vterm_set_utf8(vt, 1);
    vterm_output_set_callback(vt, &Impl::OnOutput, this);
    screen = vterm_obtain_screen(vt);
    state = vterm_obtain_state(vt);
    static const VTermScreenCallbacks kCallbacks = {
        /*damage=*/nullptr,
        /*moverect=*/nullptr,
        /*movecursor=*/&Impl::OnMoveCursor,
        /*settermprop=*/&Impl::OnSetTermProp,
        /*bell=*/nullptr,
        /*resize=*/nullptr,
        /*sb_pushline=*/nullptr,
        /*sb_popline=*/nullptr,
    };
    vterm_screen_set_callbacks(screen, &kCallbacks, this);
    vterm_screen_enable_altscreen(screen, 0);
    vterm_screen_reset(screen, 1);
  }

  void Feed(const char* data, size_t len) {
    bytes_written += len;
    utf8_tail.append(data, len);
    const size_t hold = IncompleteUtf8Tail(utf8_tail);
    const size_t ready = utf8_tail.size() - hold;
    if (ready > 0) vterm_input_write(vt, utf8_tail.data(), ready);
    utf8_tail.erase(0, ready);
  }

  // Reads whatever the child has written (terminal and stderr), waiting up to
  // `timeout_ms` for the first byte. Returns the number of terminal bytes.
  size_t Pump(int timeout_ms) {
    size_t got = 0;
    pollfd fds[2] = {{master, POLLIN, 0}, {err_read, POLLIN, 0}};
    const nfds_t nfds = err_read >= 0 ? 2 : 1;
    int wait = timeout_ms;
    for (;;) {
      const int r = poll(fds, nfds, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) break;
      bool any = false;
      char buf[8192];
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const ssize_t n = read(master, buf, sizeof buf);
        if (n > 0) {
          Feed(buf, static_cast<size_t>(n));
          got += static_cast<size_t>(n);
          any = true;
        }
      }
      if (nfds == 2 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = read(err_read, buf, sizeof buf);
        if (n > 0) {
          stderr_text.append(buf, static_cast<size_t>(n));
          any = true;
        } else if (n == 0) {
          close(err_read);  // the child and all its descendants closed stderr
          err_read = -1;
          return got + Pump(0);
        }
      }
      if (!any) break;
      wait = 0;  // drain what is there, then return
    }
    return got;
  }

  bool Reap(int options) {
    if (exited || pid <= 0) return exited;
    int st = 0;
    pid_t r;
    do {
      r = waitpid(pid, &st, options);
    } while (r < 0 && errno == EINTR);
    if (r == pid) {
      exited = true;
      if (WIFEXITED(st))
        status = WEXITSTATUS(st);
      else if (WIFSIGNALED(st))
        status = 128 + WTERMSIG(st);
      else
        status = -1;
    }
    return exited;
  }

  void Write(std::string_view bytes) {
    const auto start = Clock::now();
    while (!bytes.empty()) {
      const ssize_t n = write(master, bytes.data(), bytes.size());
      if (n > 0) {
        bytes.remove_prefix(static_cast<size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        ADD_FAILURE() << "write to pty failed: " << std::strerror(errno);
        return;
      }
      // The child is not reading; it may be blocked writing to us, so keep
      // draining its output while waiting for room.
      if (MsSince(start) > kWriteTimeoutMs) {
        ADD_FAILURE() << "write to pty timed out with " << bytes.size() << " bytes left";
        return;
      }
      Pump(10);
    }
  }

  void PauseMs(int ms) {
    const auto start = Clock::now();
    for (int64_t left = ms; left > 0; left = ms - MsSince(start)) Pump(static_cast<int>(left));
  }

  bool GetCell(int row, int col, VTermScreenCell* cell) const {
    if (row < 0 || row >= rows || col < 0 || col >= cols) return false;
    return vterm_screen_get_cell(screen, VTermPos{row, col}, cell) != 0;
  }

  // The console colour (0-15) nearest to a colour of the emulator.
  int PaletteIndex(VTermColor color) const {
    if (VTERM_COLOR_IS_INDEXED(&color) && color.indexed.idx < 16) return color.indexed.idx;
    vterm_screen_convert_color_to_rgb(screen, &color);
    int best = 0;
    long best_distance = -1;
    for (int i = 0; i < 16; ++i) {
      VTermColor p;
      vterm_state_get_palette_color(state, i, &p);
      vterm_screen_convert_color_to_rgb(screen, &p);
      const long dr = long{p.rgb.red} - color.rgb.red;
      const long dg = long{p.rgb.green} - color.rgb.green;
      const long db = long{p.rgb.blue} - color.rgb.blue;
      const long d = dr * dr + dg * dg + db * db;
      if (best_distance < 0 || d < best_distance) {
        best = i;
        best_distance = d;
      }
    }
    return best;
  }
};

std::unique_ptr<PtySession> PtySession::Start(const Options& options) {
  std::unique_ptr<PtySession> session(new PtySession());
  session->impl_ = std::make_unique<Impl>();
  Impl& s = *session->impl_;
  s.rows = options.rows;
  s.cols = options.cols;

  std::vector<std::string> argv_store;
  if (options.binary.empty()) {
    argv_store = ProgramToTest().Command(options.args);
  } else {
    argv_store = {options.binary};
    argv_store.insert(argv_store.end(), options.args.begin(), options.args.end());
  }
  if (argv_store.empty() || argv_store[0].empty()) {
    ADD_FAILURE() << "PtySession: no binary given";
    return nullptr;
  }
  if (access(argv_store[0].c_str(), X_OK) != 0) {
    ADD_FAILURE() << "PtySession: cannot run " << argv_store[0] << ": " << std::strerror(errno);
    return nullptr;
  }
  if (options.binary.empty() && TestingWindowsBuild() &&
      access(ProgramToTest().binary.c_str(), R_OK) != 0) {
    ADD_FAILURE() << "PtySession: cannot read " << ProgramToTest().binary << ": "
                  << std::strerror(errno);
    return nullptr;
  }

  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  if (openpty(&s.master, &s.slave, nullptr, nullptr, &ws) != 0) {
    ADD_FAILURE() << "openpty failed: " << std::strerror(errno);
    return nullptr;
  }
  SetCloexec(s.master);
  SetCloexec(s.slave);
  int err_pipe[2] = {-1, -1};
  if (options.separate_stderr) {
    if (pipe2(err_pipe, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe failed: " << std::strerror(errno);
      return nullptr;
    }
  }

  // Everything the child needs is prepared before fork: after it, only
  // async-signal-safe calls.
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_store;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view kv(*e);
    const std::string_view key = kv.substr(0, kv.find('='));
    if (key == "TERM" || key == "LANG" || key == "LC_ALL" || key == "LC_CTYPE" ||
        key == "COLUMNS" || key == "LINES") {
      continue;
    }
    // Under Wine: no window may open (the system message box of an
    // unrecoverable failure would wait for a click), and Wine's own
    // messages stay out of the program's standard error.
    if (TestingWindowsBuild() &&
        (key == "DISPLAY" || key == "WAYLAND_DISPLAY" || key == "WINEDEBUG" ||
         (key == "WINEPREFIX" && !ProgramToTest().wine_prefix.empty()))) {
      continue;
    }
    env_store.emplace_back(kv);
  }
  env_store.push_back("TERM=" + options.term);
  env_store.push_back("LANG=" + options.lang);
  env_store.push_back("LC_ALL=" + options.lang);
  if (TestingWindowsBuild()) {
    env_store.push_back("WINEDEBUG=-all");
    if (!ProgramToTest().wine_prefix.empty()) {
      env_store.push_back("WINEPREFIX=" + ProgramToTest().wine_prefix);
    }
  }
  env_store.insert(env_store.end(), options.env.begin(), options.env.end());
  std::vector<char*> envp;
  for (auto& e : env_store) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string dir = options.dir.empty() ? std::string(".") : options.dir;

  const pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    if (err_pipe[0] >= 0) {
      close(err_pipe[0]);
      close(err_pipe[1]);
    }
    return nullptr;
  }
  if (pid == 0) {
    // login_tty: new session, the slave as controlling terminal and 0/1/2.
    const int slave = dup(s.slave);
    if (slave < 0 || login_tty(slave) != 0) _exit(126);
    if (err_pipe[1] >= 0) dup2(err_pipe[1], STDERR_FILENO);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    for (int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGWINCH, SIGCHLD}) {
      signal(sig, SIG_DFL);
    }
    if (options.uid >= 0 && geteuid() == 0) {
      if (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(options.gid)) != 0 ||
          setuid(static_cast<uid_t>(options.uid)) != 0) {
        _exit(126);
      }
    }
    if (chdir(dir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  s.pid = pid;
  if (err_pipe[1] >= 0) close(err_pipe[1]);
  s.err_read = err_pipe[0];
  SetNonblocking(s.master);
  SetNonblocking(s.err_read);
  s.SetUpEmulator();
  return session;
}

PtySession::~PtySession() = default;

void PtySession::Send(std::string_view bytes) { impl_->Write(bytes); }

void PtySession::CloseStderr() {
  if (impl_->err_read < 0) return;
  close(impl_->err_read);
  impl_->err_read = -1;
}

void PtySession::SendKeys(std::string_view keys) {
  for (const std::string& k : SplitKeys(keys)) {
    impl_->Write(k);
    impl_->PauseMs(kKeyPauseMs);
  }
}

void PtySession::SendBurst(std::string_view keys) { impl_->Write(KeyBytes(keys)); }

void PtySession::Resize(int rows, int cols) {
  Impl& s = *impl_;
  // Let the emulator see what was written at the old size first.
  s.Pump(0);
  s.rows = rows;
  s.cols = cols;
  vterm_set_size(s.vt, rows, cols);
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  // The kernel sends SIGWINCH to the terminal's foreground process group.
  ioctl(s.master, TIOCSWINSZ, &ws);
}

void PtySession::Signal(int signo) {
  if (impl_->pid > 0 && !impl_->exited) kill(impl_->pid, signo);
}

bool PtySession::WaitUntil(const std::function<bool()>& pred, int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  const auto start = Clock::now();
  for (;;) {
    impl_->Pump(0);
    if (pred()) return true;
    const int64_t left = timeout_ms - MsSince(start);
    if (left <= 0) return false;
    impl_->Pump(static_cast<int>(std::min<int64_t>(left, 20)));
  }
}

bool PtySession::WaitForText(int row, int col, std::string_view utf8, int timeout_ms) {
  const int len = static_cast<int>(Utf8Length(utf8));
  return WaitUntil([&] { return Text(row, col, len) == utf8; }, timeout_ms);
}

bool PtySession::WaitIdle(int quiet_ms, int timeout_ms) {
  // Wine's console passes the program's output on in its own time.
  if (TestingWindowsBuild()) quiet_ms *= 2;
  timeout_ms = Patience(timeout_ms);
  const auto start = Clock::now();
  auto last = Clock::now();
  for (;;) {
    const int64_t quiet = MsSince(last);
    if (quiet >= quiet_ms) return true;
    const int64_t left = timeout_ms - MsSince(start);
    if (left <= 0) return false;
    if (impl_->Pump(static_cast<int>(std::min<int64_t>(left, quiet_ms - quiet))) > 0) {
      last = Clock::now();
    }
  }
}

int PtySession::WaitExit(int timeout_ms) {
  timeout_ms = Patience(timeout_ms);
  Impl& s = *impl_;
  const auto start = Clock::now();
  while (!s.Reap(WNOHANG)) {
    const int64_t left = timeout_ms - MsSince(start);
    if (left <= 0) return -1;
    s.Pump(static_cast<int>(std::min<int64_t>(left, 10)));
  }
  // What the child wrote just before it ended is still in the pty buffer.
  s.Pump(0);
  if (!s.utf8_tail.empty()) {
    vterm_input_write(s.vt, s.utf8_tail.data(), s.utf8_tail.size());
    s.utf8_tail.clear();
  }
  return s.status;
}

bool PtySession::running() const { return !impl_->Reap(WNOHANG); }

bool PtySession::stopped() const {
  if (impl_->pid <= 0 || impl_->exited) return false;
  // The state letter follows the command name in parentheses.
  std::FILE* f = std::fopen(("/proc/" + std::to_string(impl_->pid) + "/stat").c_str(), "r");
  if (f == nullptr) return false;
  char line[512] = {};
  const bool read = std::fgets(line, sizeof line, f) != nullptr;
  std::fclose(f);
  const char* paren = read ? std::strrchr(line, ')') : nullptr;
  return paren != nullptr && paren[1] == ' ' && (paren[2] == 'T' || paren[2] == 't');
}

std::string PtySession::RowText(int row) const { return Text(row, 0, impl_->cols); }

std::string PtySession::Text(int row, int col, int len) const {
  std::string out;
  for (int c = col; c < col + len && c < impl_->cols; ++c) AppendUtf8(out, CellChar(row, c));
  return out;
}

uint32_t PtySession::CellChar(int row, int col) const {
  VTermScreenCell cell;
  if (!impl_->GetCell(row, col, &cell)) return 0;
  const uint32_t ch = cell.chars[0];
  return (ch == 0 || ch == static_cast<uint32_t>(-1)) ? ' ' : ch;
}

int PtySession::CellAttr(int row, int col) const {
  VTermScreenCell cell;
  if (!impl_->GetCell(row, col, &cell)) return -1;
  int fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : impl_->PaletteIndex(cell.fg);
  int bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : impl_->PaletteIndex(cell.bg);
  // As xterm shows them by default: bold brightens a dark foreground, and
  // reverse video swaps the two colours.
  if (cell.attrs.bold && fg < 8) fg += 8;
  if (cell.attrs.reverse) std::swap(fg, bg);
  return (ConsoleColour(bg) << 4) | ConsoleColour(fg);
}

int PtySession::cursor_row() const { return impl_->cursor_row; }
int PtySession::cursor_col() const { return impl_->cursor_col; }
bool PtySession::cursor_visible() const { return impl_->cursor_visible; }

std::string PtySession::Dump() const {
  std::string out;
  char label[64];
  std::snprintf(label, sizeof label, "screen %dx%d, cursor (%d,%d) %s\n", impl_->rows, impl_->cols,
                impl_->cursor_row, impl_->cursor_col, impl_->cursor_visible ? "visible" : "hidden");
  out += label;
  for (int r = 0; r < impl_->rows; ++r) {
    std::snprintf(label, sizeof label, "%2d|", r);
    out += label;
    out += RowText(r);
    out += "|\n";
  }
  return out;
}

std::string PtySession::stderr_text() {
  impl_->Pump(0);
  if (!TestingWindowsBuild()) return impl_->stderr_text;
  std::string text;
  const std::string& raw = impl_->stderr_text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return text;
}

size_t PtySession::bytes_written() const { return impl_->bytes_written; }

bool PtySession::terminal_restored() const {
  termios t{};
  if (tcgetattr(impl_->slave, &t) != 0) return false;
  return (t.c_lflag & ICANON) != 0 && (t.c_lflag & ECHO) != 0;
}

}  // namespace tabrin::testsupport
