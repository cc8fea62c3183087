// The title line and frame, key hints, the notice box and RELLD.
#include "screen/furniture.h"

#include <gtest/gtest.h>

#include <string>

#include "testsupport/unit_console_fixture.h"

namespace tabrin::screen {
namespace {

using testsupport::ConsoleFixture;

// Runs the screen furniture routines against a console backed by a test terminal, then reads back
// the characters, attributes, cursor and colour table they leave. A new fixture serves each test,
// so what one test draws can't reach the next. The constructor sets the colour that the routines
// must hand back, and TearDown checks after each test that no cell outside the screen changed,
// which matters most where a title, label or box runs past the right edge. RELLD returns a string
// and touches no screen, so its test does without the fixture.
class FurnitureTest : public ::testing::Test {
 protected:
  FurnitureTest() { f_.console.SetColor("BG/B"); }
  void TearDown() override { EXPECT_EQ(f_.terminal.cells_outside_changed(), 0); }
  ConsoleFixture f_;
};

// SetColor("BG/B") names only the first pair, while CurrentColor() reports all five. Comparing
// with the full string therefore also catches a routine that restores the first pair but disturbs
// another.
constexpr const char* kMainColor = "BG/B,N/W,N/N,N/N,N/W";

TEST_F(FurnitureTest, Pres1DrawsTheTitleLineAndTheFrame) {
  f_.console.WriteAt(12, 40, "old");  // cleared away
  // The texts take 19 + 34 = 53 columns and the outer blanks 2, so 25 blanks must fill the middle
  // to reach 80.
  const std::string left(19, 'L');
  const std::string right(34, 'R');
  EXPECT_EQ(PRES1(f_.console, left, right), 0);
  EXPECT_EQ(f_.RowText(1), " " + left + std::string(25, ' ') + right + " ") << f_.Dump();
  EXPECT_EQ(f_.RowAttrs(1), std::vector<uint8_t>(80, 0x30));
  EXPECT_EQ(f_.RowText(0), std::string(80, ' '));
  EXPECT_EQ(f_.RowAttrs(0), std::vector<uint8_t>(80, 0x13));
  EXPECT_EQ(f_.RowText(24), std::string(80, ' '));
  EXPECT_EQ(f_.RowAttrs(24), std::vector<uint8_t>(80, 0x13));
  EXPECT_EQ(f_.RowText(2), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(f_.RowText(12), "\xBA" + std::string(78, ' ') + "\xBA");
  EXPECT_EQ(f_.RowText(23), "\xC8" + std::string(78, '\xCD') + "\xBC");
  EXPECT_EQ(f_.RowAttrs(12), std::vector<uint8_t>(80, 0x13));
  // Row 3, column 1 is the first cell inside the frame, whose border runs along rows 2 and 23 and
  // columns 0 and 79.
  EXPECT_EQ(f_.console.cursor_row(), 3);
  EXPECT_EQ(f_.console.cursor_col(), 1);
  EXPECT_EQ(f_.console.CurrentColor(), kMainColor);
}

TEST_F(FurnitureTest, Pres1TitleGrowsPastTheEdgeWhenTheTextsDoNotFit) {
  const struct {
    // The gap is 78 - left - right, never below 0. 40 + 37 leaves 1; 40 + 38 fills the row
    // exactly; 40 + 39 makes 81 characters, so the closing blank is cut.
    int left, right, blanks;
  } cases[] = {{0, 0, 78}, {40, 37, 1}, {40, 38, 0}, {40, 39, 0}, {60, 60, 0}};
  for (const auto& c : cases) {
    const std::string left(c.left, 'a');
    const std::string right(c.right, 'b');
    PRES1(f_.console, left, right);
    const std::string title = " " + left + std::string(c.blanks, ' ') + right + " ";
    EXPECT_EQ(f_.RowText(1), title.substr(0, 80)) << c.left << "+" << c.right;
    // The write leaves its cursor after the whole title, cut or not.
    EXPECT_EQ(f_.RowText(2).substr(0, 1), "\xC9");
  }
}

TEST_F(FurnitureTest, Pres1RestoresAnyColourTable) {
  f_.console.SetColor("GR+/N,W/R,B/G,R/B,N/W");
  PRES1(f_.console, "a", "b");
  // 0x0E is GR+ on N, the first pair of this table.
  EXPECT_EQ(f_.console.CurrentColor(), "GR+/N,W/R,B/G,R/B,N/W");
  // The screen was cleared in the colour current at the call.
  EXPECT_EQ(f_.AttrAt(0, 0), 0x0E);
}

TEST_F(FurnitureTest, MensLeavesOneUntouchedCellBetweenKeyAndLabel) {
  PRES1(f_.console, "x", "y");
  f_.console.WriteAt(24, 3, "#", "W+/R");  // shows whether column 3 is written
  EXPECT_EQ(MENS(f_.console, 24, 1, "F7", "Buscar"), 0);
  // The key fills columns 1-2 and the label starts at column 4, so the "#" put at column 3 must
  // survive with its own attribute, 0x4F.
  EXPECT_EQ(f_.Text(24, 0, 11), " F7#Buscar ");
  EXPECT_EQ(f_.AttrAt(24, 1), 0x30);
  EXPECT_EQ(f_.AttrAt(24, 2), 0x30);
  EXPECT_EQ(f_.AttrAt(24, 3), 0x4F);
  EXPECT_EQ(f_.AttrAt(24, 4), 0x17);
  EXPECT_EQ(f_.AttrAt(24, 9), 0x17);
  EXPECT_EQ(f_.AttrAt(24, 10), 0x13);
  EXPECT_EQ(f_.console.cursor_row(), 24);
  EXPECT_EQ(f_.console.cursor_col(), 10);
  EXPECT_EQ(f_.console.CurrentColor(), kMainColor);
}

TEST_F(FurnitureTest, MensUsesItsOwnRowAfterTheKey) {
  MENS(f_.console, 24, 75, "Esc", "Salir");  // key ends at 77; label cut at 79
  EXPECT_EQ(f_.Text(24, 75, 5), "Esc S");
  EXPECT_EQ(f_.RowText(23), std::string(80, ' '));
  // With an empty key the gap is column 10 itself and the label starts at column 11.
  MENS(f_.console, 5, 10, "", "only");
  EXPECT_EQ(f_.Text(5, 10, 6), " only ");
}

// The 20-character message needs a box 24 wide: two borders and two blanks more. (80 - 24) / 2 =
// 28 puts it at columns 28-51. The texts are read from column 27 to take in one neighbour on each
// side, and the cursor ends on the right border.
TEST_F(FurnitureTest, AvisoCentresABoxedNotice) {
  const std::string message = "Espere un momento...";
  EXPECT_EQ(AVISO(f_.console, message), 0);
  EXPECT_EQ(f_.Text(11, 27, 26), " \xDA" + std::string(22, '\xC4') + "\xBF ");
  EXPECT_EQ(f_.Text(12, 27, 26), " \xB3 " + message + " \xB3 ");
  EXPECT_EQ(f_.Text(13, 27, 26), " \xC0" + std::string(22, '\xC4') + "\xD9 ");
  for (int col = 28; col <= 51; ++col) {
    for (int row = 11; row <= 13; ++row) ASSERT_EQ(f_.AttrAt(row, col), 0x82) << row << "," << col;
  }
  EXPECT_EQ(f_.AttrAt(12, 27), 0x07);  // never drawn
  EXPECT_EQ(f_.AttrAt(12, 52), 0x07);
  EXPECT_EQ(f_.console.CurrentColor(), kMainColor);
  EXPECT_EQ(f_.console.cursor_row(), 12);
  EXPECT_EQ(f_.console.cursor_col(), 51);
}

TEST_F(FurnitureTest, AvisoClearsItsRectangleInTheCallersColour) {
  for (int row = 10; row <= 14; ++row) f_.console.WriteAt(row, 0, std::string(80, '.'));
  f_.console.SetColor("W/B");
  AVISO(f_.console, "");
  // An empty message: a 4-column box at columns 38-41 with two blanks inside.
  EXPECT_EQ(f_.Text(11, 37, 6), ".\xDA\xC4\xC4\xBF.");
  // The dots inside the box must have become blanks, while those at columns 37 and 42 stay.
  EXPECT_EQ(f_.Text(12, 37, 6), ".\xB3  \xB3.");
  EXPECT_EQ(f_.Text(13, 37, 6), ".\xC0\xC4\xC4\xD9.");
  EXPECT_EQ(f_.RowText(10), std::string(80, '.'));
  EXPECT_EQ(f_.RowText(14), std::string(80, '.'));
  EXPECT_EQ(f_.console.CurrentColor(), "W/B,N/W,N/N,N/N,N/W");
}

TEST_F(FurnitureTest, AvisoCentresOddLengthsByTruncating) {
  struct Case {
    int length;
    int pir;  // the box's first column
  };
  // The first column is (76 - length) / 2 rounded down: length 21 gives 55 / 2 = 27, and length 75
  // gives 1 / 2 = 0.
  for (Case c : {Case{1, 37}, Case{3, 36}, Case{21, 27}, Case{75, 0}}) {
    f_.console.Clear();
    AVISO(f_.console, std::string(c.length, 'm'));
    const int right = c.pir + c.length + 3;
    EXPECT_EQ(f_.CharAt(11, c.pir), 0xDA) << c.length;
    EXPECT_EQ(f_.CharAt(13, right), 0xD9) << c.length;
    if (c.pir > 0) {
      EXPECT_EQ(f_.CharAt(11, c.pir - 1), ' ') << c.length;
    }
    // Stays on the screen for these lengths: the widest box, for length 75, ends at column 78.
    EXPECT_EQ(f_.CharAt(11, right + 1), ' ') << c.length;
    EXPECT_EQ(f_.Text(12, c.pir + 1, c.length + 2), " " + std::string(c.length, 'm') + " ")
        << c.length;
    EXPECT_EQ(f_.console.cursor_row(), 12);
    EXPECT_EQ(f_.console.cursor_col(), right);
  }
}

TEST_F(FurnitureTest, AvisoWithALongMessageStartsAtColumnZero) {
  // 76 is the longest message whose box fits, with its right border at column 79. From 77 on, the
  // start must stay at 0 instead of going negative.
  for (int length : {76, 77, 78, 90}) {
    f_.console.Clear();
    const std::string message(length, 'm');
    AVISO(f_.console, message);
    const int pir = length >= 77 ? 0 : (76 - length) / 2;
    EXPECT_EQ(f_.CharAt(11, pir), 0xDA) << length;
    EXPECT_EQ(f_.Text(12, pir + 1, 2), " m") << length;
    // The right edge lies at column 80 or beyond: not on the screen.
    if (length >= 77) {
      EXPECT_EQ(f_.CharAt(11, 79), 0xC4) << length;
      // The message starts at column 2, so 77 characters end exactly at column 78; column 79 would
      // already be the blank after it.
      EXPECT_EQ(f_.CharAt(12, 78), 'm') << length;
    }
  }
}

TEST(RelldTest, PadsOrCutsToExactlyTheWidth) {
  EXPECT_EQ(RELLD("ABC", 5), "ABC  ");
  EXPECT_EQ(RELLD("ABCDEF", 4), "ABCD");
  EXPECT_EQ(RELLD("ABCD", 4), "ABCD");
  // Blanks in the text count as characters: these 7 gain 2 to reach 9, and the cut to 3 below
  // keeps the leading ones.
  EXPECT_EQ(RELLD("  A B  ", 9), "  A B    ");
  EXPECT_EQ(RELLD("  A B  ", 3), "  A");
  EXPECT_EQ(RELLD("", 3), "   ");
  EXPECT_EQ(RELLD("ABC", 0), "");
  // A negative width gives an empty string, just as 0 does.
  EXPECT_EQ(RELLD("ABC", -2), "");
}

}  // namespace
}  // namespace tabrin::screen
