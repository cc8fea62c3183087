// The in-memory terminal that the other tests stand on.
#include "screen/memory_terminal.h"

#include <gtest/gtest.h>

#include <vector>

#include "screen/key_codes.h"

namespace tabrin::screen {
namespace {

// Rect's corners are inclusive, top-left then bottom-right. Both 'a' and 'z' are new in the grid,
// but the first rectangle covers only row 0, columns 0 to 1, so one cell counts as differing and
// one as changed outside.
TEST(MemoryTerminalTest, PresentCopiesOnlyTheChangedRectangle) {
  MemoryTerminal t(3, 4);
  CellGrid grid(3, 4);
  grid.at(0, 0) = Cell{'a', 0x17};
  grid.at(2, 3) = Cell{'z', 0x17};
  t.Present(grid, Rect{0, 0, 0, 1}, CursorState{1, 2, 3, true});
  EXPECT_EQ(t.screen().at(0, 0), (Cell{'a', 0x17}));
  EXPECT_EQ(t.screen().at(2, 3), (Cell{' ', 0x07}));  // outside: not shown
  EXPECT_EQ(t.last_cells_differed(), 1);
  EXPECT_EQ(t.cells_outside_changed(), 1);
  EXPECT_EQ(t.cursor().row, 1);
  EXPECT_EQ(t.cursor().shape, 3);

  // A rectangle of the single cell (2, 3) catches up with 'z'. The union then runs from (0, 0) to
  // (2, 3), and the total rises from 1 to 2.
  t.Present(grid, Rect{2, 3, 2, 3}, CursorState{});
  EXPECT_EQ(t.present_count(), 2);
  EXPECT_EQ(t.changed_union(), (Rect{0, 0, 2, 3}));
  EXPECT_EQ(t.total_cells_differed(), 2);
  t.ResetRecords();
  EXPECT_EQ(t.present_count(), 0);
  EXPECT_TRUE(t.changed_union().empty());
}

TEST(MemoryTerminalTest, AnEmptyQueueEndsAnUnlimitedWaitAsAHangUp) {
  MemoryTerminal t;
  EXPECT_FALSE(t.Poll(0).has_value());
  EXPECT_FALSE(t.Poll(5000).has_value());
  EXPECT_FALSE(t.exhausted());
  // A negative timeout means wait without limit. With nothing queued that would block forever, so
  // a hang-up is made up instead, and only this sets exhausted().
  std::optional<InputEvent> e = t.Poll(-1);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kHangup);
  EXPECT_TRUE(t.exhausted());
}

TEST(MemoryTerminalTest, ScriptedEventsComeInOrder) {
  MemoryTerminal t;
  // Each byte becomes its own event, so two bytes, a cancel and a hang-up make four.
  t.PushText("a\xE9");
  t.PushCancel();
  t.PushHangup();
  EXPECT_EQ(t.pending(), 4u);
  EXPECT_EQ(t.Poll(0)->code, 'a');
  // The byte must arrive as 233; a sign-extended char would give -23.
  EXPECT_EQ(t.Poll(0)->code, 0xE9);
  EXPECT_EQ(t.Poll(0)->kind, InputEvent::Kind::kCancel);
  EXPECT_EQ(t.Poll(0)->kind, InputEvent::Kind::kHangup);
  EXPECT_EQ(t.pending(), 0u);
}

TEST(MemoryTerminalTest, PausesHoldBackTheRestUntilTheProgramWaits) {
  MemoryTerminal t;
  int checks = 0;
  t.PushKey(key::kHome);
  t.PushPause();
  t.PushCheckpoint([&] { ++checks; });
  t.PushKey(key::kCtrlRight);
  EXPECT_EQ(t.Poll(0)->code, key::kHome);
  // A poll with timeout 0 never passes the pause, however often it is repeated.
  EXPECT_FALSE(t.Poll(0).has_value());
  EXPECT_FALSE(t.Poll(0).has_value());
  EXPECT_EQ(checks, 0);
  // One poll that may wait passes the pause, runs the checkpoint and still returns the key behind
  // it.
  EXPECT_EQ(t.Poll(100)->code, key::kCtrlRight);
  EXPECT_EQ(checks, 1);
}

TEST(MemoryTerminalTest, MouseEventsNeedMouseReporting) {
  MemoryTerminal t;
  t.PushMouse(key::kMouseLeftDown, 3, 4);
  EXPECT_FALSE(t.Poll(0).has_value());  // not yet reported
  t.SetMouseReporting(true);
  // The event refused above stayed in the queue and is delivered now.
  std::optional<InputEvent> e = t.Poll(0);
  ASSERT_TRUE(e.has_value());
  EXPECT_EQ(e->kind, InputEvent::Kind::kMouse);
  EXPECT_EQ(e->row, 3);
  EXPECT_EQ(e->col, 4);
  t.SetMouseReporting(false);
  t.PushMouse(key::kMouseLeftDown, 0, 0);
  t.PushKey('k');
  // With reporting off, an unlimited wait discards the mouse event to reach the key behind it.
  EXPECT_EQ(t.Poll(-1)->code, 'k');
  EXPECT_EQ(t.dropped_mouse_events(), 1);
  t.SetMouseReporting(true);
  t.Restore();
  EXPECT_FALSE(t.mouse_reporting());
  EXPECT_EQ(t.restore_count(), 1);
}

}  // namespace
}  // namespace tabrin::screen
