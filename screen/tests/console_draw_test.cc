// Drawing on the screen copy: writing, clearing and scrolling, boxes and
// saved rectangles. Every test also checks, through the terminal, that what
// the Console drew reached the screen.
#include <gtest/gtest.h>

#include <string>

#include "screen/console.h"
#include "testsupport/unit_console_fixture.h"

namespace tabrin::screen {
namespace {

using testsupport::ConsoleFixture;

// Draws through a Console and then compares characters, attributes and the cursor with worked-out
// values. GoogleTest builds a new object for each test, so colour, cursor and contents do not
// carry over from one test to the next. Tests that must show untouched cells first fill the screen
// with a visible character, draw, and then read back cells inside the area and just beside it.
// TearDown adds one common check on the terminal after each test of this class. The size test at
// the end builds its own larger fixture and so does not get that check.
class ConsoleDrawTest : public ::testing::Test {
 protected:
  // Runs even when a failed ASSERT has left the test body early, so it covers whatever was drawn
  // up to then. A test that resets the terminal's records or provokes clipping still has to end
  // with this count at zero.
  void TearDown() override {
    EXPECT_EQ(f_.terminal.cells_outside_changed(), 0) << "changed rectangle missed cells";
  }
  // Fills the whole screen with one character so that untouched cells show.
  void Fill(char ch) {
    // Goes through WriteAt, so the fill takes the current standard colour and leaves the cursor on
    // the last row, one past the last column. Tests that check the cursor or a second colour set
    // these after filling.
    for (int row = 0; row < f_.console.rows(); ++row) {
      f_.console.WriteAt(row, 0, std::string(f_.console.cols(), ch));
    }
  }
  ConsoleFixture f_;
};

// ---- Writing ------------------------------------------------------------------

TEST_F(ConsoleDrawTest, FullWidthLineLeavesTheCursorPastTheLastColumn) {
  f_.console.SetColor("BG/B");
  f_.console.WriteAt(1, 0, std::string(80, 'x'));
  EXPECT_EQ(f_.RowText(1), std::string(80, 'x'));
  EXPECT_EQ(f_.RowText(2), std::string(80, ' '));
  // The background is the high half of the attribute and the foreground the low half: B is 1 and
  // BG is 3, which gives 0x13.
  EXPECT_EQ(f_.AttrAt(1, 79), 0x13);
  EXPECT_EQ(f_.console.cursor_row(), 1);
  // The cursor is a logical position that advances by the length of the text: 0 + 80 = 80, though
  // the last column is 79. It does not go on to row 2.
  EXPECT_EQ(f_.console.cursor_col(), 80);
  // Column 80 is no cell of the screen, so the terminal's cursor is hidden rather than shown on
  // column 79.
  EXPECT_FALSE(f_.terminal.cursor().visible);
  // The next operation that puts the cursor back shows it again.
  f_.console.MoveCursor(1, 79);
  EXPECT_TRUE(f_.terminal.cursor().visible);
  EXPECT_EQ(f_.terminal.cursor().col, 79);
}

TEST_F(ConsoleDrawTest, TextIsClippedAtTheLastColumnAndNeverWraps) {
  f_.console.WriteAt(5, 77, "ABCDEF");
  // A, B and C land on columns 77 to 79; the three blanks in front are columns 74 to 76.
  EXPECT_EQ(f_.Text(5, 74, 6), "   ABC");
  EXPECT_EQ(f_.RowText(6), std::string(80, ' '));
  EXPECT_EQ(f_.console.cursor_row(), 5);
  // Clipped characters still count for the cursor: 77 + 6 = 83.
  EXPECT_EQ(f_.console.cursor_col(), 83);
}

TEST_F(ConsoleDrawTest, NothingIsShownFromACursorOffTheScreen) {
  Fill('.');
  // Forgets the cells changed by the fill, so that the count below covers just the four writes.
  f_.terminal.ResetRecords();
  // C, D and E would fall on columns 0 to 2, yet none of them is drawn: a text that starts off the
  // screen is dropped whole, not clipped on its left. The cursor still advances, -2 + 5 = 3.
  f_.console.WriteAt(3, -2, "ABCDE");
  EXPECT_EQ(f_.console.cursor_col(), 3);
  f_.console.WriteAt(-1, 0, "ABCDE");
  f_.console.WriteAt(25, 0, "ABCDE");
  f_.console.WriteAt(0, 80, "ABCDE");
  EXPECT_EQ(f_.terminal.total_cells_differed(), 0) << f_.Dump();
  // The last write started at column 80 and moved on by five.
  EXPECT_EQ(f_.console.cursor_col(), 85);
}

TEST_F(ConsoleDrawTest, ConsecutiveWritesContinueAfterEachOther) {
  f_.console.WriteAt(2, 10, "ab");
  f_.console.Write("cd");
  // Steps over column 14, which keeps its blank: "ab" is at 10 and 11, "cd" at 12 and 13, and "ef"
  // at 15 and 16.
  f_.console.MoveCursor(f_.console.cursor_row(), f_.console.cursor_col() + 1);
  f_.console.Write("ef");
  EXPECT_EQ(f_.Text(2, 10, 7), "abcd ef");
}

TEST_F(ConsoleDrawTest, WriteWithAColourStringUsesItForThatWriteOnly) {
  f_.console.SetColor("BG/B");
  f_.console.WriteAt(0, 0, "hi", "W+/R");
  // Carries no colour of its own, so it shows whether the standard colour is back: 0x13 again, not
  // the 0x4F of the text before it.
  f_.console.Write("!");
  EXPECT_EQ(f_.AttrAt(0, 0), 0x4F);
  EXPECT_EQ(f_.AttrAt(0, 1), 0x4F);
  EXPECT_EQ(f_.AttrAt(0, 2), 0x13);
  // SetColor was given just the first pair; the other four keep their starting values.
  EXPECT_EQ(f_.console.CurrentColor(), "BG/B,N/W,N/N,N/N,N/W");
}

TEST_F(ConsoleDrawTest, BytesAreWrittenUnchanged) {
  std::string all;
  // Gives the 79 bytes 171 to 249. The first three are then replaced by a NUL, a newline and an
  // escape, which must land in cells like other bytes instead of ending the text or acting as
  // controls.
  for (int b = 1; b < 80; ++b) all += static_cast<char>(b + 170);
  all[0] = '\0';
  all[1] = '\n';
  all[2] = '\x1b';
  f_.console.WriteAt(0, 0, all);
  for (int col = 0; col < 79; ++col) {
    // Where char is signed, a byte above 127 would compare as a negative number without the cast.
    EXPECT_EQ(f_.CharAt(0, col), static_cast<uint8_t>(all[col])) << col;
  }
}

TEST_F(ConsoleDrawTest, CursorArithmeticDoesNotOverflow) {
  // Adding 20 to 2147483640 would pass the largest int, so the cursor has to stop at 2147483647.
  f_.console.MoveCursor(0, 2147483640);
  f_.console.Write(std::string(20, 'x'));
  EXPECT_EQ(f_.console.cursor_col(), 2147483647);
  // A box leaves the cursor one row below and one column right of its top left corner; here that
  // plus one would overflow.
  f_.console.DrawBox(2147483647, 2147483647, 2147483647, 2147483647, 1);
  EXPECT_EQ(f_.console.cursor_row(), 2147483647);
  // The smallest int is written as a difference because 2147483648 does not fit an int. As a
  // scroll distance it is the awkward value, since its negation does not fit either. There is no
  // expectation here: the call just has to come back.
  f_.console.Clear(-2147483647 - 1, 0, 2147483647, 79, -2147483647 - 1, 2147483647);
}

// ---- Clearing and scrolling -------------------------------------------------

TEST_F(ConsoleDrawTest, ClearWithoutArgumentsBlanksAllInTheStandardColour) {
  Fill('#');
  f_.console.MoveCursor(7, 9);
  f_.console.SetColor("BG/B");
  f_.console.Clear();
  for (int row = 0; row < 25; ++row) {
    // ASSERT stops at the first bad row, so a failure does not print 25 long comparisons.
    ASSERT_EQ(f_.RowText(row), std::string(80, ' ')) << row;
    ASSERT_EQ(f_.RowAttrs(row), std::vector<uint8_t>(80, 0x13)) << row;
  }
  // Clearing leaves the cursor where MoveCursor put it; it does not go to the top left.
  EXPECT_EQ(f_.console.cursor_row(), 7);
  EXPECT_EQ(f_.console.cursor_col(), 9);
}

TEST_F(ConsoleDrawTest, ClearedRectangleIncludesItsCornersAndIsHeldOnTheScreen) {
  Fill('#');
  // The arguments are top, left, bottom, right, all inclusive: columns 28 to 51 are 24 cells. The
  // reads below are 26 wide from column 27, which shows one untouched cell on either side.
  f_.console.Clear(11, 28, 13, 51);
  EXPECT_EQ(f_.Text(10, 27, 26), std::string(26, '#'));
  for (int row = 11; row <= 13; ++row) {
    EXPECT_EQ(f_.Text(row, 27, 26), "#" + std::string(24, ' ') + "#") << row;
  }
  EXPECT_EQ(f_.Text(14, 27, 26), std::string(26, '#'));

  Fill('#');
  f_.console.Clear(-5, -5, 1, 2);  // held at 0
  // The rectangle becomes rows 0 to 1 and columns 0 to 2, so column 3 and row 2 keep their marks.
  EXPECT_EQ(f_.Text(0, 0, 4), "   #");
  EXPECT_EQ(f_.Text(1, 0, 4), "   #");
  EXPECT_EQ(f_.Text(2, 0, 4), "####");

  Fill('#');
  f_.console.Clear(23, 78, 100, 100);  // past the last row/column: the last
  EXPECT_EQ(f_.Text(24, 77, 3), "#  ");
  EXPECT_EQ(f_.Text(22, 78, 2), "##");

  Fill('#');
  f_.console.Clear(30, 90);  // both held at the last: one cell
  EXPECT_EQ(f_.Text(24, 78, 2), "# ");
  EXPECT_EQ(f_.Text(23, 79, 1), "#");
}

TEST_F(ConsoleDrawTest, ClearWithMissingEdgesUsesTheScreenEdges) {
  Fill('#');
  // Bottom and right are missing and become 24 and 79, so ten columns are blanked in each of rows
  // 20 to 24.
  f_.console.Clear(20, 70);
  EXPECT_EQ(f_.Text(19, 69, 11), std::string(11, '#'));
  EXPECT_EQ(f_.Text(20, 69, 11), "#" + std::string(10, ' '));
  EXPECT_EQ(f_.Text(24, 69, 11), "#" + std::string(10, ' '));
  Fill('#');
  // A missing top or left counts as 0, so giving the bottom alone clears row 0 over its full
  // width.
  f_.console.Clear(std::nullopt, std::nullopt, 0, std::nullopt);
  EXPECT_EQ(f_.RowText(0), std::string(80, ' '));
  EXPECT_EQ(f_.RowText(1), std::string(80, '#'));
}

// Writes rows "A0123", "B0123", ... into a 5x5 block at (2, 2).
void WriteBlock(testsupport::ConsoleFixture& f) {
  // The letter tells the row and the digits tell the column, so a shift in either direction can be
  // read from the result.
  for (int i = 0; i < 5; ++i) {
    f.console.WriteAt(2 + i, 2, std::string(1, static_cast<char>('A' + i)) + "0123");
  }
}

std::string Block(const testsupport::ConsoleFixture& f) {
  std::string out;
  // Joins the five rows with bars, so that one string comparison covers the whole block, blanks
  // included.
  for (int i = 0; i < 5; ++i) out += f.Text(2 + i, 2, 5) + "|";
  return out;
}

TEST_F(ConsoleDrawTest, ScrollingMovesTheContentsAndBlanksWhatIsUncovered) {
  // Positive rows move the contents up and positive cols move them left; negative values go down
  // and right. A distance of the block's size or more leaves nothing, and 0, 0 is a plain clear.
  // With 1, 1 the cell at (2, 2) takes what stood at (3, 3), the 0 of "B0123", so the first row
  // becomes "0123 " and the last one is blank.
  struct Case {
    int rows, cols;
    const char* want;
  } cases[] = {
      {0, 0, "     |     |     |     |     |"},   {1, 0, "B0123|C0123|D0123|E0123|     |"},
      {2, 0, "C0123|D0123|E0123|     |     |"},   {-1, 0, "     |A0123|B0123|C0123|D0123|"},
      {-3, 0, "     |     |     |A0123|B0123|"},  {5, 0, "     |     |     |     |     |"},
      {99, 0, "     |     |     |     |     |"},  {-99, 0, "     |     |     |     |     |"},
      {0, 1, "0123 |0123 |0123 |0123 |0123 |"},   {0, -2, "  A01|  B01|  C01|  D01|  E01|"},
      {0, 7, "     |     |     |     |     |"},   {1, 1, "0123 |0123 |0123 |0123 |     |"},
      {-1, -1, "     | A012| B012| C012| D012|"},
  };
  for (const Case& c : cases) {
    f_.console.Clear();
    Fill('#');
    WriteBlock(f_);
    f_.console.Clear(2, 2, 6, 6, c.rows, c.cols);
    EXPECT_EQ(Block(f_), c.want) << "rows " << c.rows << " cols " << c.cols;
    // Outside the rectangle nothing moves.
    EXPECT_EQ(f_.Text(1, 1, 7), "#######");
    // Rows 1 and 7 and columns 1 and 7 are the ring around the block at rows and columns 2 to 6;
    // contents pushed over an edge would show there.
    EXPECT_EQ(f_.Text(7, 1, 7), "#######");
    EXPECT_EQ(f_.Text(4, 1, 1), "#");
    EXPECT_EQ(f_.Text(4, 7, 1), "#");
  }
}

TEST_F(ConsoleDrawTest, ScrolledInBlanksTakeTheStandardColourAndTheCursorStays) {
  WriteBlock(f_);
  f_.console.MoveCursor(20, 20);
  f_.console.SetColor("W/B");
  f_.console.Clear(2, 2, 6, 6, 1);
  // Row 6 is uncovered by the move of one row up and takes W/B, 0x17, although the block was
  // written in the starting colour.
  EXPECT_EQ(f_.AttrAt(6, 2), 0x17);
  EXPECT_EQ(f_.AttrAt(2, 2), 0x07);  // moved, keeps its own colour
  EXPECT_EQ(f_.console.cursor_row(), 20);
  EXPECT_EQ(f_.console.cursor_col(), 20);
}

// ---- Boxes --------------------------------------------------------------------

TEST_F(ConsoleDrawTest, SingleBoxFramesTheRectangleAndLeavesTheInside) {
  Fill('.');
  f_.console.DrawBox(11, 12, 15, 68, 1);
  // The expected bytes are line-drawing characters of code page 437, starting with the top left
  // corner.
  EXPECT_EQ(f_.CharAt(11, 12), 0xDA);
  EXPECT_EQ(f_.CharAt(11, 68), 0xBF);
  EXPECT_EQ(f_.CharAt(15, 12), 0xC0);
  EXPECT_EQ(f_.CharAt(15, 68), 0xD9);
  // Between the corners lie 68 - 12 - 1 = 55 cells.
  EXPECT_EQ(f_.Text(11, 13, 55), std::string(55, '\xC4'));
  EXPECT_EQ(f_.Text(15, 13, 55), std::string(55, '\xC4'));
  for (int row = 12; row <= 14; ++row) {
    EXPECT_EQ(f_.CharAt(row, 12), 0xB3);
    EXPECT_EQ(f_.CharAt(row, 68), 0xB3);
    EXPECT_EQ(f_.Text(row, 13, 55), std::string(55, '.'));
  }
  EXPECT_EQ(f_.Text(10, 12, 57), std::string(57, '.'));
  EXPECT_EQ(f_.Text(16, 12, 57), std::string(57, '.'));
  // The cursor ends on the first cell inside the frame, top + 1 and left + 1.
  EXPECT_EQ(f_.console.cursor_row(), 12);
  EXPECT_EQ(f_.console.cursor_col(), 13);
}

TEST_F(ConsoleDrawTest, DoubleBoxFillsOnlyTheOutermostCells) {
  Fill('.');
  f_.console.SetColor("BG/B");
  f_.console.DrawBox(2, 0, 23, 79, 2);
  EXPECT_EQ(f_.RowText(2), "\xC9" + std::string(78, '\xCD') + "\xBB");
  EXPECT_EQ(f_.RowText(23), "\xC8" + std::string(78, '\xCD') + "\xBC");
  for (int row = 3; row <= 22; ++row) {
    EXPECT_EQ(f_.RowText(row), "\xBA" + std::string(78, '.') + "\xBA") << row;
    EXPECT_EQ(f_.AttrAt(row, 0), 0x13);
    // The inside keeps the attribute of the fill, which was done before SetColor; only frame cells
    // take 0x13.
    EXPECT_EQ(f_.AttrAt(row, 1), 0x07);
  }
  EXPECT_EQ(f_.RowText(1), std::string(80, '.'));
  EXPECT_EQ(f_.AttrAt(2, 40), 0x13);
  EXPECT_EQ(f_.console.cursor_row(), 3);
  EXPECT_EQ(f_.console.cursor_col(), 1);
}

TEST_F(ConsoleDrawTest, StylesOtherThanTwoAreSingle) {
  for (int style : {0, 1, 3, -7}) {
    f_.console.DrawBox(0, 0, 2, 2, style);
    EXPECT_EQ(f_.CharAt(0, 0), 0xDA) << style;
  }
}

TEST_F(ConsoleDrawTest, FlatBoxesAreSingleLinesInEitherStyle) {
  // Rows with a frame text go to DrawBoxFrame, where their style value is not used. Some cases
  // give the ends in reverse, and the last one is a single cell.
  struct Case {
    int top, left, bottom, right, style;
    const char* frame;  // nullptr: the style
  } cases[] = {
      {5, 10, 5, 20, 1, nullptr},     {5, 10, 5, 20, 2, nullptr},     {5, 20, 5, 10, 2, nullptr},
      {5, 10, 9, 10, 1, nullptr},     {5, 10, 9, 10, 2, nullptr},     {9, 10, 5, 10, 2, nullptr},
      {5, 10, 5, 20, 0, "abcdefghi"}, {5, 10, 9, 10, 0, "abcdefghi"}, {5, 10, 5, 10, 2, nullptr},
  };
  for (const Case& c : cases) {
    f_.console.Clear();
    if (c.frame) {
      f_.console.DrawBoxFrame(c.top, c.left, c.bottom, c.right, c.frame);
    } else {
      f_.console.DrawBox(c.top, c.left, c.bottom, c.right, c.style);
    }
    // The single cell (5, 10) has equal rows as well as equal columns; testing the rows first
    // makes it a horizontal line.
    const bool horizontal = c.top == c.bottom;
    // A flat box is drawn with one character throughout, corners included. From a frame text it is
    // the second, the top edge, or the fourth, the right side. In double style it is still the
    // single line.
    const char want = c.frame ? (horizontal ? 'b' : 'd') : (horizontal ? '\xC4' : '\xB3');
    if (horizontal) {
      int l = std::min(c.left, c.right), r = std::max(c.left, c.right);
      // Both ends count, so columns 10 to 20 are 11 characters; the read is two wider to catch
      // anything drawn beyond the ends.
      EXPECT_EQ(f_.Text(c.top, l - 1, r - l + 3), " " + std::string(r - l + 1, want) + " ");
      EXPECT_EQ(f_.RowText(c.top + 1), std::string(80, ' '));
      EXPECT_EQ(f_.RowText(c.top - 1), std::string(80, ' '));
    } else {
      int t = std::min(c.top, c.bottom), b = std::max(c.top, c.bottom);
      for (int row = t; row <= b; ++row) {
        EXPECT_EQ(f_.Text(row, c.left - 1, 3), std::string(" ") + want + " ") << row;
      }
      EXPECT_EQ(f_.RowText(t - 1), std::string(80, ' '));
      EXPECT_EQ(f_.RowText(b + 1), std::string(80, ' '));
    }
  }
}

TEST_F(ConsoleDrawTest, ReversedCornersAreSwapped) {
  f_.console.DrawBox(15, 68, 11, 12, 1);
  EXPECT_EQ(f_.CharAt(11, 12), 0xDA);
  EXPECT_EQ(f_.CharAt(15, 68), 0xD9);
  // The cursor follows the swapped corner (11, 12), not the (15, 68) that was passed first.
  EXPECT_EQ(f_.console.cursor_row(), 12);
  EXPECT_EQ(f_.console.cursor_col(), 13);
  f_.console.Clear();
  // Here only left and right are reversed, so each direction has to be put in order on its own.
  f_.console.DrawBox(11, 68, 15, 12, 2);
  EXPECT_EQ(f_.CharAt(11, 12), 0xC9);
  EXPECT_EQ(f_.CharAt(15, 68), 0xBC);
}

TEST_F(ConsoleDrawTest, FrameTextsSetTheEightCharactersAndAnOptionalFill) {
  Fill('.');
  // The frame text runs clockwise from the top left corner: corner, top, corner, right, corner,
  // bottom, corner, left. The ninth character fills the inside.
  f_.console.DrawBoxFrame(1, 1, 4, 5, "12345678F");
  EXPECT_EQ(f_.Text(1, 1, 5), "12223");
  EXPECT_EQ(f_.Text(2, 1, 5), "8FFF4");
  EXPECT_EQ(f_.Text(3, 1, 5), "8FFF4");
  EXPECT_EQ(f_.Text(4, 1, 5), "76665");

  Fill('.');
  f_.console.DrawBoxFrame(1, 1, 3, 5, "12345678");  // no ninth: inside untouched
  EXPECT_EQ(f_.Text(2, 1, 5), "8...4");

  Fill('.');
  // Filling up stops at eight characters, a, b and six times c, so there is no ninth and the dots
  // inside stay.
  f_.console.DrawBoxFrame(1, 1, 3, 5, "abc");  // filled up with its last
  EXPECT_EQ(f_.Text(1, 1, 5), "abbbc");
  EXPECT_EQ(f_.Text(2, 1, 5), "c...c");
  EXPECT_EQ(f_.Text(3, 1, 5), "ccccc");

  Fill('.');
  f_.console.DrawBoxFrame(1, 1, 3, 5, "");  // eight blanks
  EXPECT_EQ(f_.Text(1, 1, 5), "     ");
  EXPECT_EQ(f_.Text(2, 1, 5), " ... ");

  Fill('.');
  // The ninth character is the blank after the 8, which counts as a fill and wipes the dots.
  f_.console.DrawBoxFrame(1, 1, 3, 5, "12345678 extra");  // blank fill, rest ignored
  EXPECT_EQ(f_.Text(2, 1, 5), "8   4");
}

TEST_F(ConsoleDrawTest, TheAlertsFrameTextIsASingleBoxWithABlankInside) {
  Fill('.');
  const std::string frame = "\xDA\xC4\xBF\xB3\xD9\xC4\xC0\xB3 ";
  f_.console.DrawBoxFrame(9, 10, 13, 30, frame, "W+/R");
  EXPECT_EQ(f_.Text(9, 10, 3), "\xDA\xC4\xC4");
  EXPECT_EQ(f_.Text(10, 10, 21), "\xB3" + std::string(19, ' ') + "\xB3");
  // This cell is inside the frame: the fill takes the box's colour too, while a box without a fill
  // leaves the inside's attribute alone.
  EXPECT_EQ(f_.AttrAt(10, 15), 0x4F);
  EXPECT_EQ(f_.console.CurrentColor(), "W/N,N/W,N/N,N/N,N/W");
}

TEST_F(ConsoleDrawTest, TwoColumnBoxHasCornersOnly) {
  Fill('.');
  // Columns 3 and 4 are neighbours, so there is no room for a top or bottom edge between the
  // corners.
  f_.console.DrawBox(3, 3, 5, 4, 1);
  EXPECT_EQ(f_.Text(3, 2, 4), ".\xDA\xBF.");
  EXPECT_EQ(f_.Text(4, 2, 4), ".\xB3\xB3.");
  EXPECT_EQ(f_.Text(5, 2, 4), ".\xC0\xD9.");
}

TEST_F(ConsoleDrawTest, BoxPartsOffTheScreenAreLeftOut) {
  // A box is cut off at the screen's edge, whereas Clear holds its corners on the screen. Row 24
  // therefore shows just the left side, with no bottom edge drawn there and no right side at
  // column 79.
  f_.console.DrawBox(20, 70, 30, 90, 2);
  EXPECT_EQ(f_.CharAt(20, 70), 0xC9);
  EXPECT_EQ(f_.Text(20, 71, 9), std::string(9, '\xCD'));
  EXPECT_EQ(f_.CharAt(24, 70), 0xBA);
  EXPECT_EQ(f_.Text(24, 71, 9), std::string(9, ' '));
  EXPECT_EQ(f_.console.cursor_row(), 21);
  EXPECT_EQ(f_.console.cursor_col(), 71);

  f_.console.Clear();
  f_.console.DrawBox(-3, -4, 2, 3, 1);
  // The bottom edge is row 2: columns 0 to 2 show the line and column 3 the right corner. The left
  // side and the top are off the screen.
  EXPECT_EQ(f_.Text(2, 0, 5), "\xC4\xC4\xC4\xD9 ");
  EXPECT_EQ(f_.Text(0, 0, 5), "   \xB3 ");
  // Top and left below 1 count as 0: the cursor is at (1, 1).
  EXPECT_EQ(f_.console.cursor_row(), 1);
  EXPECT_EQ(f_.console.cursor_col(), 1);
}

TEST_F(ConsoleDrawTest, BoxWhollyOffTheScreenDrawsNothingButMovesTheCursor) {
  Fill('.');
  f_.terminal.ResetRecords();
  f_.console.DrawBoxFrame(30, 10, 40, 20, "12345678F");
  f_.console.DrawBox(-10, -10, -2, -2, 2);
  // Column 80 is the first one past the right edge, so even the left side of this box is off the
  // screen.
  f_.console.DrawBox(5, 80, 9, 100, 2);
  EXPECT_EQ(f_.terminal.total_cells_differed(), 0);
  // The cursor is not held on the screen to the right: 5 + 1 = 6 and 80 + 1 = 81.
  EXPECT_EQ(f_.console.cursor_row(), 6);
  EXPECT_EQ(f_.console.cursor_col(), 81);
  f_.console.DrawBox(-10, -10, -2, -2, 2);
  EXPECT_EQ(f_.console.cursor_row(), 1);
  EXPECT_EQ(f_.console.cursor_col(), 1);
}

TEST_F(ConsoleDrawTest, BoxColourStringIsForThatBoxOnly) {
  f_.console.SetColor("BG/B");
  f_.console.DrawBox(1, 1, 3, 3, 1, "G*");
  // The star sets the top bit of the attribute, 0x80, and G is 2.
  EXPECT_EQ(f_.AttrAt(1, 1), 0x82);
  EXPECT_EQ(f_.AttrAt(2, 2), 0x07);  // the inside is not touched
  EXPECT_EQ(f_.console.CurrentColor(), "BG/B,N/W,N/N,N/N,N/W");
}

// ---- Cursor -------------------------------------------------------------------

TEST_F(ConsoleDrawTest, CursorShapeReturnsThePreviousAndIgnoresUnknownShapes) {
  EXPECT_EQ(f_.console.cursor_shape(), 1);
  EXPECT_EQ(f_.console.SetCursorShape(3), 1);
  // An unknown shape returns the current one and changes nothing. The 3 returned by each following
  // call shows that neither 5 nor -1 was stored.
  EXPECT_EQ(f_.console.SetCursorShape(5), 3);
  EXPECT_EQ(f_.console.SetCursorShape(-1), 3);
  EXPECT_EQ(f_.console.SetCursorShape(0), 3);
  EXPECT_EQ(f_.console.cursor_shape(), 0);
  EXPECT_EQ(f_.console.SetCursorShape(4), 0);
  EXPECT_EQ(f_.console.cursor_shape(), 4);
}

// ---- Saved rectangles ---------------------------------------------------------

TEST_F(ConsoleDrawTest, SavedRectangleIsCharacterThenAttributePerCell) {
  f_.console.WriteAt(3, 4, "ab", "W/B");
  f_.console.WriteAt(4, 4, "cd", "GR+/N");
  // Cells go row by row, two bytes each. The literal is split because a hex escape takes in all
  // hex digits that follow, so "\x17b" would be read as one number.
  EXPECT_EQ(f_.console.SaveRect(3, 4, 4, 5), std::string("a\x17"
                                                         "b\x17"
                                                         "c\x0E"
                                                         "d\x0E"));
}

TEST_F(ConsoleDrawTest, RestoreRectanglePutsTheCellsBack) {
  Fill('.');
  f_.console.WriteAt(10, 10, "hello", "W/B");
  const std::string saved = f_.console.SaveRect(9, 9, 11, 16);
  // Rows 9 to 11 and columns 9 to 16 are 3 by 8 cells of two bytes each.
  ASSERT_EQ(saved.size(), 3u * 8u * 2u);
  const std::string before = f_.Dump(true);
  f_.console.Clear(5, 5, 15, 20);
  f_.console.DrawBox(8, 8, 12, 17, 2, "W+/R");
  f_.console.RestoreRect(9, 9, 11, 16, saved);
  // This and the next three clears blank the remains of the box on all four sides and stop right
  // at the restored block.
  f_.console.Clear(5, 5, 8, 20);
  f_.console.Clear(12, 5, 15, 20);
  f_.console.Clear(5, 5, 15, 8);
  f_.console.Clear(5, 17, 15, 20);
  // Only the restored 3x8 block still shows the old cells.
  EXPECT_EQ(f_.Text(10, 9, 8), ".hello..");
  EXPECT_EQ(f_.AttrAt(10, 12), 0x17);
  EXPECT_EQ(f_.AttrAt(10, 9), 0x07);
}

TEST_F(ConsoleDrawTest, RectanglesPartlyOffTheScreenSaveOnlyTheCellsOnIt) {
  f_.console.WriteAt(24, 78, "xy");
  const std::string saved = f_.console.SaveRect(23, 78, 26, 81);
  // Of the 4 by 4 cells asked for, rows 23 and 24 and columns 78 and 79 exist, which gives eight
  // bytes.
  EXPECT_EQ(saved, std::string(" \x07 \x07"
                               "x\x07y\x07"));
  f_.console.Clear();
  // Needs the same corners as the save: the bytes hold no positions, and the same cells must be
  // left out for them to line up.
  f_.console.RestoreRect(23, 78, 26, 81, saved);
  EXPECT_EQ(f_.Text(24, 78, 2), "xy");
  // A short string restores what it holds and stops.
  f_.console.Clear();
  f_.console.RestoreRect(0, 0, 0, 9,
                         "a\x17"
                         "b\x17"
                         "c");
  // The lone c has no attribute byte after it, so it is half a cell and is not drawn.
  EXPECT_EQ(f_.Text(0, 0, 4), "ab  ");
  // The bottom lies above the top. Unlike a box, a saved rectangle is not turned round; it is
  // empty.
  EXPECT_EQ(f_.console.SaveRect(5, 5, 4, 9), "");
}

// ---- Code pages ---------------------------------------------------------------

TEST_F(ConsoleDrawTest, DataTextShowsTheGlyphsOfTheDataCodePage) {
  EXPECT_EQ(f_.console.data_code_page(), CodePage::k437);
  f_.console.WriteDataAt(1, 0, "Bj\x9Brn");
  EXPECT_EQ(f_.terminal.screen().at(1, 2).page, CodePage::k437);

  // One call sets both the page of the data texts written from here on and the terminal's input
  // page.
  f_.console.set_data_code_page(CodePage::k850);
  EXPECT_EQ(f_.terminal.input_code_page(), CodePage::k850);
  f_.console.WriteDataAt(2, 0, "Bj\x9Brn", "W/B");
  f_.console.WriteAt(2, 10, "\xCD\xD1\xCD");  // the program's own line stays 437
  f_.console.MoveCursor(3, 0);
  f_.console.WriteData("Sigur\xD0sson");
  for (int col = 0; col < 5; ++col) {
    EXPECT_EQ(f_.terminal.screen().at(2, col).page, CodePage::k850) << col;
    EXPECT_EQ(f_.console.cells().at(2, col).page, CodePage::k850) << col;
  }
  EXPECT_EQ(f_.terminal.screen().at(2, 2).ch, 0x9B);  // the byte is unchanged
  EXPECT_EQ(f_.AttrAt(2, 2), 0x17);
  EXPECT_EQ(f_.terminal.screen().at(2, 11).page, CodePage::k437);
  EXPECT_EQ(f_.terminal.screen().at(3, 5).page, CodePage::k850);
  EXPECT_EQ(f_.console.cursor_col(), 10);
  // The screen copy's bytes, as the error log dumps them, are the bytes.
  EXPECT_EQ(f_.console.SaveRect(2, 2, 2, 2), "\x9B\x17");
  // Blanks left by clearing and scrolling are the program's.
  f_.console.Clear(3, 0, 3, 79);
  EXPECT_EQ(f_.terminal.screen().at(3, 5).page, CodePage::k437);
  f_.console.Clear(0, 0, 24, 79, 1);  // row 2 moves up with its code page
  EXPECT_EQ(f_.terminal.screen().at(1, 2).page, CodePage::k850);
  // What is now row 2 was row 3, which the clear before had blanked, so it brings page 437 with
  // it.
  EXPECT_EQ(f_.terminal.screen().at(2, 2).page, CodePage::k437);
}

TEST_F(ConsoleDrawTest, SavedCellsComeBackWithTheirCodePages) {
  Fill('.');
  f_.console.set_data_code_page(CodePage::k850);
  f_.console.WriteDataAt(10, 10, "\xD1\x9B", "W/B");
  const Console::SavedCells saved = f_.console.SaveCells(9, 9, 11, 12);
  EXPECT_EQ(saved.cells.rows(), 3);
  EXPECT_EQ(saved.cells.cols(), 4);
  const std::string bytes = f_.console.SaveRect(9, 9, 11, 12);
  f_.console.DrawBox(8, 8, 12, 17, 2, "W+/R");
  f_.console.RestoreCells(saved);
  // Cell comparison takes in the code page, so a restore of bytes and attributes alone would fail
  // here.
  EXPECT_EQ(f_.terminal.screen().at(10, 10), (Cell{0xD1, 0x17, CodePage::k850}));
  EXPECT_EQ(f_.terminal.screen().at(10, 9), (Cell{'.', 0x07, CodePage::k437}));
  EXPECT_EQ(f_.console.SaveRect(9, 9, 11, 12), bytes);
  EXPECT_EQ(f_.terminal.screen().at(8, 8).ch, 0xC9);  // outside: the box stays

  // Off the screen only the cells on it are kept.
  const Console::SavedCells corner = f_.console.SaveCells(23, 78, 26, 81);
  EXPECT_EQ(corner.cells.rows(), 2);
  EXPECT_EQ(corner.cells.cols(), 2);
  // RestoreCells is given no coordinates, so the corner has to be kept with the cells.
  EXPECT_EQ(corner.top, 23);
  EXPECT_EQ(corner.left, 78);
}

// ---- Larger screens -----------------------------------------------------------

TEST(ConsoleSizeTest, TheScreenIsTheTerminalsSize) {
  testsupport::ConsoleFixture f(50, 132);
  // Rows and columns count from 0, so the last ones are 49 and 131.
  EXPECT_EQ(f.console.last_row(), 49);
  EXPECT_EQ(f.console.last_col(), 131);
  f.console.SetColor("W/B");
  f.console.Clear();
  EXPECT_EQ(f.AttrAt(49, 131), 0x17);
  f.console.WriteAt(0, 100, "far");
  EXPECT_EQ(f.Text(0, 100, 3), "far");
}

}  // namespace
}  // namespace tabrin::screen
