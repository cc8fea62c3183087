/*
 * Raises failure reports through ProgramFailureHandler against a scripted terminal and compares
 * the answer or exit status, the screen, the trace log, the error log and standard error with
 * exact expectations. A test queues its keys first, because Raise reads them while it runs; Raise
 * then either returns an answer or throws ProgramEnded with the status. The routine frames on the
 * console's chain supply the "Called from" lines, so the frame the fixture pushes shows up in the
 * expected texts. The two tests that call BuildErrorLog directly check the report's layout without
 * raising anything.
 */
#include "app/failure_handler.h"

#include <gtest/gtest.h>

#include <regex>

#include "app/error_log.h"
#include "app/system_message_box.h"
#include "app/tests/app_fixture.h"
#include "app/trace_log.h"
#include "screen/key_codes.h"

namespace tabrin::app {
namespace {

namespace key = screen::key;

// 79 characters long. The quit test appends the 14 characters of " (DOS Error 2)" to get 93, so a
// changed text also moves the point where the message wraps in the screen dump.
const char kMissingM[] =
    "OPENTABLE(         0) Error DBFNTX/1001  Open error: FIDEEN03.dbf Arguments: ()";

class FailureHandlerTest : public AppFixture {
 protected:
  FailureHandlerTest() : handler_(app_), main_(console().chain(), "TABRINL", 40) {
    StartTraceLog(app_.env, app_.LogPath(kTraceLogName));
    console().SetColor("BG/B");
    console().Clear();
    console().WriteAt(10, 2, "marker");
    console().WriteAt(24, 1, "F7 Buscar");
    // Leaving the cursor on the last row matters to the quit test: each line break written from
    // here scrolls the screen up by one row.
    console().WriteAt(24, 13, "F8 Buscar texto");  // the cursor ends at (24, 28)
  }
  // Raises `report`; the status the program ended with, or -1 when the
  // handler answered (the answer then in `answer_`).
  int RaiseAndEnd(const data::FailureReport& report) {
    // When ProgramEnded is thrown the assignment never happens, so answer_ keeps its earlier value
    // and is meaningful only after a result of -1.
    try {
      answer_ = handler_.Raise(report);
    } catch (const ProgramEnded& e) {
      return e.status;
    }
    return -1;
  }

  ProgramFailureHandler handler_;
  screen::RoutineFrame main_;
  data::Answer answer_ = data::Answer::kRetry;
};

TEST_F(FailureHandlerTest, FileInUseElsewhereIsGivenUpSilently) {
  data::FailureReport r = MissingTable();
  // No key is queued for this call, and the unchanged present count shows that the default was
  // given without drawing an alert.
  r.os_code = 32;
  const int presents = terminal().present_count();
  EXPECT_EQ(handler_.Raise(r), data::Answer::kDefault);
  EXPECT_EQ(terminal().present_count(), presents);
  EXPECT_EQ(ReadLog(kTraceLogName), "");
  // Without default it is shown like any other failure.
  r.can_default = false;
  terminal().PushKey('r');
  EXPECT_EQ(handler_.Raise(r), data::Answer::kRetry);
  EXPECT_NE(ReadLog(kTraceLogName), "");
}

TEST_F(FailureHandlerTest, RetryAndDefaultAnswerAndEachShowingIsTraced) {
  terminal().PushKey('R');
  EXPECT_EQ(handler_.Raise(MissingTable()), data::Answer::kRetry);
  // Esc and a click outside make the alert come back at once.
  terminal().PushKey(key::kEsc);
  terminal().PushMouse(key::kMouseLeftDown, 0, 0);
  terminal().PushKey('d');
  EXPECT_EQ(handler_.Raise(MissingTable()), data::Answer::kDefault);
  EXPECT_EQ(handler_.depth(), 0);
  EXPECT_EQ(console().chain().depth(), 1u);  // only TABRINL is left

  const std::string entry = std::string("[FALLO] (") + "%LINE%" +
                            ") Called from: \r\n"
                            "                              OPENTABLE(    0)\r\n"
                            "                              TABRINL(   40)\r\n"
                            ">>>" +
                            kMissingM + "<<<\r\n\r\n";
  // The line number inside FALLO depends on the handler's source, so it is replaced by a fixed
  // mark before comparing. The lines of OPENTABLE and TABRINL come from the test's own data and
  // stay exact.
  const std::string log = std::regex_replace(
      ReadLog(kTraceLogName), std::regex(R"(\[FALLO\] \( *\d+\))"), "[FALLO] (%LINE%)");
  // Two entries for two calls of Raise: the alert's returns after Esc and after the click add
  // none.
  EXPECT_EQ(log, entry + entry);
  // The screen under the alert is back.
  EXPECT_EQ(screen_.Text(10, 2, 6), "marker");
  EXPECT_EQ(screen_.AttrAt(12, 30), 0x13);
}

TEST_F(FailureHandlerTest, AFailureOfferingNeitherAnswerOnlyQuits) {
  // Left and Right do nothing with one choice; Esc brings the alert back.
  terminal().PushKeys({key::kLeft, key::kRight, key::kEsc, key::kSpace});
  // Space picks the only choice once Esc has brought the alert back. A status of -1 here would
  // mean that the handler had answered instead of quitting.
  EXPECT_EQ(RaiseAndEnd(NotInUse()), 1);
  EXPECT_EQ(app_.exit_status, 1);
}

TEST_F(FailureHandlerTest, QuitClearsTheScreenAndWritesTheErrorLog) {
  F_INI(console(), app_.area, app_.settings);
  int alerts = 0;
  // The checkpoint stands in the queue before the q, so it looks at the screen while the alert is
  // waiting for its key. The count checked afterwards proves that it ran.
  terminal().PushCheckpoint([&] {
    ++alerts;
    EXPECT_EQ(screen_.Text(14, 27, 6), " Quit ");
  });
  terminal().PushKey('q');
  EXPECT_EQ(RaiseAndEnd(MissingTable()), 1);
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(app_.exit_status, 1);
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(screen_.RowText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(screen_.AttrAt(row, 0), 0x13);
    EXPECT_EQ(screen_.AttrAt(row, 79), 0x13);
  }
  EXPECT_EQ(console().cursor_row(), 0);
  EXPECT_EQ(console().cursor_col(), 0);
  EXPECT_GE(terminal().restore_count(), 1);

  std::string log = ReadLog(kErrorLogName);
  // Date, time and free memory change from run to run.
  const std::regex variable(
      "(              Date: )\\d\\d-\\d\\d-\\d\\d\r\n(              Time: )\\d\\d:\\d\\d:\\d\\d"
      "\r\n( Avaliavle Memory :)\\d+\r\n");
  // Without this check a changed header would leave the replacement with nothing to do, and the
  // failure would show up only as a mismatch in the long comparison below.
  ASSERT_TRUE(std::regex_search(log, variable)) << log;
  log = std::regex_replace(log, variable, "$1DATE\r\n$2TIME\r\n$3MEM\r\n");

  const std::string crlf = "\r\n";
  // The log is compared byte for byte, so the spelling of the labels, the padding and the blank
  // lines here must change together with BuildErrorLog. No table is open, so the work area heading
  // is followed directly by the next section.
  std::string expected =
      std::string(31, '*') + " Error log file " + std::string(32, '*') + crlf + crlf + crlf + crlf +
      "              Date: DATE\r\n"
      "              Time: TIME\r\n"
      " Avaliavle Memory :MEM\r\n"
      "     Current Area :1\r\n" +
      std::string(26, '-') + " Enviromental Information " + std::string(27, '-') + crlf + crlf +
      "Exact is :Off\r\n"
      "Fixed is :Off\r\n"
      "Decimals is at :2\r\n"
      "Date Format is :dd-mm-yy\r\n"
      "Epoch is :1900\r\n"
      "Path is :\r\n"
      "Default is :\r\n"
      "Exclusive is :On\r\n"
      "SoftSeek is :Off\r\n"
      "Unique is :Off\r\n"
      "Deleted is :On\r\n"
      "Cancel is :On\r\n"
      "Debug is :True\r\n"
      "Color is :BG/B,N/W,N/N,N/N,N/W\r\n"
      "Cursor is :1\r\n"
      "Console is :On\r\n"
      "Alternate is :Off\r\n"
      "AltFile is :\r\n"
      "Device is :SCREEN\r\n"
      "Printer is :False\r\n"
      "PrintFile is :PRN\r\n"
      "Margin is :0\r\n"
      "Bell is :Off\r\n"
      "Confirm is :Off\r\n"
      "Escape is :On\r\n"
      "Insert is :Off\r\n"
      "Intensity is :On\r\n"
      "Scoreboard is :On\r\n"
      "Delimeters is :Off\r\n"
      "Delimchars em :::\r\n"
      "Wrap is :On\r\n"
      "Message is :0\r\n"
      "MCenter is :Off\r\n" +
      crlf + crlf + std::string(27, '=') + "Detalaid Work Area Items" + std::string(28, '=') +
      crlf + crlf + crlf + std::string(20, '+') + " Internal Error Handling Information  " +
      std::string(21, '+') + crlf + crlf +
      "Subsystem Call: DBFNTX\r\n"
      "   System Code: 1001\r\n"
      "Default Status: True\r\n"
      "   Description: Open error\r\n"
      "     Operation: \r\n"
      "     Arguments:\r\n"
      " Involved File: FIDEEN03.dbf\r\n"
      "Dos Error Code: 2\r\n"
      "\r\n"
      " Trace Through\r\n"
      "OPENTABLE            : 0                   \r\n"
      "TABRINL              : 40                  \r\n"
      "\r\n\r\n"
      " Video Screen Dump \r\n"
      "\r\n\r\n"
      "+" +
      std::string(80, '-') +
      "+\r\n"
      "\r\n";
  // The screen as it stood once the lines were written: everything moved up
  // by five rows (two line breaks, the message's wrap and two "Called
  // from" lines).
  const std::string m = std::string(kMissingM) + " (DOS Error 2)";
  // 79 + 14 characters: the first 80 fill row 21 and the other 13 go to row 22.
  ASSERT_EQ(m.size(), 93u);
  // The dump holds the screen before it was cleared, although the screen itself is blank by now.
  // With five rows of scrolling the marker goes from row 10 to 5 and the key line from 24 to 19.
  // Each replace swaps equal lengths, so every row stays 80 wide.
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[5].replace(2, 6, "marker");
  rows[19].replace(1, 9, "F7 Buscar");
  rows[19].replace(13, 15, "F8 Buscar texto");
  rows[21] = m.substr(0, 80);
  rows[22].replace(0, 13, m.substr(80));
  rows[23].replace(0, 24, "Called from OPENTABLE(0)");
  rows[24].replace(0, 23, "Called from TABRINL(40)");
  for (const std::string& row : rows) expected += "|" + row + "|\r\n";
  expected += "+" + std::string(80, '-') + "+\r\n\r\n\r\n";
  EXPECT_EQ(log, expected);
}

TEST_F(FailureHandlerTest, TheErrorLogDescribesTheOpenTable) {
  // Checked through the builder: a table open with its index.
  ErrorLogData d;
  // In the order of the printed lines: area number, alias, record number, filter, relation, index
  // order and key.
  d.areas.push_back({1, "FIDEEN03", 17, "", "", 1, "UPPER(JUG)"});
  d.trace = {{"DBSKIP", 0}};
  const std::string log = BuildErrorLog(d);
  const std::string block = std::string(27, '=') + "Detalaid Work Area Items" +
                            std::string(28, '=') +
                            "\r\n\r\n"
                            "   Work Area No.: 1\r\n"
                            "   Alias Alias  : FIDEEN03\r\n"
                            "  Current Recno : 17\r\n"
                            "  Current Filter: \r\n"
                            "   Relation Exp.: \r\n"
                            "     Index Order: 1\r\n"
                            "      Ative Key : UPPER(JUG)\r\n"
                            "\r\n"
                            "\r\n" +
                            std::string(20, '+');
  // The block ends with the plus signs of the next heading, so anything printed between the
  // table's entry and that heading would fail the search.
  EXPECT_NE(log.find(block), std::string::npos) << log;
  // The data carries no failure report here, which is why the subsystem and the code are printed
  // as question marks and the default status as False.
  EXPECT_NE(log.find("Subsystem Call: ???\r\n   System Code: ???\r\nDefault Status: False\r\n"),
            std::string::npos);
}

TEST(ErrorLog, HeadingsFollowTheirOwnWidthsOnAWiderConsole) {
  // The first two headings keep 79 columns; the later ones and the dump's
  // bars follow the console's last column.
  ErrorLogData d;
  // Columns count from zero, so 99 means 100 columns: the bars get 100 dashes, while the later
  // headings are 99 wide. Centring leaves 99 - 24 = 75 fill characters, 37 on the left and the odd
  // one extra on the right.
  d.last_col = 99;
  const std::string log = BuildErrorLog(d);
  // Returns the whole line around the first match, without its line break, or an empty string when
  // the text is missing, so that the comparisons below fail. The log's first line has no break
  // before it and starts at 0.
  auto line_with = [&log](std::string_view text) {
    const size_t at = log.find(text);
    if (at == std::string::npos) return std::string();
    const size_t begin = log.rfind("\r\n", at);
    const size_t from = begin == std::string::npos ? 0 : begin + 2;
    return log.substr(from, log.find("\r\n", at) - from);
  };
  EXPECT_EQ(line_with(" Error log file ").size(), 79u);
  EXPECT_EQ(line_with(" Enviromental Information ").size(), 79u);
  EXPECT_EQ(line_with("Detalaid Work Area Items"),
            std::string(37, '=') + "Detalaid Work Area Items" + std::string(38, '='));
  EXPECT_EQ(line_with(" Internal Error Handling Information  ").size(), 99u);
  EXPECT_EQ(line_with("+-"), "+" + std::string(100, '-') + "+");
}

TEST_F(FailureHandlerTest, AnErrorLogThatCannotBeCreatedDoesNotStopTheQuit) {
  // The directory does not exist, so the log file cannot be opened; the status and the cleared
  // screen must still be those of a normal quit.
  app_.log_dir = dir_.File("missing-directory");
  terminal().PushKey('q');
  EXPECT_EQ(RaiseAndEnd(MissingTable()), 1);
  EXPECT_EQ(screen_.RowText(24), std::string(80, ' '));
}

TEST_F(FailureHandlerTest, CancelInTheAlertNamesTheAlertAndTheFailedOperation) {
  terminal().PushCancel();
  testing::internal::CaptureStderr();
  const int status = RaiseAndEnd(MissingTable());
  const std::string err = testing::internal::GetCapturedStderr();
  // A cancellation ends with 0, where Quit ends with 1, and writes no error log. The routines are
  // listed from the innermost outwards, and the lines of ALERTA and FALLO are left out of the
  // comparison.
  EXPECT_EQ(status, 0);
  const std::string expected_tail = "OPENTABLE (0)\nTABRINL (40)\n";
  EXPECT_TRUE(err.starts_with("\nCancelled at: ALERTA (")) << err;
  EXPECT_TRUE(err.ends_with(expected_tail)) << err;
  EXPECT_NE(err.find("\nFALLO ("), std::string::npos) << err;
  EXPECT_FALSE(LogExists(kErrorLogName));
}

// Replaces the alert: runs `inner` the first time it is asked, then picks
// `choice`.
class ScriptedAlertHandler : public ProgramFailureHandler {
 public:
  using ProgramFailureHandler::ProgramFailureHandler;
  std::function<void()> inner;
  // Counts from 1 in the order of the alert's choices: 1 is Quit and, where it is offered, 2 is
  // Retry.
  int choice = 1;
  int shown = 0;

 protected:
  int ShowAlert(std::string_view, const std::vector<std::string>&) override {
    ++shown;
    if (inner) {
      // Taken out of the member before it runs, because the call may store the next function in
      // inner; otherwise that would overwrite the one still running.
      auto run = std::move(inner);
      inner = nullptr;
      run();
    }
    return choice;
  }
};

TEST_F(FailureHandlerTest, TheNinthNestedHandlingIsUnrecoverable) {
  ScriptedAlertHandler nested(app_);
  nested.choice = 2;  // Retry
  // Each showing raises a failure of its own, eight deep.
  std::function<void(int)> nest = [&](int level) {
    if (level < 9)
      nested.inner = [&, level] {
        nest(level + 1);
        nested.Raise(MissingTable());
      };
  };
  nest(1);
  terminal().PushKey(key::kEnter);  // the unrecoverable box's OK
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    nested.Raise(MissingTable());
  } catch (const ProgramEnded& e) {
    status = e.status;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(nested.shown, 8);
  EXPECT_TRUE(
      err.starts_with("\nUnrecoverable error 9003: Too many recursive error handler "
                      "calls\nCalled from OPENTABLE(0)\nCalled from FALLO("))
      << err;
  EXPECT_TRUE(err.ends_with("Called from OPENTABLE(0)\nCalled from TABRINL(40)\n")) << err;
  // An unrecoverable error leaves only its message in the log, not the full report that Quit
  // writes.
  EXPECT_EQ(ReadLog(kErrorLogName), "Too many recursive error handler calls");
  // The box stays on the screen: nothing is cleared. (Where the system's
  // message box stands in for it, nothing is drawn at all.)
  if (!HasSystemMessageBox()) {
    EXPECT_NE(screen_.RowText(10).find("Unrecoverable error 9003:"), std::string::npos)
        << screen_.Dump();
  }
  EXPECT_EQ(screen_.Text(10, 2, 6), "marker");
}

TEST_F(FailureHandlerTest, AnAnswerTheRaiserDoesNotAcceptIsUnrecoverable) {
  ScriptedAlertHandler bad(app_);
  bad.choice = 2;  // there is only Quit
  terminal().PushKey(key::kEnter);
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    // The answer is out of range for a report with a single choice, so Raise must end the program
    // rather than return it.
    bad.Raise(NotInUse());
  } catch (const ProgramEnded& e) {
    status = e.status;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(err.starts_with("\nUnrecoverable error 9001: ")) << err;
}

TEST_F(FailureHandlerTest, TheIndexBuildGivingUpNamesItsOperationFirst) {
  ProgramFailureHandler handler(app_);
  terminal().PushKey(key::kEnter);  // the unrecoverable box's OK
  testing::internal::CaptureStderr();
  int status = -1;
  try {
    handler.Unrecoverable(9000, "Cannot create temp file", "INDEXBUILD");
  } catch (const ProgramEnded& e) {
    status = e.status;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 1);
  EXPECT_TRUE(
      err.starts_with("\nUnrecoverable error 9000: Cannot create temp file\n"
                      "Called from INDEXBUILD(0)\n"))
      << err;
  EXPECT_EQ(ReadLog(kErrorLogName), "Cannot create temp file");
}

}  // namespace
}  // namespace tabrin::app
