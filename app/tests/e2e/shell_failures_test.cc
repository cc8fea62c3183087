// Every failure the start-up and the browse can meet, as the failure alert
// shows it, and what each answer leads to.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "app/tests/e2e/shell_e2e_fixture.h"

namespace tabrin::app {
namespace {

class ShellFailures : public ShellE2eTest {
 protected:
  // The box of an alert with the given rows and columns, drawn in W+/R.
  void ExpectBox(int top, int left, int bottom, int right) {
    EXPECT_EQ(s_->CellChar(top, left), U'┌') << s_->Dump();
    EXPECT_EQ(s_->CellChar(top, right), U'┐');
    EXPECT_EQ(s_->CellChar(bottom, left), U'└');
    EXPECT_EQ(s_->CellChar(bottom, right), U'┘');
    EXPECT_EQ(s_->CellChar(top + 1, left), U'│');
    EXPECT_EQ(s_->CellChar(top, left + 1), U'─');
    EXPECT_EQ(Attr(top, left), 0x4F);
    EXPECT_EQ(Attr(bottom - 1, right - 1), 0x4F);
    EXPECT_NE(s_->CellChar(top - 1, left), U'┌');
  }
  // The "Workarea not in use" alert of the index step `step` offers only
  // Quit; taking it ends the program with status 1.
  void ExpectNotInUseThenQuit(const std::string& step) {
    const std::string first = step + "(         0) Error DBCMD/2001  Workarea not in";
    ASSERT_TRUE(s_->WaitForText(10, 12, first)) << s_->Dump();
    ASSERT_TRUE(s_->WaitIdle());
    EXPECT_EQ(s_->Text(11, 26, 29), "use: " + step + " Arguments: ()");
    ExpectBox(9, 10, 14, 69);
    EXPECT_EQ(s_->Text(13, 11, 58), std::string(26, ' ') + " Quit " + std::string(26, ' '));
    EXPECT_EQ(Attr(13, 37), 0x1F);
    // Left and Right do nothing, Esc brings the alert back at once.
    s_->SendKeys("<Left><Right><Esc>");
    ASSERT_TRUE(s_->WaitIdle());
    EXPECT_EQ(s_->Text(10, 12, first.size()), first);
    s_->SendKeys("q");
    EXPECT_EQ(s_->WaitExit(), 1);
    ExpectBlankScreen(0x13);
    EXPECT_EQ(s_->cursor_row(), 0);
    EXPECT_EQ(s_->cursor_col(), 0);
    EXPECT_TRUE(s_->terminal_restored());
  }
};

TEST_F(ShellFailures, MissingTableRetriesUntilTheFileAppears) {
  Start();
  const std::string line1 = "OPENTABLE(         0) Error DBFNTX/1001  Open error:";
  ASSERT_TRUE(s_->WaitForText(10, 14, line1)) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  // Over the title screen.
  EXPECT_EQ(s_->Text(1, 1, 19), "Elo Fide Enero 2003");
  EXPECT_EQ(s_->Text(24, 70, 3), "Esc");
  ExpectBox(9, 12, 15, 67);
  EXPECT_EQ(s_->Text(11, 27, 26), "FIDEEN03.dbf Arguments: ()");
  EXPECT_EQ(s_->Text(12, 34, 13), "(DOS Error 2)");
  EXPECT_EQ(s_->Text(14, 27, 26), " Quit    Retry    Default ");
  for (int col = 27; col <= 32; ++col) EXPECT_EQ(Attr(14, col), 0x1F) << col;
  for (int col = 33; col <= 52; ++col) EXPECT_EQ(Attr(14, col), 0x4F) << col;
  EXPECT_FALSE(s_->cursor_visible());
  // Right and Left move the highlight, wrapping round.
  s_->SendKeys("<Left>");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(Attr(14, 44), 0x1F);
  EXPECT_EQ(Attr(14, 27), 0x4F);
  s_->SendKeys("<Right>");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(Attr(14, 27), 0x1F);

  s_->SendKeys("r");  // still missing: the alert comes back
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(s_->Text(10, 14, line1.size()), line1);
  EXPECT_EQ(Attr(14, 27), 0x1F);
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 2);

  WriteTable(SmallList());
  s_->SendKeys("R");
  ASSERT_TRUE(WaitForBrowse("ALONSO, ZENON")) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);

  const std::string trace = Read("trace.log");
  EXPECT_EQ(CountOf(trace, "Called from: \r\n"), 2) << trace;
  EXPECT_EQ(CountOf(trace,
                    ">>>OPENTABLE(         0) Error DBFNTX/1001  Open error: "
                    "FIDEEN03.dbf Arguments: ()<<<\r\n\r\n"),
            2)
      << trace;
  EXPECT_EQ(CountOf(trace, std::string(30, ' ') + "OPENTABLE(    0)\r\n" + std::string(30, ' ') +
                               "TABRINL("),
            2)
      << trace;
  EXPECT_FALSE(Exists("error.log"));
}

TEST_F(ShellFailures, MissingTableDefaultThenQuitWritesTheErrorLog) {
  Start();
  ASSERT_TRUE(WaitForScreen("Open error:")) << s_->Dump();
  s_->SendKeys("d");
  ExpectNotInUseThenQuit("INDEXBUILD");

  const std::string log = Read("error.log");
  EXPECT_TRUE(log.starts_with(std::string(31, '*') + " Error log file ")) << log;
  EXPECT_NE(log.find("Date Format is :dd-mm-yy\r\n"), std::string::npos);
  EXPECT_NE(log.find("Color is :BG/B,N/W,N/N,N/N,N/W\r\n"), std::string::npos);
  // No table is open: the work-area heading is followed by empty lines only.
  EXPECT_NE(log.find("Detalaid Work Area Items" + std::string(28, '=') + "\r\n\r\n\r\n" +
                     std::string(20, '+')),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("Subsystem Call: DBCMD\r\n   System Code: 2001\r\nDefault Status: False\r\n"
                     "   Description: Workarea not in use\r\n     Operation: INDEXBUILD\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find(" Trace Through\r\nINDEXBUILD           : 0" + std::string(19, ' ') +
                     "\r\nTABRINL              : "),
            std::string::npos)
      << log;
  // 25 rows of 80 cells between bars; the lines of the quit path are in it.
  int rows = 0;
  for (size_t at = log.find("\r\n|"); at != std::string::npos; at = log.find("\r\n|", at + 1)) {
    const size_t end = log.find("\r\n", at + 2);
    EXPECT_EQ(end - at - 2, 82u);
    ++rows;
  }
  EXPECT_EQ(rows, 25);
  EXPECT_NE(log.find("Called from INDEXBUILD(0)"), std::string::npos);
  // The index was missing: the notice was up when the step failed.
  EXPECT_NE(log.find("Espere un momento..."), std::string::npos);
  EXPECT_TRUE(log.ends_with("+" + std::string(80, '-') + "+\r\n\r\n\r\n"));
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 2);
}

TEST_F(ShellFailures, MissingTableWithAnIndexFileFailsAtClearingTheIndexList) {
  std::fclose(std::fopen(Path("FIDEEN03.ntx").c_str(), "wb"));
  Start();
  ASSERT_TRUE(WaitForScreen("Open error:")) << s_->Dump();
  s_->SendKeys("d");
  ExpectNotInUseThenQuit("INDEXCLEAR");
  // Right over the title screen: no notice was shown.
  const std::string log = Read("error.log");
  EXPECT_NE(log.find("Called from INDEXCLEAR(0)"), std::string::npos) << log;
  EXPECT_EQ(log.find("Espere"), std::string::npos) << log;
}

// Logs that cannot be written take nothing else away: the alert comes back
// on Retry and Quit still ends the run.
TEST_F(ShellFailures, LogsThatCannotBeWrittenAreSkipped) {
  std::filesystem::create_directory(Path("error.log"));
  Start();
  const std::string line1 = "OPENTABLE(         0) Error DBFNTX/1001  Open error:";
  ASSERT_TRUE(s_->WaitForText(10, 14, line1)) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 1);
  std::filesystem::remove(Path("trace.log"));
  s_->SendKeys("r");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(s_->Text(10, 14, line1.size()), line1) << s_->Dump();
  EXPECT_EQ(s_->Text(12, 34, 13), "(DOS Error 2)");
  EXPECT_FALSE(Exists("trace.log"));
  s_->SendKeys("q");
  EXPECT_EQ(s_->WaitExit(), 1);
  ExpectBlankScreen(0x13);
  EXPECT_EQ(s_->cursor_row(), 0);
  EXPECT_EQ(s_->cursor_col(), 0);
  EXPECT_TRUE(std::filesystem::is_directory(Path("error.log")));
  EXPECT_FALSE(Exists("trace.log"));
}

TEST_F(ShellFailures, TableHeldElsewhereIsGivenUpWithoutAnOpenAlert) {
  WriteTable(SmallList());
  if (testsupport::TestingWindowsBuild()) {
    // Windows' sharing rules are Wine's own, not flock: the table is held by
    // a first copy of the program, and the second is refused with code 32.
    // The first has built the index, so the step that fails is the one for
    // an index that exists.
    auto first = testsupport::PtySession::Start({.dir = dir_.path()});
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->WaitUntil([&] {
      return first->RowText(5).find("ALONSO") != std::string::npos;
    })) << first->Dump();
    Start();
    ExpectNotInUseThenQuit("INDEXCLEAR");
    EXPECT_EQ(CountOf(Read("trace.log"), "Open error"), 0);
    EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 1);
    first->SendKeys("<Esc>");
    EXPECT_EQ(first->WaitExit(), 0);
    return;
  }
  const int fd = open(Path("FIDEEN03.dbf").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
  Start();
  ExpectNotInUseThenQuit("INDEXBUILD");
  EXPECT_EQ(CountOf(Read("trace.log"), "Open error"), 0);
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 1);
  close(fd);
}

TEST_F(ShellFailures, DamagedHeaderOffersAllThreeWithoutADosLine) {
  WriteTable(SmallList());
  Patch("FIDEEN03.dbf", 0, "\x05");
  Start();
  ASSERT_TRUE(s_->WaitForText(10, 14, "OPENTABLE(         0) Error DBFNTX/1012  Corruption"))
      << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(s_->Text(11, 22, 36), "detected: FIDEEN03.dbf Arguments: ()");
  EXPECT_FALSE(ScreenHas("DOS Error"));
  ExpectBox(9, 12, 14, 66);
  EXPECT_EQ(s_->Text(13, 26, 26), " Quit    Retry    Default ");
  s_->SendKeys("r");
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas("Corruption"));
  s_->SendKeys("d");
  ExpectNotInUseThenQuit("INDEXBUILD");
}

TEST_F(ShellFailures, BadFieldTypeRetryGivesUpLikeDefault) {
  WriteTable(SmallList());
  Patch("FIDEEN03.dbf", 32 + 11, "X");
  Start();
  ASSERT_TRUE(WaitForScreen("Corruption")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas(" Quit    Retry    Default "));
  s_->SendKeys("r");
  ExpectNotInUseThenQuit("INDEXBUILD");
}

TEST_F(ShellFailures, MissingMemoFile) {
  WriteTable(SmallList(), 0x83);
  Start();
  ASSERT_TRUE(WaitForScreen("Open error:")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas("FIDEEN03.dbt Arguments: ()")) << s_->Dump();
  EXPECT_FALSE(ScreenHas("DOS Error"));
  EXPECT_TRUE(ScreenHas(" Quit    Retry    Default "));
  s_->SendKeys("d");
  ExpectNotInUseThenQuit("INDEXBUILD");
}

TEST_F(ShellFailures, RecordsBeyondTheEndOfTheFileOfferOnlyQuit) {
  WriteTable(SmallList());
  SetRecordCount(10);
  // An empty index is unusable without a report: the browse follows record
  // numbers and reaches the missing records.
  std::fclose(std::fopen(Path("FIDEEN03.ntx").c_str(), "wb"));
  Start();
  ASSERT_TRUE(WaitForScreen("Read error")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  // Over the rows the browse drew before it reached the missing record.
  EXPECT_TRUE(ScreenHas("ZAPATA, ALONSO")) << s_->Dump();
  // The message is 60 characters; its last blank within the first 58 is the 58th
  // character, so only "()" goes to the second line.
  EXPECT_EQ(s_->Text(10, 11, 57), "SKIP(         0) Error DBFNTX/1010  Read error Arguments:")
      << s_->Dump();
  EXPECT_EQ(s_->Text(11, 10, 59), std::string(29, ' ') + "()" + std::string(28, ' '));
  EXPECT_EQ(s_->Text(13, 36, 6), " Quit ");
  EXPECT_FALSE(ScreenHas("Retry"));
  EXPECT_FALSE(ScreenHas("Default"));
  EXPECT_TRUE(ScreenHas(" Quit "));
  s_->SendKeys("Q");
  EXPECT_EQ(s_->WaitExit(), 1);
  ExpectBlankScreen(0x13);
  EXPECT_NE(Read("error.log").find("   Description: Read error\r\n"), std::string::npos);
}

TEST_F(ShellFailures, IndexThatCannotBeOpenedThenDefaultRunsInRecordOrder) {
  WriteTable(SmallList());
  std::filesystem::create_directory(Path("FIDEEN03.ntx"));
  Start();
  ASSERT_TRUE(WaitForScreen("Open error:")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas("Error DBFNTX/1003  Open error:")) << s_->Dump();
  EXPECT_TRUE(ScreenHas("FIDEEN03.ntx Arguments: ()")) << s_->Dump();
  EXPECT_FALSE(ScreenHas("DOS Error"));
  EXPECT_TRUE(ScreenHas(" Quit    Retry    Default "));
  s_->SendKeys("d");
  ASSERT_TRUE(WaitForBrowse("ZAPATA, ALONSO")) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 1);
}

TEST_F(ShellFailures, ZeroLengthIndexRunsInRecordOrderAndF7IsNotIndexed) {
  WriteTable(SmallList());
  std::fclose(std::fopen(Path("FIDEEN03.ntx").c_str(), "wb"));
  Start();
  ASSERT_TRUE(WaitForBrowse("ZAPATA, ALONSO")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(Read("trace.log"), "");
  s_->SendKeys("<F7>");
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("A<Enter>");
  ASSERT_TRUE(s_->WaitForText(10, 12, "SEEK(         0) Error DBFNTX/1020  Workarea not indexed"))
      << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(s_->Text(11, 34, 13), "Arguments: ()");
  EXPECT_EQ(s_->Text(13, 31, 17), " Quit    Default ");
  EXPECT_EQ(Attr(13, 31), 0x1F);
  s_->SendKeys("d");
  ASSERT_TRUE(s_->WaitUntil([&] { return !ScreenHas("Workarea not indexed"); })) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_EQ(s_->RowText(5).find("ZAPATA, ALONSO") != std::string::npos, true) << s_->Dump();
  s_->SendKeys("<Esc>");
  EXPECT_EQ(s_->WaitExit(), 0);
  EXPECT_EQ(CountOf(Read("trace.log"), "Called from: "), 1);
}

// The error log describes the run as it stood at the failure: the insert
// mode the user left the entry field in, and the open table without index.
TEST_F(ShellFailures, QuitFromF7WithoutIndexLogsTheInsertModeAndTheOpenTable) {
  WriteTable(SmallList());
  std::fclose(std::fopen(Path("FIDEEN03.ntx").c_str(), "wb"));
  Start();
  ASSERT_TRUE(WaitForBrowse("ZAPATA, ALONSO")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("<F7>");
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("<Ins>A<Enter>");
  ASSERT_TRUE(WaitForScreen("Workarea not indexed")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  s_->SendKeys("q");
  EXPECT_EQ(s_->WaitExit(), 1);
  const std::string log = Read("error.log");
  EXPECT_NE(log.find("\r\nInsert is :On\r\n"), std::string::npos) << log;
  EXPECT_NE(
      log.find("\r\n   Work Area No.: 1\r\n   Alias Alias  : FIDEEN03\r\n  Current Recno : 1\r\n"
               "  Current Filter: \r\n   Relation Exp.: \r\n     Index Order: 0\r\n"
               "      Ative Key : \r\n\r\n\r\n+"),
      std::string::npos)
      << log;
  EXPECT_NE(log.find(" Trace Through\r\nSEEK                 : 0"), std::string::npos) << log;
}

TEST_F(ShellFailures, KeyOfLengthZeroOffersOnlyQuit) {
  WriteTable(SmallList(), 0x03, /*name_width=*/0);
  Start();
  ASSERT_TRUE(WaitForScreen("Data width")) << s_->Dump();
  ASSERT_TRUE(s_->WaitIdle());
  EXPECT_TRUE(ScreenHas("INDEXBUILD(         0) Error DBFNTX/1026  Data width")) << s_->Dump();
  EXPECT_TRUE(ScreenHas("error Arguments: ()")) << s_->Dump();
  EXPECT_FALSE(ScreenHas("Retry"));
  EXPECT_FALSE(ScreenHas("Default"));
  s_->SendKeys("<Enter>");
  EXPECT_EQ(s_->WaitExit(), 1);
  ExpectBlankScreen(0x13);
  EXPECT_TRUE(Exists("error.log"));
}

}  // namespace
}  // namespace tabrin::app
