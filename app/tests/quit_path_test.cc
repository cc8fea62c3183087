#include "app/quit_path.h"

#include <gtest/gtest.h>

#include "testsupport/unit_console_fixture.h"

namespace tabrin::app {
namespace {

TEST(WriteFlowing, LineBreaksGoToColumnZeroOfTheNextRow) {
  testsupport::ConsoleFixture f;
  f.console.MoveCursor(3, 10);
  WriteFlowing(f.console, "ab\ncd\n\nef");
  EXPECT_EQ(f.Text(3, 10, 2), "ab");
  EXPECT_EQ(f.Text(4, 0, 2), "cd");
  EXPECT_EQ(f.Text(5, 0, 2), "  ");
  EXPECT_EQ(f.Text(6, 0, 2), "ef");
  EXPECT_EQ(f.console.cursor_row(), 6);
  EXPECT_EQ(f.console.cursor_col(), 2);
}

TEST(WriteFlowing, LongTextWrapsAndTheLastRowScrolls) {
  testsupport::ConsoleFixture f;
  f.console.SetColor("BG/B");
  f.console.WriteAt(0, 0, "top row");
  f.console.WriteAt(1, 0, "second row");
  f.console.MoveCursor(24, 75);
  WriteFlowing(f.console, "0123456789");
  // Five characters fit; the rest goes on at the start of a new last row.
  EXPECT_EQ(f.Text(23, 75, 5), "01234");
  EXPECT_EQ(f.Text(24, 0, 5), "56789");
  EXPECT_EQ(f.Text(0, 0, 10), "second row");
  EXPECT_EQ(f.AttrAt(24, 79), 0x13);  // the new row is blank in the standard colour
  // Exactly filling the last column does not scroll by itself.
  f.console.MoveCursor(24, 70);
  WriteFlowing(f.console, "ABCDEFGHIJ");
  EXPECT_EQ(f.Text(24, 70, 10), "ABCDEFGHIJ");
  EXPECT_EQ(f.Text(0, 0, 10), "second row");
  EXPECT_EQ(f.console.cursor_col(), 80);
  WriteFlowing(f.console, "\nX");
  EXPECT_EQ(f.Text(24, 0, 1), "X");
  EXPECT_EQ(f.Text(23, 70, 10), "ABCDEFGHIJ");
}

TEST(WriteFlowing, StartsOnTheScreenWhenTheCursorIsOffIt) {
  testsupport::ConsoleFixture f;
  f.console.MoveCursor(1, 80);  // after a full-width title line
  WriteFlowing(f.console, "\nhello");
  EXPECT_EQ(f.Text(2, 0, 5), "hello");
  f.console.MoveCursor(40, -3);
  WriteFlowing(f.console, "x");
  EXPECT_EQ(f.Text(24, 0, 1), "x");
}

TEST(QuitScreenText, MessageDosLineAndCallers) {
  QuitInfo info;
  info.message = "M";
  info.dos = "(DOS Error 2)";
  info.callers = {{"OPENTABLE", 0}, {"TABRINL", 31}};
  EXPECT_EQ(QuitScreenText(info),
            "\n\nM (DOS Error 2)\nCalled from OPENTABLE(0)\nCalled from TABRINL(31)");
  info.dos.reset();
  info.callers.clear();
  EXPECT_EQ(QuitScreenText(info), "\n\nM");
}

}  // namespace
}  // namespace tabrin::app
