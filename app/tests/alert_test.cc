/*
 * Checks the alert in three stages: cutting the text into lines, computing the box as plain
 * numbers, and running the whole alert on an in-memory terminal. The running tests queue keys,
 * clicks and checkpoints first and then call Run, because the alert takes its input from that
 * queue until something ends it. A checkpoint is a callback placed between inputs, which lets a
 * test look at the screen while the box is still up. Results count choices from 1, and 0 means the
 * alert ended without one.
 */
#include "app/alert.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen/key_codes.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_console_fixture.h"

namespace tabrin::app {
namespace {

namespace key = screen::key;
using Lines = std::vector<std::string>;

// As drawn, each name has a blank on both sides and two cells lie between neighbours: 6 + 2 + 7 +
// 2 + 9 = 26 cells.
const std::vector<std::string> kAll = {"Quit", "Retry", "Default"};
// The open-error message for a missing table, with its DOS line.
const char kMissingTable[] =
    "OPENTABLE(         0) Error DBFNTX/1001  Open error: FIDEEN03.dbf Arguments: ();"
    "(DOS Error 2)";

TEST(SplitAlertText, BreaksOnlyLinesLongerThan58) {
  const std::string x58(58, 'x');
  EXPECT_EQ(SplitAlertText(x58), Lines{x58});
  EXPECT_EQ(SplitAlertText(x58 + "y"), (Lines{x58, "y"}));
  // With no blank to break at, the cut falls at 58 exactly: 120 = 58 + 58 + 4.
  EXPECT_EQ(SplitAlertText(std::string(120, 'z')),
            (Lines{std::string(58, 'z'), std::string(58, 'z'), "zzzz"}));
}

TEST(SplitAlertText, BreaksAtLastBlankOrTabWithinTheFirst58) {
  // The blank at index 57 is the last within reach; the one at 60 is not.
  const std::string a = std::string(54, 'a') + "   " + " " + "bb" + " " + "cc";
  // Blanks before the break go too: those at 54 to 56 would otherwise end the first line, which
  // comes back 54 long.
  EXPECT_EQ(SplitAlertText(a), (Lines{std::string(54, 'a'), "bb cc"}));
  const std::string t = std::string(30, 'a') + "\t" + std::string(40, 'b');
  EXPECT_EQ(SplitAlertText(t), (Lines{std::string(30, 'a'), std::string(40, 'b')}));
  // The rest is broken again in its turn, and ";" cuts before any breaking.
  const std::string w = std::string(50, 'w') + " " + std::string(50, 'v') + " " +
                        std::string(20, 'u') + ";" + "short";
  // After the first cut 50 + 1 + 20 = 71 characters remain before the ";", still over 58, so a
  // second cut follows.
  EXPECT_EQ(SplitAlertText(w),
            (Lines{std::string(50, 'w'), std::string(50, 'v'), std::string(20, 'u'), "short"}));
  EXPECT_EQ(SplitAlertText("a;;b"), (Lines{"a", "", "b"}));
}

TEST(LayOutAlert, OneShortLineGetsTheWiderMargin) {
  const AlertLayout layout = LayOutAlert("0123456789", {"Quit"}, 24, 79);
  EXPECT_EQ(layout.inner_width, 16);  // 10 + 6, not 8 + 2
  // Two lines of 10 take the narrow margin, and then the choices decide.
  EXPECT_EQ(LayOutAlert("0123456789;0123456789", {"Quit"}, 24, 79).inner_width, 12);
  // For the width each choice counts as its name plus 4: 8 + 9 + 11 = 28, which outweighs the
  // two-letter lines.
  EXPECT_EQ(LayOutAlert("ab;cd", kAll, 24, 79).inner_width, 30);  // 28 + 2
}

TEST(LayOutAlert, MissingTableAlertStandsWhereTheUserExpectsIt) {
  // 24 and 79 are the last row and column, counted from 0, of a 25x80 screen.
  const AlertLayout layout = LayOutAlert(kMissingTable, kAll, 24, 79);
  ASSERT_EQ(layout.lines.size(), 3u);
  EXPECT_EQ(layout.lines[0], "OPENTABLE(         0) Error DBFNTX/1001  Open error:");
  EXPECT_EQ(layout.lines[1], "FIDEEN03.dbf Arguments: ()");
  EXPECT_EQ(layout.lines[2], "(DOS Error 2)");
  // The longest line has 52 cells, plus the narrow margin of 2.
  EXPECT_EQ(layout.inner_width, 54);
  // The box has 7 rows, three lines and four more for two borders, a blank row and the choices:
  // (24 - 7) / 2 + 0.5 = 9. With its borders it is 56 wide: (79 - 56) / 2 + 0.5 = 12.
  EXPECT_EQ(layout.top, 9);
  EXPECT_EQ(layout.bottom(), 15);
  EXPECT_EQ(layout.left, 12);
  EXPECT_EQ(layout.right(), 67);
  // Lines are centred in the 54 cells from column 13. The 26-cell line leaves 14 before it, giving
  // 27; the 13-cell line leaves 20.5, which goes up to 21, giving 34.
  EXPECT_EQ(layout.line_cols, (std::vector<int>{14, 27, 34}));
  EXPECT_EQ(layout.choice_row(), 14);
  EXPECT_EQ(layout.choice_cols, (std::vector<int>{27, 35, 44}));
  // Each choice's cells run from its leading to its trailing blank.
  EXPECT_EQ(layout.ChoiceAt(14, 26), 0);
  EXPECT_EQ(layout.ChoiceAt(14, 27), 1);
  EXPECT_EQ(layout.ChoiceAt(14, 32), 1);
  // Columns 33 and 34 separate Quit from Retry and belong to neither.
  EXPECT_EQ(layout.ChoiceAt(14, 33), 0);
  EXPECT_EQ(layout.ChoiceAt(14, 41), 2);
  EXPECT_EQ(layout.ChoiceAt(14, 52), 3);
  EXPECT_EQ(layout.ChoiceAt(14, 53), 0);
  EXPECT_EQ(layout.ChoiceAt(13, 30), 0);
}

TEST(LayOutAlert, EmptyChoicesAreDroppedAndOkStandsInForNone) {
  EXPECT_EQ(LayOutAlert("x", {"", "Quit", ""}, 24, 79).choices, Lines{"Quit"});
  EXPECT_EQ(LayOutAlert("x", {"", ""}, 24, 79).choices, Lines{"Ok"});
  EXPECT_EQ(LayOutAlert("x", {}, 24, 79).choices, Lines{"Ok"});
}

TEST(LayOutAlert, CentresOnALargerScreen) {
  const AlertLayout layout = LayOutAlert(kMissingTable, kAll, 49, 131);
  EXPECT_EQ(layout.top, 21);   // (49 - 7) / 2 + 0.5 = 21.5
  EXPECT_EQ(layout.left, 38);  // (131 - 56) / 2 + 0.5 = 38
}

TEST(LayOutAlert, IntegerPartsGoTowardZeroWhenTheBoxIsTallerThanTheScreen) {
  std::string text = "x";
  for (int i = 1; i < 30; ++i) text += ";x";
  const AlertLayout layout = LayOutAlert(text, {"Quit"}, 24, 79);
  // Thirty lines and four more rows make 34. Rounding down would give -5, so this tells truncation
  // from floor; a negative top is a valid layout, and drawing has to clip it.
  EXPECT_EQ(layout.top, -4);  // (24 - 34) / 2 + 0.5 = -4.5
  EXPECT_EQ(LayOutAlert("x", {std::string(77, 'Q')}, 24, 79).left, -2);  // (79 - 85) / 2 + 0.5
}

class AlertTest : public ::testing::Test {
 protected:
  // Queue the input before calling this, ending with something that closes the alert, since Alert
  // returns only then.
  int Run(std::string_view text, const std::vector<std::string>& choices) {
    return Alert(f_.console, text, choices);
  }
  testsupport::ConsoleFixture f_;
};

TEST_F(AlertTest, DrawsTheRedBoxWithTheFirstChoiceCurrent) {
  f_.console.SetColor("BG/B");
  f_.console.Clear();
  // Counts the checkpoint's runs; without it the test would pass even if none of the checks inside
  // were reached.
  int seen = 0;
  f_.terminal.PushCheckpoint([&] {
    ++seen;
    // These are the single-line corners and sides of code page 437, on rows 9 to 15 and columns 12
    // to 67 as the layout test works them out.
    EXPECT_EQ(f_.CharAt(9, 12), 0xDA);
    EXPECT_EQ(f_.CharAt(9, 40), 0xC4);
    EXPECT_EQ(f_.CharAt(9, 67), 0xBF);
    EXPECT_EQ(f_.CharAt(12, 67), 0xB3);
    EXPECT_EQ(f_.CharAt(15, 67), 0xD9);
    EXPECT_EQ(f_.CharAt(15, 12), 0xC0);
    EXPECT_EQ(f_.CharAt(12, 12), 0xB3);
    // In an attribute byte the high digit is the background and the low one the foreground: 0x4F
    // is bright white on red, and 0x1F, used for the current choice, bright white on blue.
    EXPECT_EQ(f_.AttrAt(9, 12), 0x4F);
    // The interior is blank in the alert's colour.
    EXPECT_EQ(f_.CharAt(13, 20), ' ');
    EXPECT_EQ(f_.AttrAt(13, 20), 0x4F);
    EXPECT_EQ(f_.Text(10, 14, 52), "OPENTABLE(         0) Error DBFNTX/1001  Open error:");
    EXPECT_EQ(f_.Text(11, 27, 26), "FIDEEN03.dbf Arguments: ()");
    EXPECT_EQ(f_.Text(12, 34, 13), "(DOS Error 2)");
    EXPECT_EQ(f_.Text(14, 27, 26), " Quit    Retry    Default ");
    // The highlight takes in both blanks around Quit, 27 to 32, but not the gap after it.
    for (int c = 27; c <= 32; ++c) EXPECT_EQ(f_.AttrAt(14, c), 0x1F) << c;
    for (int c = 33; c <= 52; ++c) EXPECT_EQ(f_.AttrAt(14, c), 0x4F) << c;
    EXPECT_FALSE(f_.terminal.cursor().visible);
    EXPECT_TRUE(f_.terminal.mouse_reporting());
  });
  f_.terminal.PushKey(key::kEnter);
  EXPECT_EQ(Run(kMissingTable, kAll), 1);
  EXPECT_EQ(seen, 1);
}

TEST_F(AlertTest, PutsBackTheScreenCursorAndGroups) {
  f_.console.SetColor("BG/B");
  f_.console.Clear();
  // Row 12, column 30 lies inside the box, so this text is overwritten and can only reappear if
  // the alert restores it.
  f_.console.WriteAt(12, 30, "under the box");
  f_.console.MoveCursor(3, 7);
  f_.console.SetCursorShape(3);
  const std::string before = f_.console.SaveRect(0, 0, 24, 79);
  // Two groups are open on entry, so the alert must hand back exactly that count, whatever it
  // opens or closes meanwhile.
  f_.console.BeginGroup();
  f_.console.BeginGroup();
  f_.terminal.PushKey(key::kEsc);
  EXPECT_EQ(Run(kMissingTable, kAll), 0);
  EXPECT_EQ(f_.console.open_groups(), 2);
  f_.console.EndGroup();
  f_.console.EndGroup();
  EXPECT_EQ(f_.console.SaveRect(0, 0, 24, 79), before);
  EXPECT_EQ(f_.Text(12, 30, 13), "under the box");
  EXPECT_EQ(f_.console.cursor_shape(), 3);
  EXPECT_EQ(f_.console.cursor_row(), 3);
  EXPECT_EQ(f_.console.cursor_col(), 7);
  EXPECT_FALSE(f_.terminal.mouse_reporting());
}

TEST_F(AlertTest, ABoxLargerThanTheScreenIsClippedAndPutBack) {
  f_.console.SetColor("BG/B");
  f_.console.Clear();
  f_.console.WriteAt(0, 0, "top");
  const std::string before = f_.console.SaveRect(0, 0, 24, 79);
  std::string text = std::string(58, 'w');
  // The box is 34 rows high and, with 80 + 4 + 2 + 2, 88 columns wide, so it covers the whole
  // screen and runs over every edge, including the "top" at (0, 0).
  for (int i = 1; i < 30; ++i) text += ";" + std::string(58, 'w');
  f_.terminal.PushKey(key::kEnter);
  EXPECT_EQ(Run(text, {std::string(80, 'Q')}), 1);
  EXPECT_EQ(f_.console.SaveRect(0, 0, 24, 79), before);
}

// One row of the key table: `keys` are fed in order to an alert offering `choices`, and `expected`
// is its result.
struct KeyCase {
  const char* what;
  std::vector<std::string> choices;
  std::vector<int> keys;
  int expected;
};

// GoogleTest finds this through the type's namespace and prints the description instead of the raw
// bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.what; }

// "shift-tab is left" -> "ShiftTabIsLeft".
std::string CaseName(std::string_view what) {
  std::string name;
  bool start = true;
  for (char c : what) {
    // Test names may hold only letters, digits and underscores, so blanks and hyphens are dropped;
    // any other punctuation in a description would pass through and spoil the name.
    if (c == ' ' || c == '-') {
      start = true;
    } else {
      name += start && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      start = false;
    }
  }
  return name;
}

// AlertTest is already a test class, so only the parameter interface is added; each case gets a
// fresh console and terminal.
class AlertKeys : public AlertTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AlertKeys, EndWithTheRightChoice) {
  const KeyCase& c = GetParam();
  f_.terminal.PushKeys(c.keys);
  EXPECT_EQ(Run("Something failed", c.choices), c.expected) << c.what;
}

// The letter cases have no Enter after them because a matching letter both picks and ends. Moves
// go round: two Shift-Tabs from 1 lead to 3 and then 2.
INSTANTIATE_TEST_SUITE_P(
    Keys, AlertKeys,
    ::testing::Values(
        KeyCase{"enter takes the first", kAll, {key::kEnter}, 1},
        KeyCase{"space takes the current", kAll, {key::kRight, key::kSpace}, 2},
        KeyCase{"esc ends without a choice", kAll, {key::kRight, key::kEsc}, 0},
        KeyCase{"left from the first wraps to the last", kAll, {key::kLeft, key::kEnter}, 3},
        KeyCase{"right from the last wraps to the first",
                kAll,
                {key::kRight, key::kRight, key::kRight, key::kEnter},
                1},
        KeyCase{"tab is right", kAll, {key::kTab, key::kTab, key::kEnter}, 3},
        KeyCase{"shift-tab is left", kAll, {key::kShiftTab, key::kShiftTab, key::kEnter}, 2},
        KeyCase{"first letter", kAll, {'D'}, 3},
        KeyCase{"first letter in lower case", kAll, {'r'}, 2},
        KeyCase{"other keys are ignored", kAll, {'x', key::kUp, key::kF7, '5', key::kEnter}, 1},
        KeyCase{"the first choice with the letter wins", {"Again", "Abort"}, {'a'}, 1},
        KeyCase{"a lone choice does not move", {"Quit"}, {key::kLeft, key::kRight, key::kEnter}, 1},
        KeyCase{"q quits", {"Quit"}, {'q'}, 1},
        KeyCase{"ok stands in for no choice", {}, {'o'}, 1}),
    [](const ::testing::TestParamInfo<KeyCase>& info) { return CaseName(info.param.what); });

TEST_F(AlertTest, LeftClickOnAChoiceMakesItCurrentAndTheAlertGoesOn) {
  // The missing-table layout: Default is on row 14, columns 44-52.
  f_.terminal.PushMouse(key::kMouseLeftDown, 14, 52);
  f_.terminal.PushCheckpoint([&] {
    // The click fell on Default's trailing blank, yet the whole choice is lit from 44 to 52 and
    // Quit has lost its highlight.
    EXPECT_EQ(f_.AttrAt(14, 44), 0x1F);
    EXPECT_EQ(f_.AttrAt(14, 52), 0x1F);
    EXPECT_EQ(f_.AttrAt(14, 27), 0x4F);
  });
  f_.terminal.PushKey(key::kEnter);
  EXPECT_EQ(Run(kMissingTable, kAll), 3);
}

TEST_F(AlertTest, ClickOutsideTheChoicesEndsWithoutAChoice) {
  // In turn: the gap after Quit, the cell just past Default, the message text inside the box, and
  // a corner outside it. The first pair fixes the type for the plain braces after it.
  for (auto [row, col] : {std::pair{14, 33}, {14, 53}, {10, 30}, {0, 0}}) {
    f_.terminal.PushMouse(key::kMouseLeftDown, row, col);
    EXPECT_EQ(Run(kMissingTable, kAll), 0) << row << "," << col;
  }
  // Other mouse events (a release, the right button) do nothing.
  f_.terminal.PushMouse(key::kMouseLeftUp, 0, 0);
  f_.terminal.PushMouse(key::kMouseMove, 14, 30);
  f_.terminal.PushKey('r');
  // Had the release at (0, 0) counted as a click, the result would be 0; reaching 'r' shows the
  // alert was still waiting.
  EXPECT_EQ(Run(kMissingTable, kAll), 2);
}

}  // namespace
}  // namespace tabrin::app
