// Moving through the list with the real program: edges of the window, page
// moves full and partial, first and last player, and a held-down key.
#include <string>

#include "browse/tests/e2e/browse_e2e_fixture.h"

namespace tabrin::browse {
namespace {

std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key;
  return s;
}

TEST_F(BrowseE2eTest, DownAndUpScrollByOneRowAtTheWindowEdges) {
  WritePlayers(100);
  Start(E2ePlayer(1));
  session_->SendKeys(Repeat("<Down>", 17));
  ASSERT_TRUE(WaitForWindow(1, 100, 18)) << Where();
  session_->SendKeys("<Down>");
  ASSERT_TRUE(WaitForWindow(2, 100, 18)) << Where();
  EXPECT_EQ(NameOn(18), E2ePlayer(19));
  session_->SendKeys(Repeat("<Up>", 17));
  ASSERT_TRUE(WaitForWindow(2, 100, 1)) << Where();
  session_->SendKeys("<Up>");
  ASSERT_TRUE(WaitForWindow(1, 100, 1)) << Where();
  // At the first player Up changes nothing.
  session_->SendKeys("<Up>");
  ASSERT_TRUE(session_->WaitIdle());
  EXPECT_TRUE(ShowsWindow(1, 100));
  EXPECT_EQ(HighlightedRow(), 1);
}

TEST_F(BrowseE2eTest, PgDnAndPgUpByFullPages) {
  WritePlayers(100);
  Start(E2ePlayer(1));
  session_->SendKeys("<Down><Down><Down><Down><PgDn>");
  ASSERT_TRUE(WaitForWindow(19, 100, 5)) << Where();
  EXPECT_EQ(NameOn(5), E2ePlayer(23));
  session_->SendKeys("<PgUp>");
  ASSERT_TRUE(WaitForWindow(1, 100, 5)) << Where();
}

TEST_F(BrowseE2eTest, PgDnToALastPlayerOnScreenMovesTheHighlight) {
  WritePlayers(15);
  Start(E2ePlayer(1));
  session_->SendKeys("<Down><Down><Down><Down><PgDn>");
  ASSERT_TRUE(WaitForWindow(1, 15, 15)) << Where();
  session_->SendKeys("<PgDn>");
  ASSERT_TRUE(session_->WaitIdle());
  EXPECT_EQ(HighlightedRow(), 15);
}

TEST_F(BrowseE2eTest, PgDnPastTheWindowPutsTheLastPlayerOnTheLastRow) {
  WritePlayers(25);
  Start(E2ePlayer(1));
  session_->SendKeys("<Down><Down><Down><Down><PgDn>");
  ASSERT_TRUE(WaitForWindow(8, 25, 18)) << Where();
}

TEST_F(BrowseE2eTest, PgUpPartialCases) {
  WritePlayers(100);
  Start(E2ePlayer(1));
  // The first player is on the screen: only the highlight moves.
  session_->SendKeys("<Down><Down><Down><Down><PgUp>");
  ASSERT_TRUE(WaitForWindow(1, 100, 1)) << Where();
  // Window 4-21 with the highlight on row 13: fewer than a page before.
  session_->SendKeys(Repeat("<Down>", 20) + Repeat("<Up>", 5));
  ASSERT_TRUE(WaitForWindow(4, 100, 13)) << Where();
  session_->SendKeys("<PgUp>");
  ASSERT_TRUE(WaitForWindow(1, 100, 1)) << Where();
}

TEST_F(BrowseE2eTest, CtrlPgDnWithAHundredPlayers) {
  WritePlayers(100);
  Start(E2ePlayer(1));
  session_->SendKeys("<C-PgDn>");
  ASSERT_TRUE(WaitForWindow(83, 100, 18)) << Where();
  session_->SendKeys("<C-PgUp>");
  ASSERT_TRUE(WaitForWindow(1, 100, 1)) << Where();
}

TEST_F(BrowseE2eTest, CtrlPgDnWithTenPlayers) {
  WritePlayers(10);
  Start(E2ePlayer(1));
  session_->SendKeys("<C-PgDn>");
  ASSERT_TRUE(WaitForWindow(1, 10, 10)) << Where();
  for (int r = 11; r <= 18; ++r) {
    EXPECT_EQ(session_->Text(r + 4, 1, 47), std::string(47, ' ')) << r;
    EXPECT_EQ(session_->CellChar(r + 4, 49), 0x2502u) << r;
    EXPECT_EQ(session_->CellChar(r + 4, 55), 0x2502u) << r;
  }
}

TEST_F(BrowseE2eTest, HeldDownPgDnEndsOnACompletePage) {
  WritePlayers(1000);
  Start(E2ePlayer(1));
  session_->SendBurst(Repeat("<PgDn>", 40));
  // Every page reached is full; the last one starts at 1 + 40 * 18.
  ASSERT_TRUE(WaitForWindow(721, 1000, 1)) << Where();
  for (int row = 5; row <= 22; ++row) {
    EXPECT_EQ(session_->CellChar(row, 49), 0x2502u);
    EXPECT_EQ(session_->Text(row, 51, 3), "ESP");
  }
  session_->SendKeys("<Down>");
  ASSERT_TRUE(WaitForWindow(721, 1000, 2)) << Where();
}

}  // namespace
}  // namespace tabrin::browse
