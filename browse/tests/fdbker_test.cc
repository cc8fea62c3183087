// FDBKER's mode and key table.
#include "browse/fdbker.h"

#include <gtest/gtest.h>

#include "browse/browse.h"
#include "browse/tests/browse_harness.h"

namespace tabrin::browse {
namespace {

namespace key = screen::key;

// Fixture for calling FDBKER directly, as the browse would, over a table opened by
// OpenPlayers(20). FDBKER takes no key argument, so a test sets the console's last key first and
// then checks the code returned.
class FdbkerTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    OpenPlayers(20);
  }
  // FDBKER with `last_key` as the console's last key.
  int Call(int mode, int last_key, int column = 1) {
    // With 0 nothing is read, so the console keeps whatever last key it had.
    if (last_key != 0) {
      f_.terminal.PushKey(last_key);
      EXPECT_EQ(f_.console.ReadKey(screen::Wait::None()), last_key);
    }
    return FDBKER(session_, mode, column);
  }

  ProgramValues values_ = StandardProgramValues();
  EntryValues entries_;
  // Declared after values_ and entries_ because members are initialised in declaration order and
  // this one is built from both.
  Session session_{f_.console, area_, values_, entries_};
};

// The last key must not matter in these modes: Esc does not abort, and F7 or F8 must not run a
// dialog, which would return BROWSE_REFRESH.
TEST_F(FdbkerTest, StateReportsContinueButNothingToShowAborts) {
  for (int k : std::vector<int>{0, key::kEsc, key::kF7, key::kF8, key::kEnter}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(Call(BROWSE_IDLE, k), BROWSE_CONTINUE);
    EXPECT_EQ(Call(BROWSE_HIT_TOP, k), BROWSE_CONTINUE);
    EXPECT_EQ(Call(BROWSE_HIT_BOTTOM, k), BROWSE_CONTINUE);
    EXPECT_EQ(Call(BROWSE_EMPTY, k), BROWSE_ABORT);
    EXPECT_EQ(Call(5, k), BROWSE_CONTINUE);
    EXPECT_EQ(Call(-1, k), BROWSE_CONTINUE);
  }
}

TEST_F(FdbkerTest, KeyReportsAbortOnEscAndContinueOnOtherKeys) {
  EXPECT_EQ(Call(BROWSE_EXCEPTION, key::kEsc), BROWSE_ABORT);
  EXPECT_EQ(Call(BROWSE_EXCEPTION, key::kEsc, 3), BROWSE_ABORT);  // column ignored
  for (int k : std::vector<int>{key::kEnter, 'a', ' ', key::kF1, key::kF2, key::kF9, key::kF12,
                                key::kIns, key::kDel, 0xA5}) {
    EXPECT_EQ(Call(BROWSE_EXCEPTION, k), BROWSE_CONTINUE) << k;
  }
  // The table is left where it was.
  EXPECT_EQ(area_.recno(), 20u);
}

TEST_F(FdbkerTest, F7AndF8RunTheirDialogsAndAskForARefresh) {
  f_.console.SetColor(values_.COL1W);
  f_.console.SetCursorShape(0);
  for (int k : {key::kF7, key::kF8}) {
    SCOPED_TRACE(k);
    f_.terminal.PushKey(k);
    ASSERT_EQ(f_.console.ReadKey(screen::Wait::None()), k);
    // The dialog's entry field ends on Esc.
    f_.terminal.PushKey(key::kEsc);
    // Called directly, not through Call(): the function key has to be read before Esc is queued,
    // or ReadKey would take them in the wrong order.
    EXPECT_EQ(FDBKER(session_, BROWSE_EXCEPTION, 1), BROWSE_REFRESH);
    EXPECT_EQ(f_.terminal.pending(), 0u) << "the dialog did not read its key";
    EXPECT_EQ(f_.console.cursor_shape(), 0);
  }
}

TEST_F(FdbkerTest, EndsTheBrowseOnEsc) {
  // Enter must leave the browse running. If it ended there, Esc would stay unread and the pending
  // count below would not be 0.
  Script(Paused({key::kDown, key::kEnter}));
  Script({key::kEsc});
  Browse(f_.console, area_, kTop, kLeft, kBottom, kRight, "",
         [this](int mode, int column) { return FDBKER(session_, mode, column); });
  EXPECT_EQ(f_.terminal.pending(), 0u);
  EXPECT_EQ(HighlightedRow(screen()), 0);
  EXPECT_EQ(NameOn(screen(), 2), PlayerName(2));
}

}  // namespace
}  // namespace tabrin::browse
