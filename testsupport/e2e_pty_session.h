// End-to-end test harness: runs the real tabrin binary in a pseudo-terminal
// (forkpty) of 25x80 with TERM=xterm-256color, feeds all it writes into a
// libvterm emulator, and lets a test send the bytes a real xterm sends for
// each key and look at the emulator's cells, colours, cursor and the exit
// status.
//
// Typical use:
//   TempDir dir;                      // a fresh directory, removed afterwards
//   WriteSomeTable(dir.path() + "/FIDEEN03.dbf");
//   auto s = PtySession::Start({.dir = dir.path()});
//   ASSERT_TRUE(s->WaitForText(3, 1, "JUG"));
//   s->SendKeys("<F7>kasp<Enter>");
//   ASSERT_TRUE(s->WaitIdle());
//   EXPECT_EQ(s->CellAttr(5, 3), 0x70);
//   s->SendKeys("<Esc>");
//   EXPECT_EQ(s->WaitExit(), 0);
#ifndef TABRIN_TESTSUPPORT_E2E_PTY_SESSION_H_
#define TABRIN_TESTSUPPORT_E2E_PTY_SESSION_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin::testsupport {

// A fresh temporary directory (mkdtemp), removed with its contents when the
// object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

// The bytes xterm sends for a key written in angle-bracket notation:
// "<Enter>", "<Esc>", "<Tab>", "<S-Tab>", "<BS>", "<C-BS>", "<Up>", "<Down>",
// "<Left>", "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>", "<Ins>",
// "<Del>", "<C-Left>", "<C-Right>", "<C-Home>", "<C-End>", "<C-PgUp>",
// "<C-PgDn>", "<F1>".."<F12>", "<C-a>".."<C-z>", "<A-c>" (Alt+letter), "<lt>"
// for a literal "<". Any other character stands for itself (UTF-8 text is
// sent as typed, so "ñ" sends its two UTF-8 bytes).
std::string KeyBytes(std::string_view keys);

// The program the end-to-end tests run. By default the native tabrin
// (TABRIN_BINARY). The same tests run a second time against the Windows
// build when the environment names it: TABRIN_E2E_WINDOWS is then
// "LAUNCHER|PROGRAM|WINEPREFIX", the launcher being wine, the program
// tabrin.exe and the prefix the Wine prefix to run it in (empty: Wine's
// default).
struct ProgramUnderTest {
  std::string launcher;  // empty: `binary` runs by itself
  std::string binary;
  std::string wine_prefix;
  // The command line that starts it: the launcher (if any), the binary and
  // `args`.
  std::vector<std::string> Command(const std::vector<std::string>& args = {}) const;
};
const ProgramUnderTest& ProgramToTest();
// For a test that starts the program itself in a child it forked (on
// descriptors of its own making): sets the child's environment as
// PtySession does for the program under test and executes it in place of
// the child. Returns only when that fails.
void ExecProgramToTest();
// True while the tests run against the Windows build (under Wine).
bool TestingWindowsBuild();
// A time-out for the program under test: Wine starts a program and draws
// several times slower than the native build does, on a busy machine more
// so, so waits against the Windows build are longer.
int Patience(int ms);
// Where Wine's console cannot show what a Windows console would, a test run
// against the Windows build checks what it can and says what it left out in
// one line of its output, through this.
void NoteWineLimit(std::string_view what);
// The bits of a blank screen's attribute bytes that a test can check: all
// of them, except against the Windows build, where only the foreground's.
// Wine's console, passing a write on to a Unix terminal, resets the
// terminal's colours to set a light grey foreground and then leaves out a
// background it believes unchanged, so the background of such cells is
// lost on the terminal (not in the console). Notes the limit when there is
// one.
int BlankAttrBitsShown();

class PtySession {
 public:
  struct Options {
    // (Every member has an initialiser so that designated initialisers such
    // as {.dir = d} compile without -Wmissing-field-initializers warnings.)
    std::string dir{};                // working directory of the program
    std::string binary{};             // default: ProgramToTest()
    std::vector<std::string> args{};  // extra arguments
    int rows = 25;
    int cols = 80;
    std::string term = "xterm-256color";
    std::string lang = "C.UTF-8";    // LANG / LC_ALL of the child
    bool separate_stderr = true;     // stderr to a pipe, read by stderr_text()
    std::vector<std::string> env{};  // extra NAME=value entries for the child
    // When >= 0 and the tests run as root: the child drops to this user (and
    // group `gid`) before it starts the program.
    int uid = -1;
    int gid = -1;
  };

  // Starts the program; returns nullptr (and fails the test) when forkpty
  // fails.
  static std::unique_ptr<PtySession> Start(const Options& options);
  ~PtySession();  // kills the child if it still runs

  // ---- Input --------------------------------------------------------------
  void Send(std::string_view bytes);
  // Sends each key of `keys` (KeyBytes notation) as its own write, with a
  // short pause between keys so that each arrives in a burst of its own.
  void SendKeys(std::string_view keys);
  // Sends all of `keys` in one write (keys typed ahead / held down).
  void SendBurst(std::string_view keys);
  void Resize(int rows, int cols);
  void Signal(int signo);

  // ---- Waiting (each pumps the program's output into the emulator) ---------
  // (Against the Windows build every time-out is Patience(timeout_ms), and
  // the quiet time of WaitIdle twice as long.)
  // Until `pred` holds or `timeout_ms` passes; returns whether it held.
  bool WaitUntil(const std::function<bool()>& pred, int timeout_ms = 5000);
  // Until the text (UTF-8) stands at (row, col).
  bool WaitForText(int row, int col, std::string_view utf8, int timeout_ms = 5000);
  // Until the program has written nothing for `quiet_ms`.
  bool WaitIdle(int quiet_ms = 150, int timeout_ms = 5000);
  // Until the program ends; its exit status, 128 + signal when killed, or
  // -1 on time-out.
  int WaitExit(int timeout_ms = 5000);
  bool running() const;
  // Whether the program is stopped by job control (SIGSTOP and friends) and
  // not yet continued.
  bool stopped() const;

  // ---- The emulated screen ---------------------------------------------------
  // Row `row` as UTF-8, all columns (blank cells as spaces).
  std::string RowText(int row) const;
  // Columns [col, col + len) of `row` as UTF-8.
  std::string Text(int row, int col, int len) const;
  // The Unicode code point shown in the cell.
  uint32_t CellChar(int row, int col) const;
  // The cell's colours as a console attribute byte: foreground index 0-15 in
  // bits 0-3, background index 0-15 in bits 4-7 (e.g. 0x13 cyan on blue), in
  // the console's colour order: 0 black, 1 blue, 2 green, 3 cyan, 4 red,
  // 5 magenta, 6 brown, 7 light grey, 8-15 their bright forms. The terminal's
  // default colours count as 7 on 0; colours given as 256-colour indices or
  // RGB count as the nearest of the 16.
  int CellAttr(int row, int col) const;
  int cursor_row() const;
  int cursor_col() const;
  bool cursor_visible() const;
  // The whole screen, one line per row, for failure messages.
  std::string Dump() const;

  // ---- Around the program ----------------------------------------------------
  // What the program wrote to standard error so far (separate_stderr). The
  // Windows build ends its lines with CR LF, as Windows programs do; they
  // come back here as LF, so that the tests compare the same text.
  std::string stderr_text();
  // Closes the reading end of the program's standard error pipe, as when
  // the program's output is piped into a reader that has ended: its next
  // write there fails with EPIPE (separate_stderr).
  void CloseStderr();
  // Total bytes the program wrote to the terminal so far.
  size_t bytes_written() const;
  // Whether the pty's line discipline is back in canonical mode with echo
  // (the user's terminal restored). Meaningful after the program ended.
  bool terminal_restored() const;

 private:
  PtySession() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tabrin::testsupport

#endif  // TABRIN_TESTSUPPORT_E2E_PTY_SESSION_H_
