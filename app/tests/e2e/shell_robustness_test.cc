// The program against a hostile environment: resizes and floods of
// SIGWINCH while keys arrive, kills by every catchable signal, a terminal
// that hangs up, and a stop and continue from outside. Whatever happens, the
// screen is whole once things settle and the user's terminal gets its modes
// back.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <string>
#include <vector>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

// What a person sees: every cell's glyph and colours, and the cursor.
struct Screen {
  std::vector<std::string> rows;
  std::vector<int> attrs;
  bool cursor_visible = false;
  int cursor_row = 0;
  int cursor_col = 0;

  bool operator==(const Screen& other) const {
    return rows == other.rows && attrs == other.attrs && cursor_visible == other.cursor_visible &&
           (!cursor_visible || (cursor_row == other.cursor_row && cursor_col == other.cursor_col));
  }
};

class ShellRobustness : public ShellE2eTest {
 protected:
  static std::vector<std::string> Players(int n) {
    std::vector<std::string> names;
    for (int i = 1; i <= n; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "JUGADOR %03d", i);
      names.push_back(name);
    }
    return names;
  }

  // A table of 100 players whose index already exists, and the program
  // showing its first screen of them.
  void StartOnPlayers() {
    WriteTable(Players(100));
    if (!Exists("FIDEEN03.ntx")) {
      Start();
      ASSERT_TRUE(WaitForBrowse("JUGADOR 001")) << s_->Dump();
      s_->SendKeys("<Esc>");
      ASSERT_EQ(s_->WaitExit(), 0);
    }
    Start();
    ASSERT_TRUE(WaitForBrowse("JUGADOR 001")) << s_->Dump();
    ASSERT_TRUE(s_->WaitIdle());
  }

  Screen Shot() const {
    Screen shot;
    for (int row = 0; row < 25; ++row) {
      shot.rows.push_back(s_->RowText(row));
      for (int col = 0; col < 80; ++col) shot.attrs.push_back(s_->CellAttr(row, col));
    }
    shot.cursor_visible = s_->cursor_visible();
    shot.cursor_row = s_->cursor_row();
    shot.cursor_col = s_->cursor_col();
    return shot;
  }

  // The screen a fresh run shows after `keys`, sent one by one.
  Screen Reference(const std::string& keys) {
    Start();
    EXPECT_TRUE(WaitForBrowse("JUGADOR 001")) << s_->Dump();
    s_->SendKeys(keys);
    EXPECT_TRUE(s_->WaitIdle(300));
    Screen shot = Shot();
    s_->SendKeys("<Esc>");
    EXPECT_EQ(s_->WaitExit(), 0);
    return shot;
  }

  // Reads what the program wrote, without waiting.
  void Pump() {
    s_->WaitUntil([] { return false; }, 0);
  }

  // Ends the run with Esc and checks that it ended normally.
  void EndWithEsc() {
    s_->SendKeys("<Esc>");
    EXPECT_EQ(s_->WaitExit(), 0);
    EXPECT_TRUE(s_->terminal_restored());
  }
};

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

TEST_F(ShellRobustness, AThousandSigwinchWhileKeysArriveLeaveTheScreenAsTheKeysMakeIt) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Wine's console keeps its buffer when the Unix terminal is resized and draws "
                    "past the terminal's edge";
  StartOnPlayers();
  const std::string down = testsupport::KeyBytes("<Down>");
  int downs = 0;
  for (int i = 1; i <= 1000; ++i) {
    s_->Signal(SIGWINCH);
    if (i % 40 == 0) {
      s_->Send(down);
      ++downs;
    }
    if (i % 10 == 0) Pump();
  }
  ASSERT_TRUE(s_->WaitIdle(300, 15000));
  const Screen stormed = Shot();
  EndWithEsc();

  // 25 Downs: the highlight reached the window's last row and the list
  // scrolled by a few players.
  ASSERT_EQ(downs, 25);
  const Screen expected = Reference(Repeat("<Down>", downs));
  EXPECT_TRUE(stormed == expected) << "after the storm:\n"
                                   <<
      [&] {
        std::string s;
        for (const std::string& r : stormed.rows) s += r + "\n";
        return s;
      }() << "a quiet run:\n"
                                   << [&] {
                                        std::string s;
                                        for (const std::string& r : expected.rows) s += r + "\n";
                                        return s;
                                      }();
}

TEST_F(ShellRobustness, ShrinkingAndGrowingBackRepaintsTheWholeScreen) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Wine's console keeps its buffer when the Unix terminal is resized and draws "
                    "past the terminal's edge";
  StartOnPlayers();
  s_->SendKeys("<Down><Down><Down>");
  ASSERT_TRUE(s_->WaitIdle());
  const Screen before = Shot();

  // Smaller, settled, then back.
  s_->Resize(20, 60);
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(s_->Text(2, 0, 1), "╔");
  s_->Resize(25, 80);
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(Shot() == before) << s_->Dump();

  // Smaller and back at once: the program may see the two changes as one
  // signal and the old size, but the terminal has lost the cells that fell
  // off it.
  for (int i = 0; i < 5; ++i) {
    s_->Resize(12, 40);
    s_->Resize(25, 80);
    ASSERT_TRUE(s_->WaitIdle());
    EXPECT_TRUE(Shot() == before) << "round " << i << "\n" << s_->Dump();
  }

  // Keys after the resizes still move the highlight as before.
  s_->SendKeys("<Down>");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_FALSE(Shot() == before);
  s_->SendKeys("<Up>");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(Shot() == before) << s_->Dump();
  EndWithEsc();
}

TEST_F(ShellRobustness, ResizesWhileKeysArriveSettleOnTheRightScreen) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Wine's console keeps its buffer when the Unix terminal is resized and draws "
                    "past the terminal's edge";
  StartOnPlayers();
  const std::string down = testsupport::KeyBytes("<Down>");
  for (int i = 0; i < 30; ++i) {
    s_->Resize(i % 2 == 0 ? 24 : 30, i % 3 == 0 ? 79 : 100);
    s_->Send(down);
    Pump();
  }
  s_->Resize(25, 80);
  ASSERT_TRUE(s_->WaitIdle(300, 15000));
  const Screen resized = Shot();
  EndWithEsc();
  EXPECT_TRUE(resized == Reference(Repeat("<Down>", 30)));
}

// A kill by a signal the program can catch leaves the terminal as the user
// had it. The break signals cancel (exit status 0, the cancellation lines);
// the signals of a crash still end the process by that signal.
struct SignalCase {
  int signo;
  bool cancels;
};

// "TERM", "HUP"..., or "RT" and the number for a signal without a name.
std::string SignalName(int signo) {
  const char* name = sigabbrev_np(signo);
  return name != nullptr ? std::string(name) : "RT" + std::to_string(signo);
}

void PrintTo(const SignalCase& c, std::ostream* os) { *os << "SIG" << SignalName(c.signo); }

class ShellKilled : public ShellRobustness, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(ShellKilled, LeavesTheTerminalInItsNormalMode) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Unix signals: a Windows program gets none";
  // A crash signal must not leave a core file in the test's directory.
  rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  StartOnPlayers();
  const SignalCase c = GetParam();
  s_->Signal(c.signo);
  const int status = s_->WaitExit();
  EXPECT_TRUE(s_->terminal_restored()) << strsignal(c.signo);
  if (c.cancels) {
    EXPECT_EQ(status, 0) << strsignal(c.signo);
    const std::string err = s_->stderr_text();
    EXPECT_TRUE(err.starts_with("\nCancelled at: ")) << err;
    EXPECT_NE(err.find("TABRINL ("), std::string::npos) << err;
    // The screen is not cleared.
    EXPECT_EQ(s_->Text(1, 1, 19), "Elo Fide Enero 2003");
  } else {
    EXPECT_NE(status, 0) << strsignal(c.signo);
    EXPECT_NE(status, -1) << strsignal(c.signo) << ": still running";
  }
  EXPECT_TRUE(s_->cursor_visible());
  EXPECT_FALSE(Exists("error.log"));
}

INSTANTIATE_TEST_SUITE_P(
    EveryCatchableEnd, ShellKilled,
    ::testing::Values(
        SignalCase{SIGTERM, true}, SignalCase{SIGHUP, true}, SignalCase{SIGINT, true},
        SignalCase{SIGQUIT, true}, SignalCase{SIGSEGV, false}, SignalCase{SIGABRT, false},
        SignalCase{SIGBUS, false}, SignalCase{SIGFPE, false}, SignalCase{SIGILL, false},
        SignalCase{SIGTRAP, false}, SignalCase{SIGSYS, false}, SignalCase{SIGXCPU, false},
        SignalCase{SIGXFSZ, false}, SignalCase{SIGUSR1, false}, SignalCase{SIGUSR2, false},
        SignalCase{SIGALRM, false}, SignalCase{SIGVTALRM, false}, SignalCase{SIGPROF, false},
        SignalCase{SIGPIPE, false}, SignalCase{SIGIO, false}, SignalCase{SIGPWR, false},
        SignalCase{SIGSTKFLT, false}, SignalCase{SIGRTMIN + 1, false}, SignalCase{SIGRTMAX, false}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return SignalName(info.param.signo); });

// Ctrl+C is an ordinary key (PgDn); Ctrl+\, the break key, cancels.
TEST_F(ShellRobustness, CtrlCIsPgDnAndTheBreakKeyCancels) {
  StartOnPlayers();
  s_->Send("\x03");
  ASSERT_TRUE(s_->WaitUntil([&] {
    return s_->RowText(5).find("JUGADOR 001") == std::string::npos;
  })) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(s_->running());
  if (testsupport::TestingWindowsBuild()) {
    // Windows' break key is Ctrl+Break, which a Unix terminal cannot send to
    // Wine's console (and Ctrl+\ is no key there).
    testsupport::NoteWineLimit("Ctrl+Break: a Unix terminal cannot send it to Wine's console");
    EndWithEsc();
    return;
  }
  s_->Send("\x1c");
  EXPECT_EQ(s_->WaitExit(), 0);
  const std::string err = s_->stderr_text();
  EXPECT_TRUE(err.starts_with("\nCancelled at: ")) << err;
  // The main procedure is the outermost routine: the last line.
  const size_t last_line = err.rfind('\n', err.size() - 2);
  EXPECT_TRUE(err.substr(last_line + 1).starts_with("TABRINL (")) << err;
  EXPECT_TRUE(s_->terminal_restored());
}

// A break while the program reads no keys (the index is being built) waits
// for the next poll of the keyboard: the index is finished first, and a
// later run uses it.
TEST_F(ShellRobustness, BreakDuringTheIndexBuildTakesEffectAtTheNextPoll) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Wine's console on a Unix terminal cannot send Ctrl+Break";
  WriteTable(ManyPlayers());
  Start();
  ASSERT_TRUE(s_->WaitForText(12, 30, "Espere un momento...", 10000)) << s_->Dump();
  s_->Signal(SIGINT);
  EXPECT_EQ(s_->WaitExit(30000), 0);
  EXPECT_TRUE(s_->stderr_text().starts_with("\nCancelled at: ")) << s_->stderr_text();
  EXPECT_TRUE(s_->terminal_restored());
  ASSERT_TRUE(Exists("FIDEEN03.ntx"));

  Start();
  bool notice = false;
  ASSERT_TRUE(WaitForBrowseNotingNotice("JUGADOR 000001", &notice, 15000)) << s_->Dump();
  EXPECT_FALSE(notice);
  EndWithEsc();
}

// The dialogs hide the cursor; the program still ends on a blank white on
// blue screen with the normal cursor at the top left corner.
TEST_F(ShellRobustness, TheEndScreenAfterASearchIsBlankWithTheCursorAtTheTopLeft) {
  StartOnPlayers();
  s_->SendKeys("<F7>JUGADOR 05<Enter>");
  ASSERT_TRUE(s_->WaitUntil([&] {
    return s_->RowText(5).find("JUGADOR 001") == std::string::npos;
  })) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EndWithEsc();
  ExpectBlankScreen(0x17);
  EXPECT_TRUE(s_->cursor_visible());
  EXPECT_EQ(s_->cursor_row(), 0);
  EXPECT_EQ(s_->cursor_col(), 0);
}

// A signal that the program's parent ignores (as nohup does) is not made
// deadly by the program's own handlers.
TEST_F(ShellRobustness, ASignalIgnoredAtStartStaysIgnored) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "Unix signals: a Windows program gets none";
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction before {};
  sigaction(SIGUSR2, &ignore, &before);  // inherited across exec
  StartOnPlayers();
  sigaction(SIGUSR2, &before, nullptr);
  s_->Signal(SIGUSR2);
  ASSERT_TRUE(s_->WaitIdle(300));
  EXPECT_TRUE(s_->running());
  EndWithEsc();
}

TEST_F(ShellRobustness, StopFromOutsideRestoresTheTerminalAndContinueRepaintsAll) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "job control is Unix's: a Windows program is never stopped from outside";
  StartOnPlayers();
  s_->SendKeys("<Down><Down>");
  ASSERT_TRUE(s_->WaitIdle());
  const Screen before = Shot();

  s_->Signal(SIGTSTP);
  ASSERT_TRUE(s_->WaitUntil([&] { return s_->terminal_restored(); })) << "still in raw mode";
  ASSERT_TRUE(s_->running());
  // While it is stopped the terminal is the user's: what is typed is echoed
  // over the program's last row, as a shell's own output would be.
  s_->Send("zzzz");
  ASSERT_TRUE(s_->WaitForText(24, 0, "zzzz")) << s_->Dump();
  ASSERT_TRUE(s_->WaitUntil([&] { return s_->stopped(); }));

  const size_t written = s_->bytes_written();
  s_->Signal(SIGCONT);
  ASSERT_TRUE(s_->WaitUntil([&] { return !s_->terminal_restored(); })) << "raw mode not back";
  ASSERT_TRUE(s_->WaitIdle(300));
  EXPECT_GE(s_->bytes_written() - written, 25u * 80u) << "not a whole repaint";
  EXPECT_TRUE(Shot() == before) << s_->Dump();

  // The keys typed while stopped reach the program as keys ("z" does
  // nothing in the browse), and the program goes on as before.
  s_->SendKeys("<Up>");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_FALSE(Shot() == before);
  s_->SendKeys("<Down>");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(Shot() == before) << s_->Dump();
  EndWithEsc();
}

// SIGTTIN and SIGTTOU stop the program as SIGTSTP does: the user's
// terminal gets its modes back while it is stopped, and raw mode and the
// whole screen come back when it is continued.
TEST_F(ShellRobustness, BackgroundStopSignalsRestoreTheTerminalAndContinueRepaintsAll) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "job control is Unix's: a Windows program is never stopped from outside";
  StartOnPlayers();
  s_->SendKeys("<Down><Down>");
  ASSERT_TRUE(s_->WaitIdle());
  const Screen before = Shot();
  for (int signo : {SIGTTIN, SIGTTOU}) {
    s_->Signal(signo);
    ASSERT_TRUE(s_->WaitUntil([&] { return s_->terminal_restored(); }))
        << strsignal(signo) << ": still in raw mode";
    // Continued only once stopped: a SIGCONT that came before the stop
    // would be discarded by it.
    ASSERT_TRUE(s_->WaitUntil([&] { return s_->stopped(); })) << strsignal(signo);
    s_->Signal(SIGCONT);
    ASSERT_TRUE(s_->WaitUntil([&] { return !s_->terminal_restored(); }))
        << strsignal(signo) << ": raw mode not back";
    ASSERT_TRUE(s_->WaitIdle(300));
    EXPECT_TRUE(Shot() == before) << strsignal(signo) << "\n" << s_->Dump();
  }
  EndWithEsc();
}

// A cancellation whose standard error leads into a pipe that nobody reads
// any more: the lines cannot be written, and the run still ends with the
// status of a cancellation instead of dying of SIGPIPE.
TEST_F(ShellRobustness, ACancellationIntoAClosedPipeEndsWithItsStatus) {
  StartOnPlayers();
  s_->CloseStderr();
  s_->Send("\x1c");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_TRUE(s_->terminal_restored());
}

// Quit from an alert raised while the cursor was hidden (here inside F7):
// the terminal's cursor, shown again at the end, stands where the program's
// cursor stands after Quit, at the top left of the blank screen, so the
// shell's prompt starts there.
TEST_F(ShellRobustness, QuitFromAnAlertWithTheCursorHiddenLeavesItAtTheTopLeft) {
  WriteTable(Players(10));
  std::fclose(std::fopen(Path("FIDEEN03.ntx").c_str(), "wb"));  // unusable: not indexed
  Start();
  ASSERT_TRUE(WaitForBrowse("JUGADOR 001")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("<F7>");
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("J<Enter>");
  ASSERT_TRUE(WaitForScreen("Workarea not indexed")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_FALSE(s_->cursor_visible());
  s_->SendKeys("q");
  EXPECT_EQ(s_->WaitExit(), 1);
  EXPECT_TRUE(s_->terminal_restored());
  EXPECT_TRUE(s_->cursor_visible());
  EXPECT_EQ(s_->cursor_row(), 0);
  EXPECT_EQ(s_->cursor_col(), 0);
}

// The terminal going away while the program waits for a key: the pty's
// master side is closed, as when a terminal window is shut. The program
// ends as a cancellation, at once, instead of polling a dead keyboard.
TEST_F(ShellRobustness, ATerminalThatHangsUpEndsTheProgramAsACancellation) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "a hang-up ends Wine itself; its Windows counterpart, closing the console "
                    "window, is an event Wine's console on a Unix terminal cannot send";
  WriteTable(Players(100));
  // Once with the index built, so that the timed run below does not build it.
  Start();
  ASSERT_TRUE(WaitForBrowse("JUGADOR 001")) << s_->Dump();
  EndWithEsc();
  s_.reset();

  int master = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  int err_pipe[2];
  ASSERT_EQ(pipe(err_pipe), 0);
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  ASSERT_GE(pid, 0) << std::strerror(errno);
  if (pid == 0) {
    dup2(err_pipe[1], STDERR_FILENO);
    close(err_pipe[0]);
    close(err_pipe[1]);
    if (chdir(dir_.path().c_str()) != 0) _exit(126);
    setenv("TERM", "xterm-256color", 1);
    setenv("LANG", "C.UTF-8", 1);
    testsupport::ExecProgramToTest();
    _exit(127);
  }
  close(err_pipe[1]);
  // Whatever fails below, no child and no descriptor outlives the test.
  bool reaped_child = false;
  struct Cleanup {
    pid_t pid;
    const bool& reaped;
    int& master;
    int err;
    ~Cleanup() {
      if (!reaped) {
        kill(pid, SIGKILL);
        int st = 0;
        waitpid(pid, &st, 0);
      }
      if (master >= 0) close(master);
      close(err);
    }
  } cleanup{pid, reaped_child, master, err_pipe[0]};

  // Read until the browse has been drawn and the program waits.
  std::string out;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    pollfd p{master, POLLIN, 0};
    const int quiet_ms = out.find("JUGADOR 001") == std::string::npos ? 5000 : 300;
    if (poll(&p, 1, quiet_ms) <= 0) break;
    char buf[8192];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
  ASSERT_NE(out.find("JUGADOR 001"), std::string::npos) << out;

  close(master);
  master = -1;
  int status = 0;
  pid_t reaped = 0;
  for (int i = 0; i < 500 && reaped == 0; ++i) {
    reaped = waitpid(pid, &status, WNOHANG);
    if (reaped == 0) usleep(10000);
  }
  ASSERT_NE(reaped, 0) << "the program still ran 5 s after its terminal hung up";
  reaped_child = true;
  std::string err;
  char buf[4096];
  ssize_t n;
  while ((n = read(err_pipe[0], buf, sizeof buf)) > 0) err.append(buf, static_cast<size_t>(n));
  ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(err.starts_with("\nCancelled at: ")) << err;
  EXPECT_FALSE(Exists("error.log"));
}

}  // namespace
}  // namespace tabrin::app
