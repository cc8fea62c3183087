/*
 * Drives EndUnrecoverable to its end and checks the exit status, the lines on the standard error
 * stream, the error log and the screen. End() turns the exception that ends the program into a
 * plain status, so a test can go on and look at what was left behind. Where the system has its own
 * message box, the tests that script answers to the drawn box are skipped, and the last test takes
 * their place.
 */
#include "app/unrecoverable.h"

#include <gtest/gtest.h>

#include "app/alert.h"
#include "app/error_log.h"
#include "app/system_message_box.h"
#include "app/tests/app_fixture.h"
#include "screen/key_codes.h"

namespace tabrin::app {
namespace {

namespace key = screen::key;

class UnrecoverableTest : public AppFixture {
 protected:
  // The status it ended with, and what it wrote to stderr in `err_`.
  int End(unsigned long number, std::string_view text) {
    testing::internal::CaptureStderr();
    // Stays -1 if the call ends without ProgramEnded, a value that no test expects.
    int status = -1;
    try {
      EndUnrecoverable(app_, number, text);
    } catch (const ProgramEnded& e) {
      status = e.status;
    }
    err_ = testing::internal::GetCapturedStderr();
    return status;
  }
  std::string err_;
};

TEST_F(UnrecoverableTest, WritesTheTextAloneIntoTheErrorLogAndEndsWithOne) {
  // Puts one routine on the call chain, which gives the "Called from TABRINL(44)" line expected
  // below.
  screen::RoutineFrame main(console().chain(), "TABRINL", 44);
  // The older log is there to show that the new text replaces it and is not appended.
  WriteFileBytes(app_.env, app_.LogPath(kErrorLogName), "an older log\r\n");
  console().SetColor("BG/B");
  console().Clear();
  console().WriteAt(2, 0, "kept");
  terminal().PushKey(key::kEnter);
  EXPECT_EQ(End(9000, "Cannot create temp file"), 1);
  EXPECT_EQ(ReadLog(kErrorLogName), "Cannot create temp file");
  EXPECT_EQ(err_, "\nUnrecoverable error 9000: Cannot create temp file\nCalled from TABRINL(44)\n");
  EXPECT_EQ(screen_.Text(2, 0, 4), "kept");
  EXPECT_GE(terminal().restore_count(), 1);
}

TEST_F(UnrecoverableTest, TheBoxWaitsForEnterOrAClickOnOk) {
  if (HasSystemMessageBox()) GTEST_SKIP() << "the system's message box stands in for this box here";
  // Caption (26) and text (23) give a box of inner width 28 on rows 9-14;
  // OK stands on row 13.
  const AlertLayout layout =
      LayOutAlert(UnrecoverableCaption(9000) + ";" + "Cannot create temp file", {"OK"}, 24, 79);
  ASSERT_EQ(layout.choice_row(), 13);
  const int ok = layout.choice_cols[0];
  // None of these keys ends the wait: the box takes Enter, Space or a left click on the button,
  // and ignores an initial letter such as 'o'.
  terminal().PushKeys({key::kEsc, 'o', key::kLeft});
  terminal().PushMouse(key::kMouseLeftDown, 13, ok - 1);  // beside the button
  // Reached only if the box is still up after the keys and the click beside the button.
  terminal().PushCheckpoint([&] {
    EXPECT_EQ(screen_.Text(13, ok, 4), " OK ");
    EXPECT_EQ(screen_.AttrAt(13, ok), 0x1F);
    EXPECT_EQ(screen_.AttrAt(10, layout.left), 0x4F);
  });
  // The button " OK " is four columns wide, so ok + 3 is its last column and still counts as a
  // hit.
  terminal().PushMouse(key::kMouseLeftDown, 13, ok + 3);
  EXPECT_EQ(End(9000, "Cannot create temp file"), 1);
  // Nothing left in the queue proves that no earlier event closed the box.
  EXPECT_EQ(terminal().pending(), 0u);
}

TEST_F(UnrecoverableTest, WithoutATextTheErrorLogIsLeftAlone) {
  WriteFileBytes(app_.env, app_.LogPath(kErrorLogName), "older");
  // Space closes the box just as Enter does.
  terminal().PushKey(key::kSpace);
  EXPECT_EQ(End(9001, ""), 1);
  EXPECT_EQ(ReadLog(kErrorLogName), "older");
}

TEST_F(UnrecoverableTest, ACancelWhileTheBoxWaitsStillEndsWithOne) {
  if (HasSystemMessageBox()) GTEST_SKIP() << "the system's message box stands in for this box here";
  // The exit status is set to 1 before the box starts to wait, so a cancel at this point cannot
  // end the run with 0.
  terminal().PushCancel();
  EXPECT_EQ(End(9000, "Not enough room for index buffer"), 1);
  EXPECT_NE(err_.find("Cancelled at: "), std::string::npos) << err_;
}

TEST_F(UnrecoverableTest, WithTheSystemBoxTheLinesComeFirstAndNothingIsDrawn) {
  if (!HasSystemMessageBox()) GTEST_SKIP() << "Unix has no system message box";
  // No key is scripted: the system box is the one that waits, and without a
  // desktop to show it on (Wine without a display) the end comes at once.
  screen::RoutineFrame main(console().chain(), "TABRINL", 44);
  console().WriteAt(2, 0, "kept");
  // Clears the terminal's records so that the present count checked below covers End() alone.
  terminal().ResetRecords();
  EXPECT_EQ(End(9000, "Cannot create temp file"), 1);
  EXPECT_EQ(err_, "\nUnrecoverable error 9000: Cannot create temp file\nCalled from TABRINL(44)\n");
  EXPECT_EQ(terminal().present_count(), 0);
  EXPECT_EQ(screen_.Text(2, 0, 4), "kept");
  EXPECT_FALSE(terminal().exhausted());
}

}  // namespace
}  // namespace tabrin::app
