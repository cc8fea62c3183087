// The harness run against small shell programs: if these fail, every
// end-to-end test's verdict is worthless.
#include "testsupport/e2e_pty_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace tabrin::testsupport {
namespace {

// Runs `script` with /bin/sh in place of the program under test. Callers declare the TempDir
// before the session: locals are destroyed in reverse order, so the child is killed before its
// working directory is removed.
std::unique_ptr<PtySession> Shell(const std::string& script, const TempDir& dir) {
  PtySession::Options o;
  o.dir = dir.path();
  o.binary = "/bin/sh";
  o.args = {"-c", script};
  return PtySession::Start(o);
}

// The table also holds plain text: in "a<b" the "<" opens no key name and stands for itself. The
// bytes for <A-c> are written as two adjacent literals because a hex escape takes every hex digit
// that follows, so "\x1bc" would be read as one number.
TEST(KeyBytesTest, SendsWhatXtermSends) {
  struct Case {
    const char* keys;
    std::string bytes;
  } cases[] = {
      {"<Enter>", "\r"},
      {"<Esc>", "\x1b"},
      {"<Tab>", "\t"},
      {"<S-Tab>", "\x1b[Z"},
      {"<BS>", "\x7f"},
      {"<C-BS>", "\x08"},
      {"<Up>", "\x1b[A"},
      {"<Down>", "\x1b[B"},
      {"<Right>", "\x1b[C"},
      {"<Left>", "\x1b[D"},
      {"<Home>", "\x1b[H"},
      {"<End>", "\x1b[F"},
      {"<PgUp>", "\x1b[5~"},
      {"<PgDn>", "\x1b[6~"},
      {"<Ins>", "\x1b[2~"},
      {"<Del>", "\x1b[3~"},
      {"<C-Left>", "\x1b[1;5D"},
      {"<C-Right>", "\x1b[1;5C"},
      {"<C-Home>", "\x1b[1;5H"},
      {"<C-End>", "\x1b[1;5F"},
      {"<C-PgUp>", "\x1b[5;5~"},
      {"<C-PgDn>", "\x1b[6;5~"},
      {"<F1>", "\x1bOP"},
      {"<F4>", "\x1bOS"},
      {"<F5>", "\x1b[15~"},
      {"<F6>", "\x1b[17~"},
      {"<F7>", "\x1b[18~"},
      {"<F8>", "\x1b[19~"},
      {"<F10>", "\x1b[21~"},
      {"<F11>", "\x1b[23~"},
      {"<F12>", "\x1b[24~"},
      {"<C-a>", "\x01"},
      {"<C-z>", "\x1a"},
      {"<A-c>",
       "\x1b"
       "c"},
      {"<lt>", "<"},
      {"a<b", "a<b"},
      {"kasp<Enter>", "kasp\r"},
      {"ñ", "\xc3\xb1"},
      {"<F7>x<F8>", "\x1b[18~x\x1b[19~"},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyBytes(c.keys), c.bytes) << c.keys;
}

TEST(PtySessionTest, ReadsColoursAsConsoleAttributes) {
  TempDir dir;
  auto s = Shell(
      "printf '\\033[31;44mA\\033[0mB\\033[93;106mC\\033[0;1;32mD\\033[0;7;34;43mE"
      "\\033[0;38;5;9;48;5;4mF\\033[0;38;2;250;250;90mG'; sleep 5",
      dir);
  ASSERT_NE(s, nullptr);
  ASSERT_TRUE(s->WaitForText(0, 0, "ABCDEFG")) << s->Dump();
  // Escape sequences number red 1 and blue 4, the console red 4 and blue 1, so 31;44 becomes (1 <<
  // 4) | 4 = 0x14.
  EXPECT_EQ(s->CellAttr(0, 0), 0x14);         // red on blue
  EXPECT_EQ(s->CellAttr(0, 1), 0x07);         // default: light grey on black
  EXPECT_EQ(s->CellAttr(0, 2), 0xBE);         // yellow on bright cyan
  EXPECT_EQ(s->CellAttr(0, 3), 0x0A);         // bold green shows bright
  EXPECT_EQ(s->CellAttr(0, 4), 0x16);         // reverse: blue on brown becomes brown on blue
  EXPECT_EQ(s->CellAttr(0, 5), 0x1C);         // 256-colour indices: bright red on blue
  // The RGB sequence sets the foreground alone, so the mask leaves the background bits out of the
  // check.
  EXPECT_EQ(s->CellAttr(0, 6) & 0x0F, 0x0E);  // RGB: nearest of the 16, yellow
  EXPECT_EQ(s->CellAttr(1, 0), 0x07);         // untouched cell
}

TEST(PtySessionTest, KeepsUtf8SplitAcrossReadsWhole) {
  TempDir dir;
  // U+2550 (a double box line) in two writes, far enough apart to be two reads.
  auto s = Shell("printf '\\342\\225'; sleep 0.3; printf '\\220x'; sleep 5", dir);
  ASSERT_NE(s, nullptr);
  // The x stands in column 1 only when the three bytes before it have filled a single cell.
  ASSERT_TRUE(s->WaitForText(0, 1, "x")) << s->Dump();
  EXPECT_EQ(s->CellChar(0, 0), 0x2550u);
  EXPECT_EQ(s->Text(0, 0, 2), "\xe2\x95\x90x");
}

TEST(PtySessionTest, FollowsCursorPositionAndVisibility) {
  TempDir dir;
  auto s = Shell(
      "printf '\\033[5;10H\\033[?25l'; sleep 0.2; printf '\\033[?25h\\033[25;80H'; sleep 5", dir);
  ASSERT_NE(s, nullptr);
  // Escape sequences count from 1 and the harness from 0, so 5;10 is row 4, column 9. Both
  // conditions are awaited together because the move comes before the hiding and may be seen
  // first; the script's pause then keeps the cursor hidden long enough to be noticed.
  ASSERT_TRUE(s->WaitUntil([&] { return s->cursor_row() == 4 && !s->cursor_visible(); }));
  EXPECT_EQ(s->cursor_col(), 9);
  ASSERT_TRUE(s->WaitUntil([&] { return s->cursor_visible(); }));
  EXPECT_EQ(s->cursor_row(), 24);
  EXPECT_EQ(s->cursor_col(), 79);
}

TEST(PtySessionTest, EachKeyArrivesAsItsOwnRead) {
  TempDir dir;
  // Raw mode: each read returns what one write sent; print the size of each.
  auto s = Shell(
      "stty raw -echo opost onlcr; echo ready;"
      "for i in 1 2 3; do dd bs=64 count=1 2>/dev/null | wc -c; done; stty sane",
      dir);
  ASSERT_NE(s, nullptr);
  // "ready" is printed after stty, so the keys meet a terminal already in raw mode. In canonical
  // mode the first read would wait for a line end.
  ASSERT_TRUE(s->WaitForText(0, 0, "ready"));
  s->SendKeys("<Esc><F7>x");
  EXPECT_EQ(s->WaitExit(), 0);
  // Each dd makes one read, so wc prints the size of one key: 1 for Esc, 5 for F7 (ESC [ 1 8 ~), 1
  // for x. Comparing two cells, digit and blank, keeps a count such as 16 from passing as 1.
  EXPECT_EQ(s->Text(1, 0, 2), "1 ") << s->Dump();
  EXPECT_EQ(s->Text(2, 0, 2), "5 ") << s->Dump();
  EXPECT_EQ(s->Text(3, 0, 2), "1 ") << s->Dump();
}

TEST(PtySessionTest, ReportsExitStatusStderrAndEnvironment) {
  TempDir dir;
  auto s = Shell(
      "printf '%s|%s|%s|' \"$TERM\" \"$LC_ALL\" \"$(pwd)\"; stty size; echo oops >&2; exit 3", dir);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->WaitExit(), 3);
  EXPECT_FALSE(s->running());
  EXPECT_EQ(s->stderr_text(), "oops\n");
  // Searched for rather than compared whole, since RowText pads the row with blanks. The closing
  // "25 80" comes from stty, which asks the pty itself and so checks the default size.
  EXPECT_NE(s->RowText(0).find("xterm-256color|C.UTF-8|" + dir.path() + "|25 80"),
            std::string::npos)
      << s->Dump();
  EXPECT_GT(s->bytes_written(), 0u);
}

// The raw case comes first to show that the answer can be false. Both sessions are waited for
// before asking, as the terminal's mode means something only once the program has ended.
TEST(PtySessionTest, TellsWhetherTheTerminalWasRestored) {
  TempDir dir;
  auto left_raw = Shell("stty raw -echo", dir);
  ASSERT_NE(left_raw, nullptr);
  EXPECT_EQ(left_raw->WaitExit(), 0);
  EXPECT_FALSE(left_raw->terminal_restored());

  auto restored = Shell("stty raw -echo; stty sane", dir);
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->WaitExit(), 0);
  EXPECT_TRUE(restored->terminal_restored());
}

TEST(PtySessionTest, ResizeReachesTheProgram) {
  TempDir dir;
  auto s = Shell("trap 'stty size; exit 0' WINCH; echo ready; while :; do sleep 0.05; done", dir);
  ASSERT_NE(s, nullptr);
  // The trap is set before "ready" is printed. A resize sent earlier could go unnoticed, as WINCH
  // is ignored by default, and the loop would then run until WaitExit gave up.
  ASSERT_TRUE(s->WaitForText(0, 0, "ready"));
  s->Resize(30, 100);
  EXPECT_EQ(s->WaitExit(), 0);
  EXPECT_EQ(s->Text(1, 0, 6), "30 100") << s->Dump();
}

TEST(PtySessionTest, NeverWaitsPastItsTimeouts) {
  TempDir dir;
  auto s = Shell("while :; do printf x; sleep 0.01; done", dir);
  ASSERT_NE(s, nullptr);
  // A time-out gives -1 and leaves the program running, which the checks after it depend on. With
  // an x about every 10 ms, the 150 ms of quiet never comes.
  EXPECT_EQ(s->WaitExit(200), -1);
  EXPECT_FALSE(s->WaitIdle(150, 300));  // never quiet
  EXPECT_FALSE(s->WaitForText(10, 0, "never", 100));
  EXPECT_TRUE(s->running());
  s->Signal(SIGTERM);
  // SIGTERM is 15, so the status is 143.
  EXPECT_EQ(s->WaitExit(), 128 + SIGTERM);
}

TEST(PtySessionTest, DestructorKillsARunningChild) {
  TempDir dir;
  // A program that ignores the polite signals.
  auto s = Shell("trap '' TERM HUP INT; sleep 30", dir);
  ASSERT_NE(s, nullptr);
  // Signals ignored by the shell stay ignored in the sleep it starts, so TERM, HUP and INT end
  // neither. The test passes once the destructor returns.
  s.reset();
  SUCCEED();
}

}  // namespace
}  // namespace tabrin::testsupport
