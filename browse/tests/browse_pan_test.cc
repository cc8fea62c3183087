// Column moves: Right, Left, Home, End, Ctrl+Right, Ctrl+Left, Ctrl+Home and
// Ctrl+End, with the visible block refitted from the right.
#include <sstream>
#include <string>
#include <vector>

#include "browse/tests/browse_harness.h"

namespace tabrin::browse {
namespace {

namespace key = screen::key;

// Eight character fields A1-A8 of widths 20 20 20 30 10 40 5 15. Laid out
// from the left they show as 1-3, 2-4, 3-5, 5-7 or 6-8.
class BrowsePanTest : public BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    std::vector<tools::DbfField> fields;
    const int widths[] = {20, 20, 20, 30, 10, 40, 5, 15};
    for (int k = 1; k <= 8; ++k) fields.push_back({"A" + std::to_string(k), 'C', widths[k - 1], 0});
    std::vector<tools::DbfRecord> records;
    for (int rec = 1; rec <= 3; ++rec) {
      tools::DbfRecord r;
      for (int k = 1; k <= 8; ++k)
        r.values.push_back("r" + std::to_string(rec) + "c" + std::to_string(k));
      records.push_back(r);
    }
    OpenTable(fields, records, /*index=*/false);
  }

  struct Visible {
    std::vector<int> columns;  // field numbers shown, left to right
    std::vector<int> starts;   // their start columns on the screen
  };
  static Visible VisibleColumns(const screen::CellGrid& g) {
    Visible v;
    const std::string row = Text(g, 3, 0, 80);
    for (size_t at = row.find('A'); at != std::string::npos; at = row.find('A', at + 1)) {
      v.columns.push_back(row[at + 1] - '0');
      v.starts.push_back(static_cast<int>(at));
    }
    return v;
  }
  // The field number of the highlighted cell on data row `row`.
  static int HighlightedField(const screen::CellGrid& g, int row) {
    std::string lit;
    const int screen_row = kFirstDataRow + row - 1;
    for (int c : HighlightedColumns(g, screen_row))
      lit += static_cast<char>(g.at(screen_row, c).ch);
    const size_t at = lit.find('c');
    return at == std::string::npos ? 0 : std::stoi(lit.substr(at + 1));
  }
};

struct Step {
  int key;
  int leftmost;
  int rightmost;
  int column;
};

// A run of keys, each with the block of columns and the highlighted column
// it gives.
struct PanCase {
  const char* label;
  std::vector<Step> steps;
};

void PrintTo(const PanCase& c, std::ostream* os) { *os << c.label; }

std::string Describe(const std::vector<int>& v) {
  std::ostringstream out;
  for (int x : v) out << x << ' ';
  return out.str();
}

TEST_F(BrowsePanTest, RightAndLeftWalkAcrossAllColumns) {
  std::vector<Step> steps = {
      {0, 1, 3, 1},           {key::kRight, 1, 3, 2}, {key::kRight, 1, 3, 3},
      {key::kRight, 2, 4, 4}, {key::kRight, 3, 5, 5}, {key::kRight, 5, 7, 6},
      {key::kRight, 5, 7, 7}, {key::kRight, 6, 8, 8}, {key::kRight, 6, 8, 8},
      {key::kLeft, 6, 8, 7},  {key::kLeft, 6, 8, 6},  {key::kLeft, 5, 7, 5},
      {key::kLeft, 3, 5, 4},  {key::kLeft, 3, 5, 3},  {key::kLeft, 2, 4, 2},
      {key::kLeft, 1, 3, 1},  {key::kLeft, 1, 3, 1},
  };
  std::vector<int> keys = {kShot};
  for (size_t i = 1; i < steps.size(); ++i) {
    keys.push_back(steps[i].key);
    keys.push_back(kShot);
  }
  Run(keys);
  ASSERT_EQ(shots_.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const Visible v = VisibleColumns(shots_[i]);
    std::vector<int> expected;
    for (int c = steps[i].leftmost; c <= steps[i].rightmost; ++c) expected.push_back(c);
    EXPECT_EQ(v.columns, expected) << "step " << i << ": " << Describe(v.columns);
    EXPECT_EQ(HighlightedField(shots_[i], 1), steps[i].column) << "step " << i;
    EXPECT_EQ(HighlightedRow(shots_[i]), 1) << "step " << i;
  }
}

class BrowsePanStepsTest : public BrowsePanTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(BrowsePanStepsTest, EachKeyGivesTheLayoutAndColumn) {
  const std::vector<Step>& steps = GetParam().steps;
  std::vector<int> keys;
  for (const Step& s : steps) {
    keys.push_back(s.key);
    keys.push_back(kShot);
  }
  Run(keys);
  ASSERT_EQ(shots_.size(), steps.size());
  for (size_t i = 0; i < steps.size(); ++i) {
    const Visible v = VisibleColumns(shots_[i]);
    std::vector<int> expected;
    for (int c = steps[i].leftmost; c <= steps[i].rightmost; ++c) expected.push_back(c);
    EXPECT_EQ(v.columns, expected) << "step " << i << ": " << Describe(v.columns);
    EXPECT_EQ(HighlightedField(shots_[i], 1), steps[i].column) << "step " << i;
    // Every data row was drawn again for the new layout.
    for (size_t j = 0; j < v.columns.size(); ++j) {
      EXPECT_EQ(Text(shots_[i], 6, v.starts[j], 4), "r2c" + std::to_string(v.columns[j]));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, BrowsePanStepsTest,
                         ::testing::Values(
                             // Home and End stay inside the visible block; Ctrl+Home and Ctrl+End
                             // go to the first and last column, redrawing only when they must.
                             PanCase{"HomeEndStayInTheBlockCtrlHomeCtrlEndGoToTheEnds",
                                     {{key::kEnd, 1, 3, 3},
                                      {key::kHome, 1, 3, 1},
                                      {key::kCtrlEnd, 6, 8, 8},
                                      {key::kHome, 6, 8, 6},
                                      {key::kEnd, 6, 8, 8},
                                      {key::kLeft, 6, 8, 7},
                                      {key::kCtrlEnd, 6, 8, 8},
                                      {key::kCtrlEnd, 6, 8, 8},
                                      {key::kCtrlHome, 1, 3, 1},
                                      {key::kRight, 1, 3, 2},
                                      {key::kCtrlHome, 1, 3, 1},
                                      {key::kCtrlHome, 1, 3, 1}}},
                             // Ctrl+Right and Ctrl+Left keep the highlight's place in the block.
                             PanCase{"CtrlRightCtrlLeftKeepThePlaceInTheBlock",
                                     {{key::kRight, 1, 3, 2},
                                      {key::kCtrlRight, 2, 4, 3},
                                      {key::kCtrlRight, 3, 5, 4},
                                      {key::kCtrlRight, 5, 7, 6},
                                      {key::kCtrlRight, 6, 8, 7},
                                      {key::kCtrlRight, 6, 8, 7},
                                      {key::kCtrlLeft, 5, 7, 6},
                                      {key::kCtrlLeft, 3, 5, 4},
                                      {key::kCtrlLeft, 2, 4, 3},
                                      {key::kCtrlLeft, 1, 3, 2},
                                      {key::kCtrlLeft, 1, 3, 2}}},
                             // ...but no further right than the column that was added.
                             PanCase{"CtrlRightGoesNoFurtherThanTheAddedColumn",
                                     {{key::kEnd, 1, 3, 3},
                                      {key::kCtrlRight, 2, 4, 4},
                                      {key::kCtrlRight, 3, 5, 5},
                                      {key::kCtrlRight, 5, 7, 6}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BrowsePanTest, TheBlockIsCentredAfterEachLayout) {
  Run({kShot, key::kCtrlEnd, kShot, key::kCtrlLeft, kShot});
  ASSERT_EQ(shots_.size(), 3u);
  // 20+20+20 and two separators: 66 wide, margins 6 and 6.
  EXPECT_EQ(VisibleColumns(shots_[0]).starts, (std::vector<int>{7, 30, 53}));
  // 40+5+15: 66 wide.
  EXPECT_EQ(VisibleColumns(shots_[1]).starts, (std::vector<int>{7, 50, 58}));
  // 10+40+5: 61 wide, margins 8 and 9.
  EXPECT_EQ(VisibleColumns(shots_[2]).starts, (std::vector<int>{9, 22, 65}));
  // The junctions on row 4 follow the new separators.
  EXPECT_EQ(shots_[2].at(4, 20).ch, 0xD1);
  EXPECT_EQ(shots_[2].at(4, 63).ch, 0xD1);
  EXPECT_EQ(shots_[2].at(4, 21).ch, 0xCD);
  EXPECT_EQ(shots_[2].at(7, 20).ch, 0xB3);
}

TEST_F(BrowsePanTest, ColumnMovesKeepTheRecordAndRow) {
  Run(Paused({key::kDown, key::kCtrlEnd, kShot, key::kCtrlHome, kShot}));
  ASSERT_EQ(shots_.size(), 2u);
  EXPECT_EQ(HighlightedRow(shots_[0]), 2);
  EXPECT_EQ(HighlightedField(shots_[0], 2), 8);
  EXPECT_EQ(HighlightedRow(shots_[1]), 2);
  EXPECT_EQ(HighlightedField(shots_[1], 2), 1);
}

}  // namespace
}  // namespace tabrin::browse
