// Positioning in record-number order and in name order, as tables of cases:
// each case opens a small table, optionally builds the name index, runs a
// few moves and checks the current record and the flags.
#include <set>
#include <sstream>

#include "data/tests/table_fixture.h"

namespace tabrin::data {
namespace {

// Records 1..5; in name order 2 ADAMS, 3 BROWN, 5 CARTER, 1 SMITH, 4 ZED.
const std::vector<std::string> kNames = {"smith", "Adams", "Brown", "Zed", "Carter"};

// kRecno runs with no index at all; kName builds one after opening, and the moves then follow it.
enum class Order { kRecno, kName };

struct MoveCase {
  const char* label;
  Order order;
  std::vector<std::string> names;
  std::set<uint32_t> deleted;
  const char* moves;  // blank-separated: top bottom +1 -1 0
  // At end of file this is the record count plus one in either order: 6 for the five names, 1 for
  // an empty table.
  uint32_t recno;
  bool eof;
  // Not the opposite of eof: both are set when no record is visible, either because the table is
  // empty or because all its records are deleted.
  bool bof;
};

std::ostream& operator<<(std::ostream& os, const MoveCase& c) { return os << c.label; }

class PositioningTest : public TableTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(PositioningTest, EndsOnExpectedRecordAndFlags) {
  const MoveCase& c = GetParam();
  // Opening already places the area on the first visible record, so a case with no moves checks
  // where the open, or the index build after it, leaves it.
  OpenTable(c.names, c.deleted);
  if (c.order == Order::kName) {
    ASSERT_TRUE(area_.BuildIndex("FIDEEN03", "UPPER(JUG)"));
  }
  // An empty moves string gives no words, so the loop body is skipped and the starting position
  // itself is checked.
  std::istringstream moves(c.moves);
  for (std::string m; moves >> m;) {
    if (m == "top")
      area_.GoTop();
    else if (m == "bottom")
      area_.GoBottom();
    else
      area_.Skip(std::stoi(m));
    // found belongs to searches; no plain move may set it. ASSERT stops at the first offending
    // move and names it.
    ASSERT_FALSE(area_.found()) << m;
    // End of file is left out because no real record is current there.
    if (!area_.eof()) {
      EXPECT_FALSE(area_.deleted()) << "stopped on a deleted record after " << m;
    }
  }
  EXPECT_EQ(area_.recno(), c.recno);
  EXPECT_EQ(area_.eof(), c.eof);
  EXPECT_EQ(area_.bof(), c.bof);
  EXPECT_TRUE(failures_.reports.empty());
}

const std::set<uint32_t> kAll = {1, 2, 3, 4, 5};

// A backward skip past the first visible record stays on it and sets bof; a skip of 0 keeps that
// flag, and a forward skip clears it even when nothing is visible. Deleted records are stepped
// over from both sides: with 4 and 5 deleted, bottom is 3, +1 gives 6 at end of file, and -1
// returns to 3. Labels may recur in the name-order suite because the suite prefix keeps the test
// names distinct.
INSTANTIATE_TEST_SUITE_P(
    RecordOrder, PositioningTest,
    ::testing::Values(
        MoveCase{"AfterOpen", Order::kRecno, kNames, {}, "", 1, false, false},
        MoveCase{"AfterOpenFirstDeleted", Order::kRecno, kNames, {1}, "", 2, false, false},
        MoveCase{"Top", Order::kRecno, kNames, {}, "bottom top", 1, false, false},
        MoveCase{"Bottom", Order::kRecno, kNames, {}, "bottom", 5, false, false},
        MoveCase{"SkipForward", Order::kRecno, kNames, {}, "top +1 +1", 3, false, false},
        MoveCase{"SkipOverDeleted", Order::kRecno, kNames, {2}, "top +1", 3, false, false},
        MoveCase{"SkipBackOverDeleted", Order::kRecno, kNames, {2}, "top +1 -1", 1, false, false},
        MoveCase{"PastLastIsEof", Order::kRecno, kNames, {}, "bottom +1", 6, true, false},
        MoveCase{"PastLastDeletedIsEof", Order::kRecno, kNames, {5}, "bottom +1", 6, true, false},
        MoveCase{"SkipOnEofStays", Order::kRecno, kNames, {}, "bottom +1 +1", 6, true, false},
        MoveCase{"BackFromEof", Order::kRecno, kNames, {}, "bottom +1 -1", 5, false, false},
        MoveCase{"BackFromEofOverDeleted",
                 Order::kRecno,
                 kNames,
                 {5, 4},
                 "bottom +1 -1",
                 3,
                 false,
                 false},
        MoveCase{"BeforeFirstSetsBof", Order::kRecno, kNames, {}, "top -1", 1, false, true},
        MoveCase{"BeforeFirstVisible", Order::kRecno, kNames, {1}, "top -1", 2, false, true},
        MoveCase{"SkipZeroKeepsBof", Order::kRecno, kNames, {}, "top -1 0", 1, false, true},
        MoveCase{"ForwardAfterBof", Order::kRecno, kNames, {}, "top -1 +1", 2, false, false},
        MoveCase{"SkipZeroKeepsEof", Order::kRecno, kNames, {}, "bottom +1 0", 6, true, false},
        MoveCase{"AllDeletedTop", Order::kRecno, kNames, kAll, "top", 6, true, true},
        MoveCase{"AllDeletedBottom", Order::kRecno, kNames, kAll, "bottom", 6, true, true},
        MoveCase{"AllDeletedSkipBack", Order::kRecno, kNames, kAll, "top -1", 6, true, true},
        MoveCase{"AllDeletedSkipForward", Order::kRecno, kNames, kAll, "top +1", 6, true, false},
        MoveCase{"EmptyAfterOpen", Order::kRecno, {}, {}, "", 1, true, true},
        MoveCase{"EmptyBottom", Order::kRecno, {}, {}, "bottom", 1, true, true},
        MoveCase{"EmptySkipBack", Order::kRecno, {}, {}, "-1", 1, true, true}),
    [](const auto& info) { return std::string(info.param.label); });

// The walk here is 2, 3, 5, 1, 4. With 4 and 1 deleted, top +1 +1 +1 goes 2, 3, 5 and then end of
// file at 6, and -1 comes back to 5. One rule differs from record order: a skip of 0 on a record
// clears bof. At end of file with nothing visible it keeps the flag.
INSTANTIATE_TEST_SUITE_P(
    NameOrder, PositioningTest,
    ::testing::Values(
        MoveCase{"AfterBuild", Order::kName, kNames, {}, "", 2, false, false},
        MoveCase{"Top", Order::kName, kNames, {}, "bottom top", 2, false, false},
        MoveCase{"TopOverDeleted", Order::kName, kNames, {2}, "top", 3, false, false},
        MoveCase{"Bottom", Order::kName, kNames, {}, "bottom", 4, false, false},
        MoveCase{"BottomOverDeleted", Order::kName, kNames, {4}, "bottom", 1, false, false},
        MoveCase{"SkipForward", Order::kName, kNames, {}, "top +1 +1", 5, false, false},
        MoveCase{"SkipOverDeleted", Order::kName, kNames, {3, 5}, "top +1", 1, false, false},
        MoveCase{"SkipBack", Order::kName, kNames, {}, "bottom -1", 1, false, false},
        MoveCase{"PastLastIsEof", Order::kName, kNames, {}, "bottom +1", 6, true, false},
        MoveCase{"BackFromEof", Order::kName, kNames, {}, "bottom +1 -1", 4, false, false},
        MoveCase{"BackFromEofOverDeleted",
                 Order::kName,
                 kNames,
                 {4, 1},
                 "top +1 +1 +1 -1",
                 5,
                 false,
                 false},
        MoveCase{"BeforeFirstSetsBof", Order::kName, kNames, {}, "top -1", 2, false, true},
        MoveCase{"SkipZeroClearsBof", Order::kName, kNames, {}, "top -1 0", 2, false, false},
        MoveCase{"ForwardAfterBof", Order::kName, kNames, {}, "top -1 +1", 3, false, false},
        MoveCase{"BofTwice", Order::kName, kNames, {2}, "top -1 -1", 3, false, true},
        MoveCase{"SkipZeroOnEofKeepsBof", Order::kName, kNames, kAll, "top 0", 6, true, true},
        MoveCase{"AllDeletedTop", Order::kName, kNames, kAll, "top", 6, true, true},
        MoveCase{"AllDeletedSkipBack", Order::kName, kNames, kAll, "bottom +1 -1", 6, true, true},
        MoveCase{"EmptyAfterBuild", Order::kName, {}, {}, "", 1, true, true},
        MoveCase{"EmptySkipForward", Order::kName, {}, {}, "+1", 1, true, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(TableTest, EndOfFileRecordIsBlank) {
  OpenTable(kNames);
  area_.GoBottom();
  area_.Skip(1);
  ASSERT_TRUE(area_.eof());
  EXPECT_EQ(area_.recno(), 6u);
  // The blank record keeps the field's full width, so callers get 20 blanks and not an empty
  // string, while the typed readers give 0, an empty date and false.
  EXPECT_EQ(area_.FieldBytes(1), std::string(20, ' '));
  EXPECT_EQ(area_.NumericValue(2), 0);
  EXPECT_EQ(area_.DateValue(3), "");
  EXPECT_FALSE(area_.LogicalValue(4));
  EXPECT_FALSE(area_.deleted());
}

TEST_F(TableTest, WalkBothWaysVisitsEveryVisibleRecordOnce) {
  // A longer table with a deleted run at both ends and in the middle.
  std::vector<std::string> names;
  // These are record numbers, so the runs are adjacent only in the file; in name order the same
  // records lie scattered through the walk.
  std::set<uint32_t> deleted = {1, 2, 50, 51, 52, 99, 100};
  // 37 shares no factor with 100, so P0 to P99 each occur once: record 1 is P0, record 2 is P37,
  // record 3 is P74, record 4 is P11.
  for (int i = 0; i < 100; ++i) names.push_back("P" + std::to_string((i * 37) % 100));
  OpenIndexed(names, deleted);
  std::vector<uint32_t> forward;
  for (area_.GoTop(); !area_.eof(); area_.Skip(1)) forward.push_back(area_.recno());
  std::vector<uint32_t> backward;
  area_.GoBottom();
  while (true) {
    // Inserting at the front turns the backward walk into forward order, so the two lists can be
    // compared directly.
    backward.insert(backward.begin(), area_.recno());
    area_.Skip(-1);
    // Tested after the skip and before the next insert: at the first record the skip stays put and
    // sets bof, so going round again would list that record twice.
    if (area_.bof()) break;
  }
  // 100 records less the 7 deleted ones.
  EXPECT_EQ(forward.size(), 93u);
  EXPECT_EQ(forward, backward);
  for (uint32_t r : forward) EXPECT_EQ(deleted.count(r), 0u) << r;
}

TEST_F(TableTest, ClosedAreaAnswers) {
  EXPECT_FALSE(area_.used());
  area_.GoTop();
  area_.Skip(1);
  EXPECT_TRUE(area_.eof());
  EXPECT_TRUE(area_.bof());
  EXPECT_FALSE(area_.found());
  // Both flags are set as for an empty table, but the record number is 0 where an open empty table
  // has 1.
  EXPECT_EQ(area_.recno(), 0u);
  EXPECT_EQ(area_.record_count(), 0u);
  EXPECT_EQ(area_.field_count(), 0);
  // Asking for a field of a closed area gives one with an empty name, so callers need not check
  // used() first.
  EXPECT_EQ(area_.field(1).name, "");
  EXPECT_EQ(area_.alias(), "");
  // The condition accepts any record, so the false result can only come from there being no record
  // to test.
  EXPECT_FALSE(area_.Locate([] { return true; }));
  EXPECT_FALSE(area_.Continue());
  EXPECT_TRUE(failures_.reports.empty());
}

TEST_F(TableTest, CloseAllReturnsToClosedAnswers) {
  OpenIndexed(kNames);
  // Leaves a successful search behind, so that the checks after CloseAll show found being cleared
  // and Continue having nothing to resume.
  ASSERT_TRUE(area_.Locate([] { return true; }));
  area_.CloseAll();
  EXPECT_FALSE(area_.used());
  EXPECT_TRUE(area_.eof());
  EXPECT_TRUE(area_.bof());
  EXPECT_FALSE(area_.found());
  EXPECT_EQ(area_.recno(), 0u);
  EXPECT_EQ(area_.index_order(), 0);
  EXPECT_FALSE(area_.Continue());
  // The table can be opened again: the lock went with the close.
  EXPECT_TRUE(area_.Use("FIDEEN03"));
}

}  // namespace
}  // namespace tabrin::data
