// What the browse draws: headings, the separator row, data rows, the
// highlight and rows below the end of the list.
#include <algorithm>

#include "browse/tests/browse_harness.h"

namespace tabrin::browse {
namespace {

namespace key = screen::key;

std::string Repeat(char c, int n) { return std::string(n, c); }

TEST_F(BrowseTest, FirstScreenOfAHundredPlayers) {
  OpenPlayers(100);
  Run({kShot});
  ASSERT_EQ(shots_.size(), 1u);
  const screen::CellGrid& g = shots_[0];

  // Heading row: blank but for the names at the columns' start columns.
  EXPECT_EQ(Text(g, 3, 1, 78),
            Repeat(' ', 17) + "JUG" + Repeat(' ', 27) + "   FED   ELO " + Repeat(' ', 18));
  // Separator row: double line with the junction over each vertical line.
  std::string sep(78, static_cast<char>(0xCD));
  sep[49 - 1] = static_cast<char>(0xD1);
  sep[55 - 1] = static_cast<char>(0xD1);
  EXPECT_EQ(Text(g, 4, 1, 78), sep);
  // The first 18 players by name, the vertical lines at 49 and 55.
  ExpectWindow(g, 1, 100);
  for (int row = 5; row <= 22; ++row) {
    EXPECT_EQ(g.at(row, 49).ch, 0xB3);
    EXPECT_EQ(g.at(row, 55).ch, 0xB3);
    EXPECT_EQ(Text(g, row, 48, 3), " \xB3 ");
    EXPECT_EQ(Text(g, row, 1, 17), Repeat(' ', 17));
    EXPECT_EQ(Text(g, row, 61, 18), Repeat(' ', 18));
  }
  EXPECT_EQ(Text(g, 5, 51, 3), "ESP");
  EXPECT_EQ(Text(g, 5, 57, 4), "2001");
  EXPECT_EQ(Text(g, 22, 57, 4), "2018");

  // Colours: the first field's value text of the first player is black on
  // white, every other cell of the window cyan on blue.
  for (int row = 3; row <= 22; ++row) {
    for (int col = 1; col <= 78; ++col) {
      const bool lit = row == 5 && col >= 18 && col <= 47;
      EXPECT_EQ(g.at(row, col).attr, lit ? kHighlight : kMain) << row << "," << col;
    }
  }
  // Outside the window nothing was drawn.
  EXPECT_EQ(g.at(2, 0).attr, 0x07);
  EXPECT_EQ(g.at(23, 79).attr, 0x07);
  EXPECT_EQ(g.at(5, 0).attr, 0x07);
  EXPECT_EQ(g.at(5, 79).attr, 0x07);
}

TEST_F(BrowseTest, TheEndedBrowseLeavesNoHighlightAndRestoresTheCursorShape) {
  OpenPlayers(30);
  f_.console.SetCursorShape(3);
  bool hidden_while_browsing = false;
  respond_ = [&](int, int) {
    hidden_while_browsing = f_.console.cursor_shape() == 0;
    return kDefaultAnswer;
  };
  Run({});
  EXPECT_TRUE(hidden_while_browsing);
  EXPECT_EQ(f_.console.cursor_shape(), 3);
  EXPECT_EQ(HighlightedRow(screen()), 0);
  ExpectWindow(screen(), 1, 30);
}

// Fields of every type with names longer than their values:
//   JUG C10 at 17-26 | ACTIVO L (6 wide) 30-35 | RATING N4 (6 wide) 39-44 |
//   SEX C1 (3 wide) 48-50 | NACIDO D (8 wide) 54-61; block 45, margins 16/17.
std::vector<tools::DbfField> MixedFields() {
  return {{"JUG", 'C', 10, 0},
          {"ACTIVO", 'L', 1, 0},
          {"RATING", 'N', 4, 0},
          {"SEX", 'C', 1, 0},
          {"NACIDO", 'D', 8, 0}};
}

TEST_F(BrowseTest, ValuesOfEachTypeStandWhereTheirCellsSay) {
  OpenTable(MixedFields(),
            {{{"ANA", "T", "2750", "F", "19850312"}, false}, {{"BEA", "F", "", "M", ""}, false}});
  Run({kShot, key::kRight, kShot, key::kRight, kShot, key::kRight, kShot, key::kRight, kShot});
  ASSERT_EQ(shots_.size(), 5u);
  const screen::CellGrid& g = shots_[0];
  EXPECT_EQ(Text(g, 3, 17, 45), "JUG          ACTIVO   RATING   SEX   NACIDO  ");
  EXPECT_EQ(Text(g, 5, 17, 45), "ANA        \xB3    T   \xB3   2750 \xB3 F   \xB3 12-03-85");
  // A blank number reads 0; an empty date keeps its hyphens.
  EXPECT_EQ(Text(g, 6, 17, 45), "BEA        \xB3    F   \xB3      0 \xB3 M   \xB3   -  -  ");

  // The highlight covers the value text only, never the cell's blanks.
  auto lit = [](int from, int to) {
    std::vector<int> cols;
    for (int c = from; c <= to; ++c) cols.push_back(c);
    return cols;
  };
  EXPECT_EQ(HighlightedColumns(shots_[0], 5), lit(17, 26));
  EXPECT_EQ(HighlightedColumns(shots_[1], 5), lit(33, 33));  // logical
  EXPECT_EQ(HighlightedColumns(shots_[2], 5), lit(41, 44));  // numeric
  EXPECT_EQ(HighlightedColumns(shots_[3], 5), lit(48, 48));  // one character
  EXPECT_EQ(HighlightedColumns(shots_[4], 5), lit(54, 61));  // date
}

// Numbers keep their declared decimals, a memo shows its fixed text, and a
// field wider than the window gets a column exactly as wide as the window.
//   JUG C10 at 24-33 | PUNTOS N6.1 37-42 | NOTAS M 46-55; block 32, margins
//   23/23. LARGO C100 needs the whole window and a pan of its own.
TEST_F(BrowseTest, DecimalsMemoAndAColumnCutToTheWindow) {
  const std::string wide = std::string(77, 'a') + "bc" + std::string(21, 'd');
  OpenTable(
      {{"JUG", 'C', 10, 0}, {"PUNTOS", 'N', 6, 1}, {"NOTAS", 'M', 10, 0}, {"LARGO", 'C', 100, 0}},
      {{{"ANA", "-3", "0000000001", wide}, false}, {{"BEA", "", "", ""}, false}});
  Run({kShot, key::kCtrlEnd, kShot});
  ASSERT_EQ(shots_.size(), 2u);
  const screen::CellGrid& g = shots_[0];
  EXPECT_EQ(Text(g, 3, 24, 32), "JUG          PUNTOS   NOTAS     ");
  EXPECT_EQ(Text(g, 5, 1, 78),
            Repeat(' ', 23) + "ANA        \xB3   -3.0 \xB3   <Memo>  " + Repeat(' ', 23));
  EXPECT_EQ(Text(g, 6, 24, 32), "BEA        \xB3    0.0 \xB3   <Memo>  ");

  const screen::CellGrid& pan = shots_[1];
  EXPECT_EQ(Text(pan, 3, 1, 78), "LARGO" + Repeat(' ', 73));
  EXPECT_EQ(Text(pan, 4, 1, 78), Repeat('\xCD', 78));
  EXPECT_EQ(Text(pan, 5, 1, 78), wide.substr(0, 78));
  EXPECT_EQ(Text(pan, 6, 1, 78), Repeat(' ', 78));
  std::vector<int> all(78);
  for (int c = 0; c < 78; ++c) all[c] = c + 1;
  EXPECT_EQ(HighlightedColumns(pan, 5), all);
}

TEST_F(BrowseTest, CodePageBytesAreWrittenUnchanged) {
  std::string name = "MU\xA5OZ \x01\x1B\x7F\xFF";
  OpenTable(StandardFields(), {{{name, "ESP", "2500"}, false}});
  Run({kShot});
  ASSERT_EQ(shots_.size(), 1u);
  EXPECT_EQ(Text(shots_[0], 5, 18, static_cast<int>(name.size())), name);
}

// A table that declares code page 850 (language driver 0x02) has its
// values shown with the glyphs of 850 and typed characters taken in it; the
// browse's own lines stay in 437, so the heading junction 0xD1 is still ╤
// and not Ð. A table that declares nothing stays in 437 throughout.
TEST_F(BrowseTest, ValuesShowInTheCodePageTheTableDeclares) {
  for (const uint8_t driver : {uint8_t{0x02}, uint8_t{0x00}, uint8_t{0x01}}) {
    SCOPED_TRACE(int{driver});
    const screen::CodePage data_page =
        driver == 0x02 ? screen::CodePage::k850 : screen::CodePage::k437;
    const std::string name = "SIGUR\xD0SSON, BJ\x9BRN";
    OpenTable(StandardFields(), {{{name, "ESP", "2500"}, false}, {{"ZETA", "ISL", "2400"}, false}},
              true, driver);
    shots_.clear();
    Run({kShot, key::kDown, kShot});
    ASSERT_EQ(shots_.size(), 2u);
    EXPECT_EQ(f_.console.data_code_page(), data_page);
    EXPECT_EQ(f_.terminal.input_code_page(), data_page);
    for (const screen::CellGrid& g : shots_) {
      EXPECT_EQ(Text(g, 5, 18, static_cast<int>(name.size())), name);  // the bytes, unchanged
      for (int col = 18; col < 18 + static_cast<int>(name.size()); ++col) {
        EXPECT_EQ(g.at(5, col).page, data_page) << col;
      }
      EXPECT_EQ(g.at(5, 58).page, data_page);  // ELO 2500
      EXPECT_EQ(g.at(4, 49), (screen::Cell{0xD1, g.at(4, 49).attr, screen::CodePage::k437}));
      EXPECT_EQ(g.at(5, 49).ch, 0xB3);
      EXPECT_EQ(g.at(5, 49).page, screen::CodePage::k437);
      EXPECT_EQ(g.at(3, 18).page, screen::CodePage::k437);  // heading "JUG"
      EXPECT_EQ(g.at(5, 48).page, screen::CodePage::k437);  // blank between columns
    }
    // The first row with and without the highlight.
    EXPECT_NE(shots_[0].at(5, 18).attr, shots_[1].at(5, 18).attr);
    area_.CloseAll();
    std::remove("FIDEEN03.ntx");
  }
}

struct NothingToShowCase {
  const char* label;
  std::vector<tools::DbfRecord> records;
};

void PrintTo(const NothingToShowCase& c, std::ostream* os) { *os << c.label; }

class BrowseNothingToShowTest : public BrowseTest,
                                public ::testing::WithParamInterface<NothingToShowCase> {};

TEST_P(BrowseNothingToShowTest, DrawsBlankValuesAndEndsAtTheFirstStateReport) {
  OpenTable(MixedFields(), GetParam().records);
  Script({kShot, key::kEsc});  // never read: the browse ends without waiting
  RunBrowse();
  EXPECT_EQ(Modes(), std::vector<int>{BROWSE_EMPTY});
  const auto& timeouts = f_.terminal.poll_timeouts();
  EXPECT_TRUE(std::none_of(timeouts.begin(), timeouts.end(), [](int t) { return t < 0; }))
      << "the browse waited for a key";
  EXPECT_TRUE(shots_.empty());

  const screen::CellGrid& g = screen();
  EXPECT_EQ(Text(g, 3, 17, 45), "JUG          ACTIVO   RATING   SEX   NACIDO  ");
  // Row 1 shows the end-of-file record's blank values, unhighlighted.
  EXPECT_EQ(Text(g, 5, 1, 78), Repeat(' ', 16) +
                                   "           \xB3    F   \xB3      0 \xB3     \xB3   -  -  " +
                                   Repeat(' ', 17));
  EXPECT_EQ(HighlightedRow(g), 0);
  // The other 17 rows show only the column separators.
  const std::string separators_only = Repeat(' ', 16) + Repeat(' ', 11) + "\xB3" + Repeat(' ', 8) +
                                      "\xB3" + Repeat(' ', 8) + "\xB3" + Repeat(' ', 5) + "\xB3" +
                                      Repeat(' ', 9) + Repeat(' ', 17);
  for (int row = 6; row <= 22; ++row) EXPECT_EQ(Text(g, row, 1, 78), separators_only) << row;
}

INSTANTIATE_TEST_SUITE_P(Tables, BrowseNothingToShowTest,
                         ::testing::Values(NothingToShowCase{"Empty", {}},
                                           NothingToShowCase{
                                               "AllDeleted",
                                               {{{"ANA", "T", "1", "F", "20000101"}, true},
                                                {{"BEA", "T", "2", "F", "20000101"}, true}}}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(BrowseTest, FillBlanksTakeTheColourCurrentWhenTheRowIsDrawn) {
  OpenTable(MixedFields(), {{{"ANA", "T", "2750", "F", "19850312"}, false}});
  // A handler that leaves another colour current and asks for a refresh.
  respond_ = [&](int mode, int) {
    if (mode == BROWSE_EXCEPTION && f_.console.LastKey() == key::kEnter) {
      f_.console.SetColor("GR+/N");
      return BROWSE_REFRESH;
    }
    return kDefaultAnswer;
  };
  Run({key::kEnter, kShot});
  ASSERT_EQ(shots_.size(), 1u);
  const screen::CellGrid& g = shots_[0];
  // ACTIVO's cell 30-35: blanks around the "T" in the current colour,
  // the value itself and the separators in the browse's own first pair.
  for (int col : {30, 31, 32, 34, 35}) EXPECT_EQ(g.at(5, col).attr, 0x0E) << col;
  EXPECT_EQ(g.at(5, 33).attr, kMain);
  EXPECT_EQ(g.at(5, 37).attr, kMain);
  EXPECT_EQ(g.at(5, 1).attr, kMain);  // margin
  EXPECT_EQ(g.at(5, 49).attr, 0x0E);  // SEX's fill
  EXPECT_EQ(g.at(5, 17).attr, kHighlight);
}

}  // namespace
}  // namespace tabrin::browse
