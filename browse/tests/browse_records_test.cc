// Record moves: Down, Up, PgDn, PgUp, Ctrl+PgDn, Ctrl+PgUp, at the edges of
// the window and of the list.
#include <vector>

#include "browse/tests/browse_harness.h"

namespace tabrin::browse {
namespace {

namespace key = screen::key;

// `n` copies of `k`, each followed by a snapshot.
std::vector<int> Times(int n, int k) {
  std::vector<int> keys;
  for (int i = 0; i < n; ++i) {
    // Each press has its own snapshot, so shots_[i] shows the screen after press i + 1, counted
    // across joined lists; a leading kShot shifts this by one. The snapshot also lets the browse
    // settle, so the presses do not count as typed ahead.
    keys.push_back(k);
    keys.push_back(kShot);
  }
  return keys;
}

// `a` is taken by value, so a temporary list can be extended and handed back, and calls can be
// nested.
std::vector<int> Then(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Rows of two snapshots that differ in their characters.
std::vector<int> ChangedRows(const screen::CellGrid& a, const screen::CellGrid& b) {
  std::vector<int> rows;
  for (int r = 0; r < a.rows(); ++r) {
    for (int c = 0; c < a.cols(); ++c) {
      // Attributes are left out, so a highlight that moves over unchanged text gives no changed
      // rows. `b` must be at least as large as `a`, whose size sets the loops.
      if (a.at(r, c).ch != b.at(r, c).ch) {
        rows.push_back(r);
        break;
      }
    }
  }
  return rows;
}

TEST_F(BrowseTest, DownInsideTheWindowMovesTheHighlightOnly) {
  OpenPlayers(100);
  Run(Then({kShot}, Times(2, key::kDown)));
  ASSERT_EQ(shots_.size(), 3u);
  EXPECT_EQ(HighlightedRow(shots_[1]), 2);
  EXPECT_EQ(HighlightedRow(shots_[2]), 3);
  ExpectWindow(shots_[2], 1, 100);
  EXPECT_TRUE(ChangedRows(shots_[0], shots_[2]).empty());
  EXPECT_EQ(Modes(), (std::vector<int>{0, 0, 0, BROWSE_EXCEPTION}));
}

// The 17th Down reaches player 18 on row 18 without scrolling. The next two keep the highlight
// there and shift the window to 2-19 and 3-20.
TEST_F(BrowseTest, DownOnTheLastRowScrollsByOne) {
  OpenPlayers(100);
  Run(Then(Times(17, key::kDown), Times(2, key::kDown)));
  ASSERT_EQ(shots_.size(), 19u);
  EXPECT_EQ(HighlightedRow(shots_[16]), 18);
  ExpectWindow(shots_[16], 1, 100);
  EXPECT_EQ(HighlightedRow(shots_[17]), 18);
  ExpectWindow(shots_[17], 2, 100);
  ExpectWindow(shots_[18], 3, 100);
  EXPECT_EQ(HighlightedColumns(shots_[18], 22).front(), 18);
}

// 19 Downs show players 3-20 and 17 Ups climb to row 1, which makes 36 presses and shots_[35].
// Only the last two Ups scroll.
TEST_F(BrowseTest, UpOnTheFirstRowScrollsBack) {
  OpenPlayers(100);
  // Two scrolls down, back up to row 1, then two scrolls up.
  Run(Then(Then(Times(19, key::kDown), Times(17, key::kUp)), Times(2, key::kUp)));
  ASSERT_EQ(shots_.size(), 38u);
  EXPECT_EQ(HighlightedRow(shots_[35]), 1);
  ExpectWindow(shots_[35], 3, 100);
  ExpectWindow(shots_[36], 2, 100);
  ExpectWindow(shots_[37], 1, 100);
  EXPECT_EQ(HighlightedRow(shots_[37]), 1);
}

// Reaching the first or last player is still BROWSE_IDLE; the hit modes come only when a key finds
// nowhere to go, and again on each repeat. The first PgDn still moves from player 1 to 3, and the
// second one hits the bottom.
TEST_F(BrowseTest, EdgesOfTheListReportHitBottomAndHitTop) {
  OpenPlayers(3);
  Run(Paused({key::kDown, key::kDown, key::kDown, kShot, key::kDown, key::kUp, key::kUp, key::kUp,
              key::kUp, key::kPgUp, key::kPgDn, key::kPgDn, kShot}));
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(HighlightedRow(shots_[0]), 3);
  ExpectWindow(shots_[0], 1, 3);
  EXPECT_EQ(HighlightedRow(shots_[1]), 3);
  EXPECT_EQ(Modes(), (std::vector<int>{BROWSE_IDLE, BROWSE_IDLE, BROWSE_IDLE, BROWSE_HIT_BOTTOM,
                                       BROWSE_HIT_BOTTOM, BROWSE_IDLE, BROWSE_IDLE, BROWSE_HIT_TOP,
                                       BROWSE_HIT_TOP, BROWSE_HIT_TOP, BROWSE_IDLE,
                                       BROWSE_HIT_BOTTOM, BROWSE_EXCEPTION}));
}

// A page is 18 players: 5 goes to 23 and then to 41, while the window starts at 19 and then 37.
TEST_F(BrowseTest, PgDnWithAFullPageKeepsTheRow) {
  OpenPlayers(100);
  Run(Then(Times(4, key::kDown), Times(2, key::kPgDn)));
  ASSERT_EQ(shots_.size(), 6u);
  EXPECT_EQ(HighlightedRow(shots_[4]), 5);
  EXPECT_EQ(NameOn(shots_[4], 5), PlayerName(23));
  ExpectWindow(shots_[4], 19, 100);
  ExpectWindow(shots_[5], 37, 100);
  EXPECT_EQ(HighlightedRow(shots_[5]), 5);
}

TEST_F(BrowseTest, PgDnToALastPlayerAlreadyShownMovesOnlyTheHighlight) {
  OpenPlayers(15);  // 10 players after the 5th
  Run(Then(Times(4, key::kDown), Times(1, key::kPgDn)));
  ASSERT_EQ(shots_.size(), 5u);
  EXPECT_EQ(HighlightedRow(shots_[4]), 15);
  EXPECT_TRUE(ChangedRows(shots_[3], shots_[4]).empty());
  ExpectWindow(shots_[4], 1, 15);
}

// A full page would show players 19-36, past the end of the list. The browse goes to player 25
// instead and fills the window above it: 25 - 17 = 8.
TEST_F(BrowseTest, PgDnPastTheWindowPutsTheLastPlayerOnTheLastRow) {
  OpenPlayers(25);  // 20 players after the 5th
  Run(Then(Times(4, key::kDown), Times(2, key::kPgDn)));
  ASSERT_EQ(shots_.size(), 6u);
  EXPECT_EQ(HighlightedRow(shots_[4]), 18);
  ExpectWindow(shots_[4], 8, 25);
  // Index 0 is the first settling and 1-4 are the Downs, so the two PgDn reports are 5 and 6.
  EXPECT_EQ(Modes().at(5), BROWSE_IDLE);
  EXPECT_EQ(Modes().at(6), BROWSE_HIT_BOTTOM);  // the second PgDn finds nothing
}

TEST_F(BrowseTest, PgUpWithAFullPageKeepsTheRow) {
  OpenPlayers(100);
  Run(Then(Then(Times(4, key::kDown), Times(2, key::kPgDn)), Times(1, key::kPgUp)));
  ASSERT_EQ(shots_.size(), 7u);
  EXPECT_EQ(HighlightedRow(shots_[6]), 5);
  ExpectWindow(shots_[6], 19, 100);
}

// Only four players come before the 5th, and the first is already on row 1, so nothing needs
// redrawing.
TEST_F(BrowseTest, PgUpToTheFirstPlayerOnScreenMovesOnlyTheHighlight) {
  OpenPlayers(100);
  Run(Then(Times(4, key::kDown), Times(1, key::kPgUp)));
  ASSERT_EQ(shots_.size(), 5u);
  EXPECT_EQ(HighlightedRow(shots_[4]), 1);
  EXPECT_TRUE(ChangedRows(shots_[3], shots_[4]).empty());
}

TEST_F(BrowseTest, PgUpPastTheWindowPutsTheFirstPlayerOnTheFirstRow) {
  OpenPlayers(100);
  // Window 4-21 with the highlight on row 13 (player 16): 15 players before.
  Run(Then(Then(Times(20, key::kDown), Times(5, key::kUp)), Times(1, key::kPgUp)));
  // 25 presses come before PgUp, so shots_[24] is the starting position and shots_[25] the result.
  // Player 1 is outside the window here, so the rows must be redrawn, unlike in the test above.
  ASSERT_EQ(shots_.size(), 26u);
  ExpectWindow(shots_[24], 4, 100);
  EXPECT_EQ(HighlightedRow(shots_[24]), 13);
  ExpectWindow(shots_[25], 1, 100);
  EXPECT_EQ(HighlightedRow(shots_[25]), 1);
}

// A full last window starts at 100 - 17 = 83.
TEST_F(BrowseTest, CtrlPgDnPutsTheLastPlayerOnTheLastRowOrBelowTheOthers) {
  OpenPlayers(100);
  Run(Then(Times(1, key::kCtrlPgDn), Times(1, key::kCtrlPgUp)));
  ASSERT_EQ(shots_.size(), 2u);
  ExpectWindow(shots_[0], 83, 100);
  EXPECT_EQ(HighlightedRow(shots_[0]), 18);
  ExpectWindow(shots_[1], 1, 100);
  EXPECT_EQ(HighlightedRow(shots_[1]), 1);
}

// Ten players cannot fill 18 rows, so the last one stays on row 10 and the window is not filled
// from below. Screen row 19 is data row 15, well under the list.
TEST_F(BrowseTest, CtrlPgDnInAShortList) {
  OpenPlayers(10);
  Run(Then(Times(1, key::kCtrlPgDn), Then(Times(1, key::kUp), Times(1, key::kCtrlPgUp))));
  ASSERT_EQ(shots_.size(), 3u);
  ExpectWindow(shots_[0], 1, 10);
  EXPECT_EQ(HighlightedRow(shots_[0]), 10);
  // Rows below the list keep their column separators.
  EXPECT_EQ(shots_[0].at(19, 49).ch, 0xB3);
  EXPECT_EQ(Text(shots_[0], 19, 18, 30), std::string(30, ' '));
  EXPECT_EQ(HighlightedRow(shots_[1]), 9);
  EXPECT_EQ(HighlightedRow(shots_[2]), 1);
}

// Every third record is marked deleted, which leaves 27 of 40. The first window runs from player 1
// to 26, the last from shown[9], player 14, to player 40, so both moves to an end and row filling
// must skip the marked ones.
TEST_F(BrowseTest, DeletedRecordsAreNeverShown) {
  std::vector<tools::DbfRecord> records;
  for (int n = 1; n <= 40; ++n) {
    records.push_back({{PlayerName(n), "ESP", std::to_string(2000 + n)}, n % 3 == 0});
  }
  OpenTable(StandardFields(), records);
  Run(Then({kShot}, Times(1, key::kCtrlPgDn)));
  ASSERT_EQ(shots_.size(), 2u);
  std::vector<int> shown;
  for (int n = 1; n <= 40; ++n) {
    if (n % 3 != 0) shown.push_back(n);
  }
  for (int r = 1; r <= kDataRows; ++r) {
    EXPECT_EQ(NameOn(shots_[0], r), PlayerName(shown[r - 1]));
    EXPECT_EQ(NameOn(shots_[1], r), PlayerName(shown[shown.size() - kDataRows + r - 1]));
  }
}

// Player 30 is record 1, so row r shows player 31 - r, down to player 13 on row 18. Name order
// would start with player 1.
TEST_F(BrowseTest, WithoutAnIndexTheListFollowsRecordNumbers) {
  std::vector<tools::DbfRecord> records;
  for (int n = 30; n >= 1; --n) records.push_back({{PlayerName(n), "ESP", "1"}, false});
  OpenTable(StandardFields(), records, /*index=*/false);
  Run({kShot});
  ASSERT_EQ(shots_.size(), 1u);
  for (int r = 1; r <= kDataRows; ++r) EXPECT_EQ(NameOn(shots_[0], r), PlayerName(31 - r));
}

}  // namespace
}  // namespace tabrin::browse
