// A whole run as the user sees it: the title screen, the first-run notice
// while the index is built, the browse, and the blank screen after Esc.
#include <sys/stat.h>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

using ShellRun = ShellE2eTest;

// Runs the program in a terminal session and checks the screen, the exit status and the files left
// behind. A file is stamped before a run and again after the exit, and SameStamp compares both its
// bytes and its modification time to the nanosecond, so rewriting a file with identical contents
// still counts as a change. The first test runs the program twice in one directory: the index that
// the first run builds is what the second must reuse, so the order of the two halves matters. The
// other test covers a table without records.
struct FileStamp {
  std::string bytes;
  timespec mtime{};
};

FileStamp Stamp(const std::string& path, const std::string& bytes) {
  struct stat st {};
  stat(path.c_str(), &st);
  return {bytes, st.st_mtim};
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.bytes == b.bytes && a.mtime.tv_sec == b.mtime.tv_sec &&
         a.mtime.tv_nsec == b.mtime.tv_nsec;
}

TEST_F(ShellRun, FirstRunBuildsTheIndexBehindTheNoticeAndEscLeavesABlankScreen) {
  WriteTable(ManyPlayers());
  const FileStamp table = Stamp(Path("FIDEEN03.dbf"), Read("FIDEEN03.dbf"));
  Start();

  ASSERT_TRUE(s_->WaitForText(12, 28, "│ Espere un momento... │", 10000)) << s_->Dump();
  std::string line;
  // The box is 24 cells wide: two corners around 22 dashes, in columns 28 to 51. The dash takes
  // several bytes in UTF-8, so the line is appended piece by piece. The box is checked before the
  // wait for the browse, which takes its place on the screen.
  for (int i = 0; i < 22; ++i) line += "─";
  EXPECT_EQ(s_->Text(11, 28, 24), "┌" + line + "┐");
  EXPECT_EQ(s_->Text(13, 28, 24), "└" + line + "┘");
  EXPECT_EQ(Attr(12, 30), 0x82);
  EXPECT_EQ(Attr(11, 28), 0x82);

  ASSERT_TRUE(WaitForBrowse("JUGADOR 000001")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(Exists("FIDEEN03.ntx"));

  // Title line, frame and key hints.
  EXPECT_EQ(s_->RowText(1),
            " Elo Fide Enero 2003" + std::string(25, ' ') + "Tabrin vKorvane2.00, 2003, K.Lurm. ");
  for (int col = 0; col < 80; ++col) {
    EXPECT_EQ(Attr(1, col), 0x30) << col;
    EXPECT_EQ(s_->CellChar(0, col), U' ') << col;
    EXPECT_EQ(Attr(0, col), 0x13) << col;
  }
  EXPECT_EQ(s_->CellChar(2, 0), U'╔');
  EXPECT_EQ(s_->CellChar(2, 79), U'╗');
  EXPECT_EQ(s_->CellChar(23, 0), U'╚');
  EXPECT_EQ(s_->CellChar(23, 79), U'╝');
  EXPECT_EQ(s_->CellChar(12, 0), U'║');
  EXPECT_EQ(Attr(23, 40), 0x13);
  EXPECT_EQ(s_->RowText(24), " F7 Buscar   F8 Buscar texto" + std::string(42, ' ') + "Esc Salir ");
  struct Span {
    int from, to, attr;
  };
  // Both ends of a span are inclusive, and together the spans cover columns 0 to 79 without a gap.
  // Key names have 0x30, their labels 0x17 and the space between 0x13: F7 fills columns 1 and 2,
  // "Buscar" columns 4 to 9.
  for (Span span : {Span{0, 0, 0x13},
                    {1, 2, 0x30},
                    {3, 3, 0x13},
                    {4, 9, 0x17},
                    {10, 12, 0x13},
                    {13, 14, 0x30},
                    {15, 15, 0x13},
                    {16, 27, 0x17},
                    {28, 69, 0x13},
                    {70, 72, 0x30},
                    {73, 73, 0x13},
                    {74, 78, 0x17},
                    {79, 79, 0x13}}) {
    for (int col = span.from; col <= span.to; ++col) {
      EXPECT_EQ(Attr(24, col), span.attr) << col;
    }
  }

  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  ExpectBlankScreen(0x17);
  EXPECT_EQ(s_->cursor_row(), 0);
  EXPECT_EQ(s_->cursor_col(), 0);
  EXPECT_TRUE(s_->cursor_visible());
  EXPECT_TRUE(s_->terminal_restored());
  EXPECT_TRUE(Exists("trace.log"));
  EXPECT_EQ(Read("trace.log"), "");
  EXPECT_FALSE(Exists("error.log"));
  EXPECT_TRUE(SameStamp(Stamp(Path("FIDEEN03.dbf"), Read("FIDEEN03.dbf")), table));

  // The second run reuses the index without a notice and leaves it as it
  // was; a stale trace log is emptied.
  const FileStamp index = Stamp(Path("FIDEEN03.ntx"), Read("FIDEEN03.ntx"));
  std::FILE* stale = std::fopen(Path("trace.log").c_str(), "wb");
  std::fputs("old entry\r\n", stale);
  // Closing flushes the buffered line to disk, so the old entry is really there when the program
  // starts.
  std::fclose(stale);
  Start();
  bool notice = false;
  ASSERT_TRUE(WaitForBrowseNotingNotice("JUGADOR 000001", &notice, 10000)) << s_->Dump();
  EXPECT_FALSE(notice);
  EXPECT_EQ(Read("trace.log"), "");
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_TRUE(SameStamp(Stamp(Path("FIDEEN03.ntx"), Read("FIDEEN03.ntx")), index));
  EXPECT_TRUE(SameStamp(Stamp(Path("FIDEEN03.dbf"), Read("FIDEEN03.dbf")), table));
}

// No key is sent here: the program has to end by itself, with the status and blank screen that Esc
// gives.
TEST_F(ShellRun, AnEmptyTableEndsAtOnceAsAfterEsc) {
  WriteTable({});
  Start();
  EXPECT_EQ(s_->WaitExit(10000), 0) << s_->Dump();
  ExpectBlankScreen(0x17);
  EXPECT_EQ(Read("trace.log"), "");
}

}  // namespace
}  // namespace tabrin::app
