// PosixTerminal on a pseudo-terminal: refusals, raw mode and its restore,
// output, input with the Esc timeout, signals, mouse and resizing.
#include "screen/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "screen/key_codes.h"

namespace tabrin::screen {
namespace {

// A pseudo-terminal pair: the test plays the terminal on the master side,
// the PosixTerminal sits on the slave.
class Pty {
 public:
  // O_NOCTTY keeps the pair from becoming the test process's controlling terminal. The slave can
  // be opened only after grantpt and unlockpt succeed; if a step fails, slave_ stays -1 and ok()
  // tells the test. The size is set here because opening a PosixTerminal already checks it.
  explicit Pty(int rows = 25, int cols = 80) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    }
    SetSize(rows, cols);
  }
  ~Pty() {
    CloseMaster();
    if (slave_ >= 0) close(slave_);
  }
  bool ok() const { return master_ >= 0 && slave_ >= 0; }
  int slave() const { return slave_; }

  // The size belongs to the pair, so setting it on the master changes what the slave reports. The
  // pair is nobody's controlling terminal, so no SIGWINCH follows from this; a test that resizes
  // has to raise it itself.
  void SetSize(int rows, int cols) {
    winsize ws{};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(cols);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // ASSERT_EQ leaves only this helper, so after a short write the test is marked failed but its
  // remaining lines still run.
  void Type(std::string_view bytes) {
    ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Everything the program wrote until it has been quiet for `quiet_ms`.
  std::string Output(int quiet_ms = 50) {
    std::string out;
    char buf[4096];
    pollfd p{master_, POLLIN, 0};
    // The quiet time starts afresh after each chunk, so a call lasts at least quiet_ms unless the
    // read fails or ends. Output read here is used up, and the next call returns only what was
    // written since.
    while (poll(&p, 1, quiet_ms) > 0) {
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      out.append(buf, static_cast<size_t>(n));
    }
    return out;
  }
  // Closing the master is how a test hangs up on the slave. The -1 keeps the destructor from
  // closing the same descriptor again.
  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// Passes the terminal type and locale explicitly, so these do not depend on the variables of the
// shell that runs the tests; nullptr plays an unset variable.
PosixTerminal::Environment Env(const char* term = "xterm-256color",
                               const char* locale = "C.UTF-8") {
  PosixTerminal::Environment env;
  env.term = term;
  env.locale = locale;
  return env;
}

// A fatal gtest assertion cannot be used in a function that returns a value, so a refusal is only
// recorded here, and the callers must check for null before using the result.
std::unique_ptr<PosixTerminal> OpenOn(Pty& pty, const PosixTerminal::Environment& env = Env()) {
  std::string error;
  auto t = PosixTerminal::OpenOn(pty.slave(), pty.slave(), env, &error);
  EXPECT_NE(t, nullptr) << error;
  return t;
}

TEST(PosixTerminalTest, RefusesWithOneClearLine) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::string error;
  // Neither end of a pipe is a terminal, yet the message names standard input: the input is
  // reported first.
  EXPECT_EQ(PosixTerminal::OpenOn(fds[0], fds[1], Env(), &error), nullptr);
  EXPECT_EQ(error, "tabrin needs a terminal: standard input is not a terminal");
  close(fds[0]);
  close(fds[1]);

  Pty pty;
  ASSERT_TRUE(pty.ok());
  EXPECT_EQ(PosixTerminal::OpenOn(pty.slave(), pty.slave(), Env(nullptr), &error), nullptr);
  EXPECT_NE(error.find("set TERM"), std::string::npos) << error;
  EXPECT_EQ(PosixTerminal::OpenOn(pty.slave(), pty.slave(), Env("dumb"), &error), nullptr);
  EXPECT_NE(error.find("TERM=dumb"), std::string::npos) << error;

  // One row short of the minimum while the columns just fit, so the row count alone causes the
  // refusal.
  Pty small(24, 80);
  EXPECT_EQ(PosixTerminal::OpenOn(small.slave(), small.slave(), Env(), &error), nullptr);
  EXPECT_EQ(error,
            "tabrin needs a terminal of at least 25 rows by 80 columns; this one has 24 rows by "
            "80 columns");
  EXPECT_EQ(error.find('\n'), std::string::npos);
}

TEST(PosixTerminalTest, RawModeWhileOpenAndModesBackAfterwards) {
  Pty pty(30, 100);
  ASSERT_TRUE(pty.ok());
  termios before{};
  ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
  {
    auto t = OpenOn(pty);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->rows(), 30);
    EXPECT_EQ(t->cols(), 100);
    termios raw{};
    ASSERT_EQ(tcgetattr(pty.slave(), &raw), 0);
    // With ISIG off Ctrl+C arrives as byte 3 instead of raising SIGINT, with IXON off Ctrl+S and
    // Ctrl+Q arrive as bytes, and with ICRNL off Enter stays a carriage return.
    EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(raw.c_iflag & (IXON | ICRNL | INLCR), 0u);
    t->Restore();
    EXPECT_NE(pty.Output().find("\x1b[?25h"), std::string::npos);
    t->Restore();  // twice is harmless
    EXPECT_EQ(pty.Output(), "");
  }
  termios after{};
  ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

TEST(PosixTerminalTest, PresentSendsOnlyWhatChanged) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  auto t = OpenOn(pty);
  ASSERT_NE(t, nullptr);
  CellGrid grid(25, 80);
  const Rect all{0, 0, 24, 79};
  t->Present(grid, all, CursorState{0, 0, 1, true});
  // Nothing is known of the screen before the first paint, so all 25 * 80 = 2000 cells go out, at
  // one byte or more each.
  EXPECT_GE(pty.Output().size(), 25u * 80u);
  grid.at(3, 5) = Cell{0xA8, 0x13};  // ¿, cyan on blue
  // Row 3, column 5 become 4;6 because the escape sequence counts from 1. Attribute 0x13 gives
  // foreground 3 (36) and background 1 (44), byte 0xA8 goes out as the two UTF-8 bytes of its
  // character, and the cursor then returns to the top left.
  t->Present(grid, Rect{3, 5, 3, 5}, CursorState{0, 0, 1, true});
  // Output processing on the pty is left as it was, so no byte is added.
  EXPECT_EQ(pty.Output(), "\x1b[4;6H\x1b[36;44m\xc2\xbf\x1b[H");
  // The rectangle only bounds the search for changes: the cells and cursor match what was sent
  // last, so not even a cursor move is written.
  t->Present(grid, all, CursorState{0, 0, 1, true});
  EXPECT_EQ(pty.Output(), "");
}

TEST(PosixTerminalTest, CharsetFollowsTheLocale) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  struct LocaleCase {
    const char* locale;
    OutputCharset charset;
  };
  for (const LocaleCase& c :
       {LocaleCase{"C.UTF-8", OutputCharset::kUtf8},
        LocaleCase{"es_ES.utf8@euro", OutputCharset::kUtf8},
        LocaleCase{"es_ES.ISO-8859-1", OutputCharset::kLatin1},
        LocaleCase{"C", OutputCharset::kAscii}, LocaleCase{nullptr, OutputCharset::kAscii}}) {
    // Each terminal is destroyed at the end of its turn, so the next one opens on a pty whose
    // modes have been put back.
    auto t = OpenOn(pty, Env("xterm", c.locale));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->output_charset(), c.charset) << (c.locale ? c.locale : "(unset)");
  }
}

TEST(PosixTerminalTest, PollDecodesKeysAndWaitsOutALoneEsc) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  auto t = OpenOn(pty);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Poll(0), std::nullopt);
  EXPECT_EQ(t->Poll(20), std::nullopt);

  // Three keys in one write: the sequence for F7, then byte 3, which is PgDn here, then the
  // carriage return of Enter. Poll hands them out one per call, in order.
  pty.Type("\x1b[18~\x03\r");
  for (int code : {key::kF7, key::kPgDn, key::kEnter}) {
    auto e = t->Poll(1000);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, InputEvent::Kind::kKey);
    EXPECT_EQ(e->code, code);
  }

  pty.Type("\x1b");
  EXPECT_EQ(t->Poll(0), std::nullopt);  // may still become a sequence
  auto e = t->Poll(1000);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->code, key::kEsc);

  // The literal is split because c is a hex digit: written as one, the escape would take it in as
  // part of the number.
  pty.Type(
      "\x1b"
      "c");
  e = t->Poll(1000);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kCancel);
}

TEST(PosixTerminalTest, BreakSignalsCancel) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  auto t = OpenOn(pty);
  ASSERT_NE(t, nullptr);
  for (int signo : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // The key is typed before the signal is raised, so the cancel coming out first shows that
    // signals go ahead of waiting input. raise returns only after the handler has run, so the
    // signal is already noted when Poll starts.
    pty.Type("x");
    raise(signo);
    auto e = t->Poll(1000);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, InputEvent::Kind::kCancel) << signo;  // before the key
    e = t->Poll(1000);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->code, 'x');
  }
}

TEST(PosixTerminalTest, LostTerminalIsAHangup) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  auto t = OpenOn(pty);
  ASSERT_NE(t, nullptr);
  pty.Type("\x1b");
  // Waits until the Esc can be read on the slave; otherwise Poll(0) might find nothing, and the
  // Esc would not yet be held when the master closes.
  pollfd ready{pty.slave(), POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 1000), 1);
  EXPECT_EQ(t->Poll(0), std::nullopt);  // read, and waiting for more
  pty.CloseMaster();
  auto e = t->Poll(1000);  // the Esc read before the hang-up is not lost
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->code, key::kEsc);
  // The hang-up is lasting: a second unlimited wait reports it again instead of blocking.
  for (int i = 0; i < 2; ++i) {
    e = t->Poll(-1);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, InputEvent::Kind::kHangup);
  }
}

TEST(PosixTerminalTest, MouseOnlyWhileAskedFor) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  auto t = OpenOn(pty);
  ASSERT_NE(t, nullptr);
  t->SetMouseReporting(true);
  EXPECT_EQ(pty.Output(), "\x1b[?1000h\x1b[?1006h");
  // Button 0 pressed at column 12, row 7, both counted from 1, which gives row 6 and column 11 in
  // the event. The final M marks a press, a small m a release.
  pty.Type("\x1b[<0;12;7M");
  auto e = t->Poll(1000);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(e->code, key::kMouseLeftDown);
  EXPECT_EQ(e->row, 6);
  EXPECT_EQ(e->col, 11);
  t->SetMouseReporting(false);
  EXPECT_EQ(pty.Output(), "\x1b[?1006l\x1b[?1000l");
  // A report arriving after reporting was turned off must vanish whole, not turn into an Esc and
  // typed characters.
  pty.Type("\x1b[<0;12;7m");
  EXPECT_EQ(t->Poll(100), std::nullopt);
}

TEST(PosixTerminalTest, ResizeRepaintsClippedThenWhole) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  auto t = OpenOn(pty);
  ASSERT_NE(t, nullptr);
  CellGrid grid(25, 80, Cell{'#', 0x17});
  t->Present(grid, Rect{0, 0, 24, 79}, CursorState{24, 79, 1, true});
  pty.Output();

  pty.SetSize(20, 60);
  raise(SIGWINCH);
  // The repaint is done inside Poll, even one that does not wait, and yields no event. The grid
  // last presented is drawn again without another Present.
  EXPECT_EQ(t->Poll(0), std::nullopt);
  std::string out = pty.Output();
  // rfind from position 0 can match only at the start, so this checks that the reset and the clear
  // come before any cell.
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), '#'), 20 * 60);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);  // the cursor is off the screen
  EXPECT_EQ(t->rows(), 25);                             // the layer's size never changes

  pty.SetSize(25, 80);
  raise(SIGWINCH);
  EXPECT_EQ(t->Poll(0), std::nullopt);
  out = pty.Output();
  // The cells cut off at 20 by 60 are back, 2000 instead of 1200, so the clipped paint lost
  // nothing of the grid. The cursor at 24,79 fits again and is placed at 25;80.
  EXPECT_EQ(std::count(out.begin(), out.end(), '#'), 25 * 80);
  EXPECT_NE(out.find("\x1b[25;80H"), std::string::npos);

  // The same size again: it may have been smaller in between (two changes
  // whose signals came as one), so the screen is painted whole again.
  raise(SIGWINCH);
  EXPECT_EQ(t->Poll(0), std::nullopt);
  out = pty.Output();
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(std::count(out.begin(), out.end(), '#'), 25 * 80);
}

}  // namespace
}  // namespace tabrin::screen
