// The handler protocol: when state and key reports are made, what the
// browse does with each result, and how it recovers the table after the
// handler has moved it.
#include <filesystem>

#include "browse/tests/browse_harness.h"

namespace tabrin::browse {
namespace {

namespace key = screen::key;

using Modes_ = std::vector<int>;

// Run({}) passes no key, yet the last report carries kEsc: Run ends its script with an Esc of its
// own, which accounts for the closing BROWSE_EXCEPTION in the mode lists of this suite.
TEST_F(BrowseTest, OneStateReportWhenTheBrowseFirstSettles) {
  OpenPlayers(30);
  Run({});
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_EXCEPTION}));
  EXPECT_EQ(calls_[0].column, 1);
  EXPECT_EQ(calls_[1].last_key, key::kEsc);
}

// Enter, 'a' and F2 leave the highlight where it was, so the state already reported still stands.
// Down moves to another record and brings the second BROWSE_IDLE, at index 4.
TEST_F(BrowseTest, NoStateReportFollowsAKeyReport) {
  OpenPlayers(30);
  Run(Paused({key::kEnter, 'a', key::kF2, key::kDown}));
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_EXCEPTION, BROWSE_EXCEPTION, BROWSE_EXCEPTION,
                             BROWSE_IDLE, BROWSE_EXCEPTION}));
  EXPECT_EQ(calls_[1].last_key, key::kEnter);
  EXPECT_EQ(calls_[2].last_key, 'a');
  EXPECT_EQ(calls_[3].last_key, key::kF2);
}

// Traced by player: 1 (record 100), Down to 2, Down to 3, PgDn by 18 to 21 (record 80), Up to 20,
// Right on the same record, Ctrl+PgDn to 100 (record 1), then Esc, still on record 1.
TEST_F(BrowseTest, EveryReportFindsTheTableOnTheCurrentRowsRecord) {
  OpenPlayers(100);  // player n is record 101 - n
  Run(Paused({key::kDown, key::kDown, key::kPgDn, key::kUp, key::kRight, key::kCtrlPgDn}));
  std::vector<uint32_t> recnos;
  for (const auto& c : calls_) recnos.push_back(c.recno);
  EXPECT_EQ(recnos, (std::vector<uint32_t>{100, 99, 98, 80, 81, 81, 1, 1}));
  EXPECT_EQ(calls_.back().column, 2);
}

// Counts how often the highlight reached the terminal.
class HighlightSpy : public screen::Terminal {
 public:
  explicit HighlightSpy(screen::MemoryTerminal& inner) : inner_(inner) {}
  int rows() const override { return inner_.rows(); }
  int cols() const override { return inner_.cols(); }
  void Present(const screen::CellGrid& grid, const screen::Rect& changed,
               const screen::CursorState& cursor) override {
    for (int r = kFirstDataRow; r < kFirstDataRow + kDataRows; ++r) {
      for (int c = kLeft; c <= kRight; ++c) {
        if (grid.at(r, c).attr == kHighlight) {
          ++lit_presents;
          // The break leaves only the column loop; pushing r past the data rows ends the outer one
          // too, so a Present counts at most once however many cells are lit.
          r = grid.rows();
          break;
        }
      }
    }
    inner_.Present(grid, changed, cursor);
  }
  std::optional<screen::InputEvent> Poll(int timeout_ms) override {
    return inner_.Poll(timeout_ms);
  }
  void SetMouseReporting(bool on) override { inner_.SetMouseReporting(on); }
  void Restore() override { inner_.Restore(); }

  int lit_presents = 0;

 private:
  screen::MemoryTerminal& inner_;
};

// Five Downs reach player 6 on row 6, PgDn player 24 with the window at 19, and the last Down
// player 25 on row 7. The keys up to kShot are handled without a pause, so only the final position
// is lit and reported.
TEST_F(BrowseTest, KeysTypedAheadGetNoHighlightAndNoStateReport) {
  OpenPlayers(100);
  HighlightSpy spy(f_.terminal);
  screen::Console console(spy);
  // This console replaces the fixture's own for the run and needs its own handler: a script that
  // runs dry then fails the test by an exception.
  console.SetCancelHandler([] { throw std::runtime_error("the key script ran out"); });
  console.SetColor("BG/B");
  // All typed before the browse draws anything.
  Script({key::kDown, key::kDown, key::kDown, key::kDown, key::kDown, key::kPgDn, key::kDown, kShot,
          key::kEsc});
  RunBrowse(&console);
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_EXCEPTION}));
  EXPECT_EQ(spy.lit_presents, 1);
  ASSERT_EQ(shots_.size(), 1u);
  ExpectWindow(shots_[0], 19, 100);
  EXPECT_EQ(HighlightedRow(shots_[0]), 7);
  EXPECT_EQ(NameOn(shots_[0], 7), PlayerName(25));
}

// Both page moves are still waiting to settle when Esc is read, so its key report is the only call
// and no row has been lit.
TEST_F(BrowseTest, EscTypedAheadEndsTheBrowseAtOnce) {
  OpenPlayers(100);
  Script({key::kPgDn, key::kPgDn, key::kEsc});
  RunBrowse();
  EXPECT_EQ(Modes(), (Modes_{BROWSE_EXCEPTION}));
  EXPECT_EQ(HighlightedRow(screen()), 0);
}

// The third Down finds no fourth player and sets the flag. Left is read before the browse settles,
// so the one state report still says BROWSE_HIT_BOTTOM.
TEST_F(BrowseTest, HitFlagsSurviveKeysTypedAhead) {
  OpenPlayers(3);
  Script({key::kDown, key::kDown, key::kDown, key::kLeft, kPause});
  Run({});
  EXPECT_EQ(Modes(), (Modes_{BROWSE_HIT_BOTTOM, BROWSE_EXCEPTION}));
}

// Same keys as in the test above, but each is read after a state report. Left has no column to go
// to and still brings a new report, now BROWSE_IDLE.
TEST_F(BrowseTest, AColumnKeyReadAfterSettlingClearsTheHitFlags) {
  OpenPlayers(3);
  Run(Paused({key::kDown, key::kDown, key::kDown, key::kLeft}));
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_IDLE, BROWSE_IDLE, BROWSE_HIT_BOTTOM, BROWSE_IDLE,
                             BROWSE_EXCEPTION}));
}

// Binds F1 on the fixture's console to a counter, which tells a key taken by its action from one
// passed to the handler.
class BrowseKeyActionTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    OpenPlayers(30);
    f_.console.SetKeyAction(key::kF1, [this] { ++helps_; });
  }
  int helps_ = 0;
};

TEST_F(BrowseKeyActionTest, BoundKeyRunsItsActionAndAnotherStateReportFollows) {
  Run(Paused({key::kF1}));
  EXPECT_EQ(helps_, 1);
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_IDLE, BROWSE_EXCEPTION}));
}

// Enter has suppressed the next state report, and running the action does not bring it back: the
// last BROWSE_EXCEPTION is Esc. Without the Enter, as in the test above, F1 is followed by a
// second BROWSE_IDLE.
TEST_F(BrowseKeyActionTest, BoundKeyAfterAKeyReportLeavesTheFlagOn) {
  Run(Paused({key::kEnter, key::kF1}));
  EXPECT_EQ(helps_, 1);
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_EXCEPTION, BROWSE_EXCEPTION}));
}

// Actions run only for keys read once the browse has settled. Here F1 is already queued behind
// Down, so it reaches the handler as the first call, with no state report before it.
TEST_F(BrowseKeyActionTest, BoundKeyTypedAheadGoesToTheHandler) {
  Script({key::kDown, key::kF1, kPause});
  Run({});
  EXPECT_EQ(helps_, 0);
  EXPECT_EQ(Modes(), (Modes_{BROWSE_EXCEPTION, BROWSE_EXCEPTION}));
  EXPECT_EQ(calls_[0].last_key, key::kF1);
}

// ---- Results and refreshes --------------------------------------------------

// A handler that, on Enter, scribbles over data rows 1 and 6, optionally
// moves the table, and answers `result`.
class BrowseResultTest : public BrowseTest {
 protected:
  // The scribbles go straight to the console, so a row still showing XXXX afterwards was not
  // redrawn. State reports and other keys get kDefaultAnswer, which lets the closing Esc work as
  // usual. The lambda holds its own copy of `move`, since it runs long after OnEnter has returned.
  void OnEnter(int result, std::function<void()> move = nullptr) {
    respond_ = [this, result, move](int mode, int) {
      if (mode != BROWSE_EXCEPTION || f_.console.LastKey() != key::kEnter) return kDefaultAnswer;
      f_.console.WriteAt(5, 18, "XXXX");
      f_.console.WriteAt(10, 18, "XXXX");
      if (move) move();
      return result;
    };
  }
};

// 7 and -3 stand for results without a meaning of their own; they must act like BROWSE_CONTINUE.
// Row 1 is current and gets its name back, while row 6 keeps the scribble.
TEST_F(BrowseResultTest, ContinueWithoutAMoveRereadsOnlyTheCurrentRow) {
  OpenPlayers(100);
  for (int result : {BROWSE_CONTINUE, 7, -3}) {
    SCOPED_TRACE(result);
    shots_.clear();
    calls_.clear();
    OnEnter(result);
    Run({key::kEnter, kShot});
    ASSERT_EQ(shots_.size(), 1u);
    EXPECT_EQ(NameOn(shots_[0], 1), PlayerName(1));
    EXPECT_EQ(Text(shots_[0], 10, 18, 4), "XXXX");
    EXPECT_EQ(HighlightedRow(shots_[0]), 1);
    // The key report is not followed by a state report.
    EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_EXCEPTION, BROWSE_EXCEPTION}));
    // The passes share one open table, so the next browse needs it back on the first record.
    area_.GoTop();
  }
}

TEST_F(BrowseResultTest, RefreshRedrawsEveryDataRow) {
  OpenPlayers(100);
  OnEnter(BROWSE_REFRESH);
  Run({key::kEnter, kShot});
  ASSERT_EQ(shots_.size(), 1u);
  ExpectWindow(shots_[0], 1, 100);
  EXPECT_EQ(HighlightedRow(shots_[0]), 1);
}

// Nine Downs put the highlight on row 10. Player 50 must take that row, which makes 50 - 9 = 41
// the first one shown. Up then lands on player 49, record 52, proving that moves continue from the
// new record.
TEST_F(BrowseResultTest, AMoveRefreshesAroundTheNewRecordOnTheSameRow) {
  OpenPlayers(100);
  OnEnter(BROWSE_CONTINUE, [this] { area_.Seek(PlayerName(50)); });
  std::vector<int> keys(9, key::kDown);
  keys.push_back(kShot);
  keys.push_back(key::kEnter);
  keys.push_back(kShot);
  keys.push_back(key::kUp);
  keys.push_back(kShot);
  Run(Paused(keys));
  ASSERT_EQ(shots_.size(), 3u);
  EXPECT_EQ(HighlightedRow(shots_[0]), 10);
  ExpectWindow(shots_[1], 41, 100);
  EXPECT_EQ(HighlightedRow(shots_[1]), 10);
  EXPECT_EQ(HighlightedRow(shots_[2]), 9);
  EXPECT_EQ(calls_.back().recno, 101u - 49u);
}

// The player on the highlighted row is first_shown + row - 1: for Player500, 491 + 10 - 1 = 500.
struct RefreshCase {
  const char* label;
  int players;
  std::string seek;  // what the handler seeks; not found leaves the table at eof
  int result;
  int first_shown;  // player on data row 1 afterwards
  int row;          // highlighted row afterwards
};

// GoogleTest finds this overload by argument lookup and prints the label in place of the raw bytes
// of the struct.
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.label; }

class BrowseRefreshTest : public BrowseResultTest,
                          public ::testing::WithParamInterface<RefreshCase> {};

TEST_P(BrowseRefreshTest, HighlightOnRowTenBeforeTheHandlerMovesTheTable) {
  const RefreshCase& c = GetParam();
  OpenPlayers(c.players);
  OnEnter(c.result, [this, &c] { area_.Seek(c.seek); });
  // With five players the Downs stop at row 5, so NotFoundShortList starts from there and not from
  // row 10.
  std::vector<int> keys(9, key::kDown);
  keys.push_back(key::kEnter);
  keys.push_back(kShot);
  keys.push_back(key::kDown);
  keys.push_back(kShot);
  Run(Paused(keys));
  ASSERT_EQ(shots_.size(), 2u);
  ExpectWindow(shots_[0], c.first_shown, c.players);
  EXPECT_EQ(HighlightedRow(shots_[0]), c.row);
  // Rows below the end of the list show only the column separators.
  const std::string separators_only =
      std::string(47, ' ') + " \xB3 " + std::string(3, ' ') + " \xB3 " + std::string(22, ' ');
  // The first empty row is one past the last player: 1000 - 991 + 2 = 11, or 5 - 1 + 2 = 6 in the
  // short list. For Player500 it is 511, and the loop does not run.
  for (int r = c.players - c.first_shown + 2; r <= kDataRows; ++r) {
    EXPECT_EQ(Text(shots_[0], kFirstDataRow + r - 1, 1, 78), separators_only) << r;
  }
  // The record on the highlighted row is current: Down moves on from it, or
  // finds the end of the list.
  if (c.first_shown + c.row - 1 == c.players) {
    // The last mode belongs to the closing Esc, so the one before it is the answer to Down.
    EXPECT_EQ(Modes().at(Modes().size() - 2), BROWSE_HIT_BOTTOM);
    EXPECT_EQ(HighlightedRow(shots_[1]), c.row);
  } else {
    EXPECT_EQ(HighlightedRow(shots_[1]), c.row + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrowseRefreshTest,
                         ::testing::Values(
                             // Too few players before the one found: it goes higher up.
                             RefreshCase{"ThirdPlayer", 1000, "PLAYER 0003", BROWSE_REFRESH, 1, 3},
                             RefreshCase{"FirstPlayer", 1000, "PLAYER 0001", BROWSE_REFRESH, 1, 1},
                             RefreshCase{"Player500", 1000, "PLAYER 0500", BROWSE_REFRESH, 491, 10},
                             // Nothing found: the last player on the old row, nothing below it.
                             RefreshCase{"NotFound", 1000, "ZZZ", BROWSE_REFRESH, 991, 10},
                             // The step back from end-of-file happens whatever the result.
                             RefreshCase{"NotFoundContinue", 1000, "ZZZ", BROWSE_CONTINUE, 991, 10},
                             RefreshCase{"NotFoundShortList", 5, "ZZZ", BROWSE_REFRESH, 1, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

// Even row 1, which BROWSE_CONTINUE would reread, keeps its scribble. The script has no Esc
// because the result itself ends the browse.
TEST_F(BrowseResultTest, AbortAfterAMoveEndsWithoutRedrawing) {
  OpenPlayers(100);
  OnEnter(BROWSE_ABORT, [this] { area_.Seek(PlayerName(60)); });
  Script(Paused({key::kEnter}));
  RunBrowse();
  EXPECT_EQ(Modes(), (Modes_{BROWSE_IDLE, BROWSE_EXCEPTION}));
  EXPECT_EQ(Text(screen(), 5, 18, 4), "XXXX");
  EXPECT_EQ(Text(screen(), 10, 18, 4), "XXXX");
}

// The header takes 32 + 3 * 32 + 1 = 129 bytes and a record 1 + 30 + 3 + 4 = 38, so the cut leaves
// 15 whole records and 10 bytes of the next. Ctrl+PgDn runs into the damaged end; Ctrl+PgUp must
// still show the 15 good ones.
TEST_F(BrowseTest, AnUnreadableRecordIsReportedNotFatal) {
  std::vector<tools::DbfRecord> records;
  for (int n = 1; n <= 20; ++n) records.push_back({{PlayerName(n), "ESP", "2000"}, false});
  ASSERT_TRUE(tools::WriteDbf("FIDEEN03.dbf", StandardFields(), records));
  // Cut the file inside record 16: the header still promises 20.
  std::filesystem::resize_file("FIDEEN03.dbf", 129 + 38 * 15 + 10);
  if (!area_.Use("FIDEEN03")) GTEST_SKIP() << "the engine refuses the table at open";
  Run(Paused({key::kCtrlPgDn, kShot, key::kCtrlPgUp, kShot}));
  EXPECT_FALSE(failures_.reports.empty());
  ASSERT_EQ(shots_.size(), 2u);
  for (int r = 1; r <= 15; ++r) EXPECT_EQ(NameOn(shots_[1], r), PlayerName(r));
}

}  // namespace
}  // namespace tabrin::browse
