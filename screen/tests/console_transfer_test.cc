// Transfer to the terminal: one Present per operation or per outermost
// display group, the changed rectangle, the cursor the terminal is given,
// Repaint and Stop.
#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_console_fixture.h"

namespace tabrin::screen {
namespace {

using testsupport::ConsoleFixture;

bool SameCells(const CellGrid& a, const CellGrid& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols()) return false;
  for (int r = 0; r < a.rows(); ++r) {
    for (int c = 0; c < a.cols(); ++c) {
      if (!(a.at(r, c) == b.at(r, c))) return false;
    }
  }
  return true;
}

TEST(ConsoleTransferTest, AConsoleThatDrawsNothingSendsNothing) {
  MemoryTerminal terminal;
  {
    Console console(terminal);
    console.SetColor("BG/B");
    console.SaveRect(0, 0, 24, 79);
    console.BeginGroup();
    console.EndGroup();
    console.NextKey();
  }
  EXPECT_EQ(terminal.present_count(), 0);
  EXPECT_EQ(terminal.restore_count(), 1);
}

TEST(ConsoleTransferTest, WhatTheConsoleShowedAtStartStaysInTheScreenCopy) {
  // A console that reads its buffer back (Windows): the screen copy starts
  // with those cells and the cursor where the console's stood, and nothing
  // is sent until the program draws.
  MemoryTerminal terminal;
  CellGrid before(25, 80);
  before.at(3, 4) = Cell{'C', 0x1E};
  before.at(24, 79) = Cell{0xDB, 0x4F};
  terminal.ShowBeforeStart(before, 7, 11);
  Console console(terminal);
  EXPECT_TRUE(SameCells(console.cells(), before));
  EXPECT_EQ(console.cursor_row(), 7);
  EXPECT_EQ(console.cursor_col(), 11);
  EXPECT_EQ(console.SaveRect(3, 4, 3, 4), "C\x1E");
  console.NextKey();
  EXPECT_EQ(terminal.present_count(), 0);
  console.Write("ab");
  EXPECT_EQ(terminal.screen().at(7, 11).ch, 'a');
  EXPECT_EQ(terminal.screen().at(3, 4), (Cell{'C', 0x1E}));
}

TEST(ConsoleTransferTest, EachOperationIsOnePresentOfItsChangedRectangle) {
  ConsoleFixture f;
  f.console.WriteAt(3, 10, "abc", "W+/R");  // move, colour, write, colour back
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{3, 10, 3, 12}));
  EXPECT_EQ(f.terminal.last_cells_differed(), 3);

  f.console.DrawBox(5, 5, 9, 20, 2);
  EXPECT_EQ(f.terminal.present_count(), 2);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{5, 5, 9, 20}));

  f.console.Clear(1, 2, 3, 4);
  EXPECT_EQ(f.terminal.present_count(), 3);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{1, 2, 3, 4}));

  f.console.Clear(1, 2, 3, 4, 1, 0);
  EXPECT_EQ(f.terminal.present_count(), 4);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{1, 2, 3, 4}));

  f.console.RestoreRect(0, 0, 0, 1, "x\x07y\x07");
  EXPECT_EQ(f.terminal.present_count(), 5);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{0, 0, 0, 1}));

  EXPECT_EQ(f.terminal.cells_outside_changed(), 0);
  EXPECT_TRUE(SameCells(f.terminal.screen(), f.console.cells()));
}

TEST(ConsoleTransferTest, OperationsThatChangeNothingSendNothing) {
  ConsoleFixture f;
  f.console.WriteAt(0, 0, "x");
  f.terminal.ResetRecords();
  f.console.WriteAt(0, 1, "");               // cursor already there after "x"
  f.console.WriteAt(30, 0, "off screen");    // no cell, cursor stays hidden...
  EXPECT_EQ(f.terminal.present_count(), 1);  // ...but it had to be hidden once
  f.console.MoveCursor(40, 40);              // still hidden: nothing to send
  f.console.SetCursorShape(7);               // ignored
  f.console.Clear(10, 10, 5, 5);             // empty rectangle
  EXPECT_EQ(f.terminal.present_count(), 1);
}

TEST(ConsoleTransferTest, RewritingTheSameCellsStillTransfersThem) {
  // The terminal may not show what the copy holds (the copy starts blank
  // whatever the terminal showed), so a write is sent even when the copy
  // did not change.
  ConsoleFixture f;
  f.console.Clear();
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{0, 0, 24, 79}));
}

TEST(ConsoleTransferTest, DisplayGroupsSendOnceWhenTheOutermostEnds) {
  ConsoleFixture f;
  f.console.BeginGroup();
  f.console.WriteAt(2, 2, "one");
  f.console.BeginGroup();
  f.console.WriteAt(20, 70, "two");
  f.console.DrawBox(10, 10, 12, 12, 1);
  f.console.EndGroup();
  EXPECT_EQ(f.terminal.present_count(), 0);
  EXPECT_EQ(f.RowText(2), std::string(80, ' '));  // the user sees nothing yet
  EXPECT_EQ(f.console.open_groups(), 1);
  f.console.EndGroup();
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{2, 2, 20, 72}));
  EXPECT_EQ(f.Text(2, 2, 3), "one");
  EXPECT_EQ(f.Text(20, 70, 3), "two");
  EXPECT_EQ(f.terminal.cursor().row, 11);
  EXPECT_EQ(f.terminal.cursor().col, 11);
  // An unmatched end is harmless.
  f.console.EndGroup();
  EXPECT_EQ(f.console.open_groups(), 0);
  EXPECT_EQ(f.terminal.present_count(), 1);
}

TEST(ConsoleTransferTest, EndAllGroupsFlushesAndReopenGroupsRestoresTheCount) {
  ConsoleFixture f;
  f.console.BeginGroup();
  f.console.BeginGroup();
  f.console.WriteAt(0, 0, "pending");
  EXPECT_EQ(f.console.EndAllGroups(), 2);
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.Text(0, 0, 7), "pending");
  f.console.WriteAt(1, 0, "alert");  // the alert draws with groups ended
  EXPECT_EQ(f.terminal.present_count(), 2);
  f.console.ReopenGroups(2);
  EXPECT_EQ(f.console.open_groups(), 2);
  f.console.WriteAt(2, 0, "later");
  EXPECT_EQ(f.terminal.present_count(), 2);
  f.console.EndGroup();
  f.console.EndGroup();
  EXPECT_EQ(f.terminal.present_count(), 3);
}

TEST(ConsoleTransferTest, CursorIsSentOnlyWhenShownAndOnTheScreen) {
  ConsoleFixture f;
  f.console.MoveCursor(5, 6);
  EXPECT_EQ(f.terminal.present_count(), 1);
  CursorState c = f.terminal.cursor();
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.row, 5);
  EXPECT_EQ(c.col, 6);
  EXPECT_EQ(c.shape, 1);

  // Shape 0: hidden, and the terminal's cursor is not moved.
  f.console.SetCursorShape(0);
  EXPECT_EQ(f.terminal.present_count(), 2);
  EXPECT_FALSE(f.terminal.cursor().visible);
  EXPECT_EQ(f.terminal.cursor().shape, 0);
  f.console.MoveCursor(10, 10);
  f.console.MoveCursor(11, 10);
  EXPECT_EQ(f.terminal.present_count(), 2);
  f.console.WriteAt(12, 0, "text");
  EXPECT_EQ(f.terminal.cursor().row, 5);
  EXPECT_EQ(f.terminal.cursor().col, 6);

  // A new shape is sent with the logical position.
  f.console.SetCursorShape(3);
  c = f.terminal.cursor();
  EXPECT_TRUE(c.visible);
  EXPECT_EQ(c.shape, 3);
  EXPECT_EQ(c.row, 12);
  EXPECT_EQ(c.col, 4);

  // Off the screen: hidden with its shape remembered; back on: shown again.
  f.console.MoveCursor(12, 80);
  EXPECT_FALSE(f.terminal.cursor().visible);
  EXPECT_EQ(f.terminal.cursor().shape, 3);
  f.console.MoveCursor(-1, 0);
  f.console.MoveCursor(0, 0);
  EXPECT_TRUE(f.terminal.cursor().visible);
  EXPECT_EQ(f.terminal.cursor().shape, 3);
}

TEST(ConsoleTransferTest, CursorChangesInsideAGroupWaitForItsEnd) {
  ConsoleFixture f;
  f.console.BeginGroup();
  f.console.SetCursorShape(2);
  f.console.MoveCursor(7, 7);
  EXPECT_EQ(f.terminal.present_count(), 0);
  f.console.EndGroup();
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_TRUE(f.terminal.last_changed().empty());
  EXPECT_EQ(f.terminal.cursor().shape, 2);
  EXPECT_EQ(f.terminal.cursor().row, 7);
}

TEST(ConsoleTransferTest, RepaintSendsTheWholeScreen) {
  ConsoleFixture f;
  f.console.WriteAt(4, 4, "x");
  f.terminal.ResetRecords();
  f.console.Repaint();
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.terminal.last_changed(), (Rect{0, 0, 24, 79}));
}

TEST(ConsoleTransferTest, StopFlushesOpenGroupsAndRestoresOnce) {
  MemoryTerminal terminal;
  {
    Console console(terminal);
    console.BeginGroup();
    console.WriteAt(0, 0, "last words");
    console.Stop();
    EXPECT_EQ(terminal.present_count(), 1);
    EXPECT_EQ(terminal.restore_count(), 1);
    EXPECT_EQ(console.open_groups(), 0);
    console.Stop();
    EXPECT_EQ(terminal.restore_count(), 1);
  }
  EXPECT_EQ(terminal.restore_count(), 1);
  EXPECT_EQ(testsupport::RowText(terminal.screen(), 0, 0, 10), "last words");
}

// The terminal shows its cursor again when it is restored: a hidden cursor
// is handed over at its logical place first (as after a Quit that clears
// the screen and puts the cursor at the top left with the cursor hidden).
TEST(ConsoleTransferTest, StopHandsOverAHiddenCursorAtItsLogicalPlace) {
  ConsoleFixture f;
  f.console.MoveCursor(23, 0);
  f.console.SetCursorShape(0);
  f.console.Clear();
  f.console.MoveCursor(0, 0);
  EXPECT_EQ(f.terminal.cursor().row, 23);
  const int presents = f.terminal.present_count();
  f.console.Stop();
  EXPECT_EQ(f.terminal.present_count(), presents + 1);
  EXPECT_FALSE(f.terminal.cursor().visible);
  EXPECT_EQ(f.terminal.cursor().row, 0);
  EXPECT_EQ(f.terminal.cursor().col, 0);
  EXPECT_EQ(f.terminal.last_changed(), Rect{});

  // Off the screen there is no logical place to show: nothing is sent.
  ConsoleFixture g;
  g.console.SetCursorShape(0);
  g.console.MoveCursor(30, 0);
  const int before = g.terminal.present_count();
  g.console.Stop();
  EXPECT_EQ(g.terminal.present_count(), before);
}

TEST(ConsoleTransferTest, ABrowseSizedRedrawInAGroupIsOneTransfer) {
  ConsoleFixture f;
  f.console.BeginGroup();
  for (int row = 3; row <= 22; ++row) {
    for (int col = 1; col < 79; col += 13) f.console.WriteAt(row, col, "cell  data  ");
  }
  f.console.EndGroup();
  EXPECT_EQ(f.terminal.present_count(), 1);
  EXPECT_EQ(f.terminal.cells_outside_changed(), 0);
  EXPECT_TRUE(SameCells(f.terminal.screen(), f.console.cells()));
}

}  // namespace
}  // namespace tabrin::screen
