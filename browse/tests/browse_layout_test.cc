// Column geometry: widths by type, cell texts, and which columns fit where.
#include <gtest/gtest.h>

#include "browse/columns.h"
#include "browse/layout.h"

namespace tabrin::browse {
namespace {

Column Make(char type, std::string heading, int value_width, int width, int decimals = 0) {
  Column c;
  c.type = type;
  c.heading = std::move(heading);
  c.value_width = value_width;
  c.width = width;
  c.decimals = decimals;
  return c;
}

TEST(BrowseLayout, ThirtyThreeFourIsCentredWithSeventeenAndEighteen) {
  const ColumnLayout l = LayOut({30, 3, 4}, 1, 1, 78);
  EXPECT_EQ(l.leftmost, 1);
  EXPECT_EQ(l.rightmost, 3);
  EXPECT_EQ(l.left_margin, 17);
  EXPECT_EQ(l.right_margin, 18);
  EXPECT_EQ(l.starts, (std::vector<int>{18, 51, 57}));
}

TEST(BrowseLayout, AddsColumnsWhileTheBlockFitsSeventyEight) {
  // 20 + 3 + 20 + 3 + 32 = 78 fits exactly; one more column does not.
  EXPECT_EQ(RightmostFitting({20, 20, 32, 1}, 1, 78), 3);
  EXPECT_EQ(RightmostFitting({20, 20, 33, 1}, 1, 78), 2);
  // The first column always counts, even as wide as the window.
  EXPECT_EQ(RightmostFitting({78, 1}, 1, 78), 1);
  const ColumnLayout full = LayOut({20, 20, 32, 1}, 1, 1, 78);
  EXPECT_EQ(full.left_margin, 0);
  EXPECT_EQ(full.right_margin, 0);
  EXPECT_EQ(full.starts, (std::vector<int>{1, 24, 47}));
}

TEST(BrowseLayout, FittingFromTheRightTakesTheSmallestLeftmost) {
  const std::vector<int> widths = {20, 20, 20, 30, 10, 40, 5, 15};
  struct Case {
    int rightmost;
    int leftmost;
  };
  for (const Case& c : std::vector<Case>{{1, 1}, {3, 1}, {4, 2}, {5, 3}, {6, 5}, {7, 5}, {8, 6}}) {
    EXPECT_EQ(LeftmostFitting(widths, c.rightmost, 78), c.leftmost) << "R=" << c.rightmost;
  }
}

TEST(BrowseColumns, CellTextsByType) {
  struct Case {
    Column column;
    std::string value;
    std::string cell;
    int offset;
  };
  const std::vector<Case> cases = {
      // A one-character field with a three-letter name: value first, then blanks.
      {Make('C', "SEX", 1, 3), "M", "M  ", 0},
      // A numeric field of width 4 named with six letters: right-aligned.
      {Make('N', "RATING", 4, 6), "2750", "  2750", 2},
      // A logical field named with six letters: in the fourth position.
      {Make('L', "ACTIVO", 1, 6), "T", "   T  ", 3},
      {Make('L', "L", 1, 1), "F", "F", 0},
      {Make('D', "NACIMIENTO", 8, 10), "01-02-03", "01-02-03  ", 0},
      {Make('M', "NOTAS", 10, 10), std::string(kMemoText), "  <Memo>  ", 0},
      // A type the browse cannot show: blanks only.
      {Make('X', "RARO", 0, 4), "", "    ", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CellText(c.column, c.value), c.cell) << c.column.heading;
    EXPECT_EQ(ValueOffset(c.column), c.offset) << c.column.heading;
  }
}

TEST(BrowseColumns, HeadingIsLeftAlignedToTheColumnWidth) {
  EXPECT_EQ(HeadingText(Make('N', "ELO", 4, 4)), "ELO ");
  EXPECT_EQ(HeadingText(Make('C', "SEX", 1, 3)), "SEX");
}

}  // namespace
}  // namespace tabrin::browse
