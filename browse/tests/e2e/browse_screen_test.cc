// What a person sees of the browse: the first screen, its cells and
// colours, fields of each type, panning across columns, and the ends.
#include "browse/tests/e2e/browse_e2e_fixture.h"

namespace tabrin::browse {
namespace {

constexpr char kDoubleH[] = "\u2550";   // ═
constexpr char kJunction[] = "\u2564";  // ╤
constexpr char kVertical[] = "\u2502";  // │
constexpr uint32_t kVerticalCode = 0x2502;

std::string Blanks(int n) { return std::string(n, ' '); }

TEST_F(BrowseE2eTest, FirstScreenOfAHundredPlayers) {
  WritePlayers(100);
  Start(E2ePlayer(1));
  EXPECT_EQ(session_->Text(3, 1, 78),
            Blanks(17) + "JUG" + Blanks(27) + "   FED   ELO " + Blanks(18));
  std::string sep;
  for (int col = 1; col <= 78; ++col) sep += (col == 49 || col == 55) ? kJunction : kDoubleH;
  EXPECT_EQ(session_->Text(4, 1, 78), sep);
  for (int r = 1; r <= 18; ++r) {
    const int row = r + 4;
    EXPECT_EQ(session_->Text(row, 1, 78), Blanks(17) + E2ePlayer(r) + Blanks(19) + " " + kVertical +
                                              " ESP " + kVertical + " " + std::to_string(2000 + r) +
                                              Blanks(18))
        << Where();
  }
  for (int row = 3; row <= 22; ++row) {
    for (int col = 1; col <= 78; ++col) {
      const bool lit = row == 5 && col >= 18 && col <= 47;
      ASSERT_EQ(session_->CellAttr(row, col), lit ? kHighlightAttr : kMainAttr)
          << row << "," << col << "\n"
          << Where();
    }
  }
  EXPECT_FALSE(session_->cursor_visible());
}

TEST_F(BrowseE2eTest, FieldsOfEachTypeWithLongerNames) {
  // JUG C10 17-26 | ACTIVO L 30-35 | RATING N4 39-44 | SEX C1 48-50 |
  // NACIDO D 54-61.
  WriteTable(
      {{"JUG", 'C', 10, 0},
       {"ACTIVO", 'L', 1, 0},
       {"RATING", 'N', 4, 0},
       {"SEX", 'C', 1, 0},
       {"NACIDO", 'D', 8, 0}},
      {{{"ANA", "T", "2750", "F", "19850312"}, false}, {{"BEA", "F", "812", "M", ""}, false}});
  Start("ANA", 17);
  EXPECT_EQ(session_->Text(3, 17, 45), "JUG          ACTIVO   RATING   SEX   NACIDO  ");
  const std::string v = kVertical;
  EXPECT_EQ(session_->Text(5, 17, 45),
            "ANA        " + v + "    T   " + v + "   2750 " + v + " F   " + v + " 12-03-85");
  EXPECT_EQ(session_->Text(6, 17, 45),
            "BEA        " + v + "    F   " + v + "    812 " + v + " M   " + v + "   -  -  ");
  // The highlight covers the value only: the logical's fourth position, the
  // number's last four, the one character.
  struct Lit {
    int from;
    int to;
    int cell_from;
    int cell_to;
  };
  for (const Lit& lit : {Lit{33, 33, 30, 35}, Lit{41, 44, 39, 44}, Lit{48, 48, 48, 50}}) {
    session_->SendKeys("<Right>");
    ASSERT_TRUE(session_->WaitUntil([&] {
      return session_->CellAttr(5, lit.from) == kHighlightAttr;
    })) << Where();
    ASSERT_TRUE(session_->WaitIdle());
    for (int col = lit.cell_from; col <= lit.cell_to; ++col) {
      const bool on = col >= lit.from && col <= lit.to;
      EXPECT_EQ(session_->CellAttr(5, col), on ? kHighlightAttr : kMainAttr) << col;
    }
  }
}

TEST_F(BrowseE2eTest, PanningToTheLastColumnAndBack) {
  // Eight fields A1-A8 of widths 20 20 20 30 10 40 5 15.
  std::vector<tools::DbfField> fields = {{"JUG", 'C', 20, 0}};
  const int widths[] = {20, 20, 30, 10, 40, 5, 15};
  for (int k = 2; k <= 8; ++k) fields.push_back({"A" + std::to_string(k), 'C', widths[k - 2], 0});
  std::vector<tools::DbfRecord> records;
  for (int rec = 1; rec <= 3; ++rec) {
    tools::DbfRecord r;
    r.values.push_back("NAME " + std::to_string(rec));
    for (int k = 2; k <= 8; ++k)
      r.values.push_back("r" + std::to_string(rec) + "c" + std::to_string(k));
    records.push_back(r);
  }
  WriteTable(fields, records);
  // Columns 1-3 (66 wide) start at 7.
  Start("NAME 1", 7);
  EXPECT_EQ(session_->Text(3, 7, 3), "JUG");
  EXPECT_EQ(session_->Text(3, 30, 2), "A2");
  EXPECT_EQ(session_->Text(3, 53, 2), "A3");
  // Right to the last column: the block becomes 6-8 (40 + 5 + 15), from 7.
  session_->SendKeys("<Right><Right><Right><Right><Right><Right><Right>");
  ASSERT_TRUE(session_->WaitUntil([&] { return session_->CellAttr(5, 58) == kHighlightAttr; }))
      << Where();
  ASSERT_TRUE(session_->WaitIdle());
  EXPECT_EQ(session_->Text(3, 7, 2), "A6");
  EXPECT_EQ(session_->Text(3, 50, 2), "A7");
  EXPECT_EQ(session_->Text(3, 58, 2), "A8");
  EXPECT_EQ(session_->Text(5, 58, 4), "r1c8");
  EXPECT_EQ(session_->Text(7, 58, 4), "r3c8");
  EXPECT_EQ(session_->CellChar(4, 48), 0x2564u);
  EXPECT_EQ(session_->CellChar(4, 56), 0x2564u);
  EXPECT_EQ(session_->CellChar(6, 48), kVerticalCode);
  // A further Right changes nothing.
  session_->SendKeys("<Right>");
  ASSERT_TRUE(session_->WaitIdle());
  EXPECT_EQ(session_->CellAttr(5, 58), kHighlightAttr);
  // And all the way back.
  session_->SendKeys("<Left><Left><Left><Left><Left><Left><Left>");
  ASSERT_TRUE(session_->WaitUntil([&] { return session_->CellAttr(5, 7) == kHighlightAttr; }))
      << Where();
  ASSERT_TRUE(session_->WaitIdle());
  EXPECT_EQ(session_->Text(3, 7, 3), "JUG");
  EXPECT_EQ(session_->Text(3, 30, 2), "A2");
  EXPECT_EQ(session_->Text(5, 7, 6), "NAME 1");
  EXPECT_EQ(session_->CellAttr(5, 30), kMainAttr);
}

TEST_F(BrowseE2eTest, EscLeavesABlankWhiteOnBlueScreen) {
  WritePlayers(30);
  Start(E2ePlayer(1));
  session_->SendKeys("<Down><Esc>");
  EXPECT_EQ(session_->WaitExit(), 0);
  const int shown = testsupport::BlankAttrBitsShown();
  for (int row = 0; row < 25; ++row) {
    EXPECT_EQ(session_->RowText(row), Blanks(80)) << row;
    for (int col = 0; col < 80; ++col)
      ASSERT_EQ(session_->CellAttr(row, col) & shown, 0x17 & shown) << row << "," << col;
  }
  EXPECT_EQ(session_->cursor_row(), 0);
  EXPECT_EQ(session_->cursor_col(), 0);
}

struct EndsAtOnce {
  const char* label;
  bool deleted;
  int count;
};

void PrintTo(const EndsAtOnce& c, std::ostream* os) { *os << c.label; }

class BrowseE2eEndsTest : public BrowseE2eTest, public ::testing::WithParamInterface<EndsAtOnce> {};

TEST_P(BrowseE2eEndsTest, ATableWithNothingToShowEndsWithoutAKey) {
  std::vector<tools::DbfRecord> records;
  for (int n = 1; n <= GetParam().count; ++n) {
    records.push_back({{E2ePlayer(n), "ESP", "2000"}, GetParam().deleted});
  }
  WriteTable({{"JUG", 'C', 30, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}}, records);
  session_ = testsupport::PtySession::Start({.dir = dir_.path()});
  ASSERT_NE(session_, nullptr);
  EXPECT_EQ(session_->WaitExit(15000), 0) << Where();
  EXPECT_EQ(session_->RowText(5), Blanks(80));
  const int shown = testsupport::BlankAttrBitsShown();
  EXPECT_EQ(session_->CellAttr(5, 18) & shown, 0x17 & shown);
}

INSTANTIATE_TEST_SUITE_P(Tables, BrowseE2eEndsTest,
                         ::testing::Values(EndsAtOnce{"Empty", false, 0},
                                           EndsAtOnce{"AllDeleted", true, 5}),
                         [](const auto& info) { return std::string(info.param.label); });

// A table that declares code page 850 shows its names with the glyphs of
// 850, and what is typed into F7 and F8 becomes 850 bytes, so that a typed
// "ð", "ø" or "Ð" finds the names that hold it. The program's own lines keep
// their glyphs: the heading junction, byte 0xD1 like Ð, stays ╤.
TEST_F(BrowseE2eTest, ATableInCodePage850ShowsAndFindsItsAccentedNames) {
  std::vector<tools::DbfRecord> records = {
      {{"SIGUR\xD0SSON, J\xA2N", "ISL", "2500"}, false},  // Sigurðsson, Jón
      {{"Bj\x9Brnsen, Ole", "NOR", "2400"}, false},       // Bjørnsen
      {{"GU\xD1MUNDSSON, ARI", "ISL", "2300"}, false},    // GUÐMUNDSSON
  };
  for (int n = 1; n <= 5; ++n) records.push_back({{E2ePlayer(n), "ESP", "2000"}, false});
  WriteTable({{"JUG", 'C', 30, 0}, {"FED", 'C', 3, 0}, {"ELO", 'N', 4, 0}}, records, 0x02);
  Start("Bj");
  EXPECT_EQ(NameOn(1), "Bj\u00F8rnsen, Ole");
  auto& s = *session_;
  EXPECT_EQ(NameOn(2), "GU\u00D0MUNDSSON, ARI");
  EXPECT_EQ(NameOn(8), "SIGUR\u00F0SSON, J\u00F3N");
  EXPECT_EQ(s.Text(4, 49, 1), "\u2564") << Where();
  EXPECT_EQ(s.Text(5, 49, 1), "\u2502");
  EXPECT_EQ(s.Text(4, 48, 1), "\u2550");

  // F7: the typed "ð" is shown in the field as typed, and the seek finds
  // the name that begins with it.
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO DEL JUGADOR ->")) << Where();
  s.SendKeys("sigur\u00F0");
  ASSERT_TRUE(s.WaitForText(13, 39, "sigur\u00F0")) << Where();
  s.SendKeys("<Enter>");
  ASSERT_TRUE(s.WaitUntil([&] {
    const int row = HighlightedRow();
    return row != 0 && NameOn(row) == "SIGUR\u00F0SSON, J\u00F3N";
  })) << Where();
  ASSERT_TRUE(s.WaitIdle());

  // F8: "Ð" typed finds the name that holds it, shown in the question with
  // the glyphs of 850 beside the program's own "¿ESTE?".
  s.SendKeys("<F8>");
  ASSERT_TRUE(s.WaitForText(13, 6, "BUSCAR")) << Where();
  s.SendKeys("\u00D0");
  ASSERT_TRUE(s.WaitForText(13, 13, "\u00D0")) << Where();
  s.SendKeys("<Enter>");
  ASSERT_TRUE(s.WaitForText(20, 19, "GU\u00D0MUNDSSON, ARI")) << Where();
  EXPECT_TRUE(s.WaitForText(20, 54, "\u00BFESTE?")) << Where();
  s.SendKeys("s");
  ASSERT_TRUE(s.WaitUntil([&] {
    const int row = HighlightedRow();
    return row != 0 && NameOn(row) == "GU\u00D0MUNDSSON, ARI";
  })) << Where();

  // F8 again: "ø" finds Bjørnsen.
  ASSERT_TRUE(s.WaitIdle());
  s.SendKeys("<F8>");
  ASSERT_TRUE(s.WaitForText(13, 6, "BUSCAR")) << Where();
  s.SendKeys("\u00F8<Enter>");
  ASSERT_TRUE(s.WaitForText(20, 19, "Bj\u00F8rnsen, Ole")) << Where();
  s.SendKeys("s");
  ASSERT_TRUE(s.WaitUntil([&] {
    return HighlightedRow() == 1 && NameOn(1) == "Bj\u00F8rnsen, Ole";
  })) << Where();
}

}  // namespace
}  // namespace tabrin::browse
