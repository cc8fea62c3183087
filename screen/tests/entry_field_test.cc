// The entry field driven by scripted keys on the in-memory terminal.
//
// One table of cases: each starts a field with a value, presses keys, and
// states the bound value and the last key after the read. A typed marker
// character shows where the cursor stood, since it lands on the cursor
// position. Every case also checks what must hold after any read: the
// cursor at column 0 of row 23 with its shape unchanged, the colour
// unchanged, the field drawn inactive with the result, the insert indicator,
// and no cell outside the field and the indicator touched.
#include "screen/entry_field.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "screen/console.h"
#include "screen/key_codes.h"
#include "screen/memory_terminal.h"
#include "testsupport/unit_console_fixture.h"

namespace tabrin::screen {
namespace {

namespace k = key;

constexpr int kFieldRow = 13;
constexpr int kFieldCol = 39;
constexpr uint8_t kFieldAttr = 0x70;   // "N/W": black on white
constexpr uint8_t kDialogAttr = 0x0E;  // "GR+/N": yellow on black

// Keys as typed characters; a string of text turns into one code per byte.
std::vector<int> Text(std::string_view s) {
  std::vector<int> codes;
  for (unsigned char c : s) codes.push_back(c);
  return codes;
}

std::vector<int> Keys(std::initializer_list<std::vector<int>> parts) {
  std::vector<int> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

std::vector<int> K(int code) { return {code}; }

struct Case {
  const char* name;
  std::string start;           // the bound value when the field is created
  bool picture = false;        // the "!" picture
  bool insert_before = false;  // insert mode when the read starts
  std::vector<int> keys;
  std::string want_value;
  int want_last_key;
  bool want_insert = false;  // insert mode after the read
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // ---- ending -----------------------------------------------------------
      {"TwentyFiveLettersEndWithoutEnter", Blanks(25), false, false,
       Text("abcdefghijklmnopqrstuvwxy"), "abcdefghijklmnopqrstuvwxy", 'y'},
      {"EnterKeepsText", "AB" + Blanks(3), false, false, K(k::kEnter), "AB   ", k::kEnter},
      {"PgUpEnds", Blanks(3), false, false, Keys({Text("A"), K(k::kPgUp)}), "A  ", k::kPgUp},
      {"PgDnEnds", Blanks(3), false, false, Keys({Text("A"), K(k::kPgDn)}), "A  ", k::kPgDn},
      {"CtrlEndEnds", Blanks(3), false, false, Keys({Text("A"), K(k::kCtrlEnd)}), "A  ",
       k::kCtrlEnd},
      {"AnswerLowerSBecomesS", "N", true, false, Text("s"), "S", 's'},
      {"AnswerEnterKeepsN", "N", true, false, K(k::kEnter), "N", k::kEnter},
      {"AnswerEscKeepsN", "N", true, false, K(k::kEsc), "N", k::kEsc},
      {"AnswerEnyeStaysLowerCase", "N", true, false, K(0xA4), "\xA4", 0xA4},
      {"AnswerAUpperCased", "N", true, false, Text("a"), "A", 'a'},
      {"AnswerDigitTakenAsIs", "N", true, false, Text("7"), "7", '7'},
      {"NoPictureKeepsLowerCase", Blanks(2), false, false, Keys({Text("a"), K(k::kEnter)}), "a ",
       k::kEnter},

      // ---- Esc, Ctrl+U and the starting value -------------------------------
      {"EscAfterTypingRestoresBlank", Blanks(25), false, false, Keys({Text("AB"), K(k::kEsc)}),
       Blanks(25), k::kEsc},
      {"EscAfterUpKeepsTypedText", Blanks(25), false, false,
       Keys({Text("AB"), K(k::kUp), K(k::kEsc)}), "AB" + Blanks(23), k::kEsc},
      {"EscAfterUpThenMoreTypingGoesBackToUp", Blanks(5), false, false,
       Keys({Text("AB"), K(k::kTab), Text("XY"), K(k::kEsc)}), "AB   ", k::kEsc},
      {"CtrlUUndoesAndHomes", "ABC  ", false, false,
       Keys({Text("XY"), K(k::kCtrlU), Text("Z"), K(k::kEnter)}), "ZBC  ", k::kEnter},

      // ---- re-entry keys bring the cursor back to the first cell ------------
      {"UpReenters", "AB   ", false, false, Keys({K(k::kEnd), K(k::kUp), Text("X"), K(k::kEnter)}),
       "XB   ", k::kEnter},
      {"DownReenters", "AB   ", false, false,
       Keys({K(k::kEnd), K(k::kDown), Text("X"), K(k::kEnter)}), "XB   ", k::kEnter},
      {"TabReenters", "AB   ", false, false,
       Keys({K(k::kEnd), K(k::kTab), Text("X"), K(k::kEnter)}), "XB   ", k::kEnter},
      {"ShiftTabReenters", "AB   ", false, false,
       Keys({K(k::kEnd), K(k::kShiftTab), Text("X"), K(k::kEnter)}), "XB   ", k::kEnter},
      {"CtrlHomeReenters", "AB   ", false, false,
       Keys({K(k::kEnd), K(k::kCtrlHome), Text("X"), K(k::kEnter)}), "XB   ", k::kEnter},

      // ---- insert mode ------------------------------------------------------
      {"InsertShiftsRight", "ABCDE", false, false,
       Keys({K(k::kIns), K(k::kRight), Text("X"), Text("Y"), K(k::kEnter)}), "AXYBC", k::kEnter,
       true},
      {"InsertStaysOnFromBefore", "ABC", false, true, Keys({Text("X"), K(k::kEnter)}), "XAB",
       k::kEnter, true},
      {"InsertTwiceIsOverwrite", "ABC", false, false,
       Keys({K(k::kIns), K(k::kIns), Text("X"), K(k::kEnter)}), "XBC", k::kEnter},
      {"InsertOnLastPositionEnds", "ABC", false, true, Keys({K(k::kEnd), Text("X")}), "ABX", 'X',
       true},

      // ---- cursor moves -----------------------------------------------------
      {"EndInBlankFieldGoesToLast", Blanks(5), false, false, Keys({K(k::kEnd), Text("X")}), "    X",
       'X'},
      {"EndTwiceInBlankFieldBackToFirst", Blanks(5), false, false,
       Keys({K(k::kEnd), K(k::kEnd), Text("X"), K(k::kEnter)}), "X    ", k::kEnter},
      {"EndGoesRightOfLastNonBlank", "AB   ", false, false,
       Keys({K(k::kEnd), Text("X"), K(k::kEnter)}), "ABX  ", k::kEnter},
      {"EndSecondPressGoesToLast", "AB   ", false, false, Keys({K(k::kEnd), K(k::kEnd), Text("X")}),
       "AB  X", 'X'},
      {"EndOnFullTextGoesToLast", "ABCDE", false, false, Keys({K(k::kEnd), Text("X")}), "ABCDX",
       'X'},
      {"HomeGoesToFirst", "ABC  ", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kHome), Text("X"), K(k::kEnter)}), "XBC  ",
       k::kEnter},
      {"LeftOnFirstDoesNothing", "ABC", false, false, Keys({K(k::kLeft), Text("X"), K(k::kEnter)}),
       "XBC", k::kEnter},
      {"RightStopsOnLast", "ABC", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kRight), K(k::kRight), Text("X")}), "ABX", 'X'},
      {"LeftMovesBack", "ABC", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kLeft), Text("X"), K(k::kEnter)}), "AXC", k::kEnter},

      // ---- word moves ---------------------------------------------------------
      {"CtrlRightToNextWord", "AB CD EF  ", false, false,
       Keys({K(k::kCtrlRight), Text("X"), K(k::kEnter)}), "AB XD EF  ", k::kEnter},
      {"CtrlRightFromBlankSkipsFollowingWord", "AB CD EF  ", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kCtrlRight), Text("X"), K(k::kEnter)}), "AB CD XF  ",
       k::kEnter},
      {"CtrlRightPastLastWordGoesToLast", "AB CD EF  ", false, false,
       Keys({K(k::kCtrlRight), K(k::kCtrlRight), K(k::kCtrlRight), Text("X")}), "AB CD EF X", 'X'},
      {"CtrlLeftToStartOfWordBefore", "AB CD EF  ", false, false,
       Keys({K(k::kEnd), K(k::kCtrlLeft), Text("X"), K(k::kEnter)}), "AB XD EF  ", k::kEnter},
      {"CtrlLeftFromInsideWordSkipsItsOwnStart", "AB CD EF  ", false, false,
       Keys({K(k::kEnd), K(k::kLeft), K(k::kCtrlLeft), Text("X"), K(k::kEnter)}), "AB XD EF  ",
       k::kEnter},
      {"CtrlLeftWithoutBlankGoesToFirst", "ABCD ", false, false,
       Keys({K(k::kEnd), K(k::kCtrlLeft), Text("X"), K(k::kEnter)}), "XBCD ", k::kEnter},
      {"CtrlLeftScanReachingTheFirstCellGoesThere", " Y AB", false, false,
       Keys({K(k::kEnd), K(k::kCtrlLeft), Text("X"), K(k::kEnter)}), "XY AB", k::kEnter},

      // ---- deleting -------------------------------------------------------------
      {"BackspaceDeletesLeft", "ABC  ", false, false,
       Keys({K(k::kEnd), K(k::kBackspace), Text("X"), K(k::kEnter)}), "ABX  ", k::kEnter},
      {"BackspaceOnFirstDoesNothing", "ABC", false, false, Keys({K(k::kBackspace), K(k::kEnter)}),
       "ABC", k::kEnter},
      {"DelPullsTheRestLeft", "ABCDE", false, false, Keys({K(k::kRight), K(k::kDel), K(k::kEnter)}),
       "ACDE ", k::kEnter},
      {"CtrlTDeletesWordAndItsBlank", "AB CD EF  ", false, false,
       Keys({K(k::kCtrlT), K(k::kEnter)}), "CD EF     ", k::kEnter},
      {"CtrlTOnBlankDeletesOnlyIt", "AB CD EF  ", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kCtrlT), K(k::kEnter)}), "ABCD EF   ", k::kEnter},
      {"CtrlTOnLastDoesNothing", "ABC", false, false,
       Keys({K(k::kEnd), K(k::kCtrlT), K(k::kEnter)}), "ABC", k::kEnter},
      {"CtrlYBlanksToEnd", "ABCDE", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kCtrlY), K(k::kEnter)}), "AB   ", k::kEnter},
      // Ctrl+Backspace at a word start: a Backspace over the blank on the left,
      // then Backspaces over the word before it.
      {"CtrlBackspaceAtWordStart", "AB CD EF  ", false, false,
       Keys({K(k::kCtrlRight), K(k::kCtrlBackspace), Text("X"), K(k::kEnter)}), "XD EF     ",
       k::kEnter},
      // Inside a word: to the blank after it (Ctrl+Right, Left), which is deleted,
      // then Backspaces over the word.
      {"CtrlBackspaceInsideWord", "AB CD EF  ", false, false,
       Keys({K(k::kCtrlRight), K(k::kRight), K(k::kCtrlBackspace), Text("X"), K(k::kEnter)}),
       "AB XF     ", k::kEnter},
      // On a blank: that blank is deleted; a blank stands left of the cursor then,
      // so nothing more goes.
      {"CtrlBackspaceOnBlank", "AB  CD    ", false, false,
       Keys({K(k::kRight), K(k::kRight), K(k::kRight), K(k::kCtrlBackspace), Text("X"),
             K(k::kEnter)}),
       "AB XD     ", k::kEnter},
      // On position 1 the character counts as its own left neighbour.
      {"CtrlBackspaceOnFirst", "AB CD", false, false,
       Keys({K(k::kCtrlBackspace), Text("X"), K(k::kEnter)}), "XD   ", k::kEnter},

      // ---- keys without effect ----------------------------------------------------
      {"UnassignedKeysIgnored", "AB   ", false, false,
       Keys({K(k::kEnd), K(k::kF2), K(k::kF12), K(k::kCtrlPgUp), K(k::kCtrlPgDn), K(k::kF7),
             K(1002), K(300), K(-100), K(k::kF1), Text("X"), K(k::kEnter)}),
       "ABX  ", k::kEnter},
  };
  return cases;
}

class EntryFieldTest : public ::testing::TestWithParam<Case> {
 protected:
  testsupport::ConsoleFixture fixture_;
  MemoryTerminal& terminal_ = fixture_.terminal;
  Console& console_ = fixture_.console;
};

TEST_P(EntryFieldTest, KeysGiveValueAndScreen) {
  const Case& c = GetParam();
  // Something recognisable everywhere, so that a stray write shows.
  console_.SetColor("BG/B");
  for (int r = 0; r < 25; ++r) console_.WriteAt(r, 0, std::string(80, '.'));
  console_.SetColor("GR+/N");
  console_.set_insert_mode(c.insert_before);
  const std::string colors = console_.CurrentColor();

  std::string value = c.start;
  const int width = static_cast<int>(value.size());
  console_.MoveCursor(kFieldRow, kFieldCol);
  EntryField field(console_, value, c.picture);
  field.Display();
  EXPECT_EQ(console_.cursor_row(), kFieldRow);
  EXPECT_EQ(console_.cursor_col(), kFieldCol + width);
  console_.SetCursorShape(1);
  const CellGrid before = console_.cells();

  for (int code : c.keys) terminal_.PushKey(code);
  field.Read();

  EXPECT_EQ(value, c.want_value);
  EXPECT_EQ(console_.LastKey(), c.want_last_key);
  EXPECT_EQ(console_.insert_mode(), c.want_insert);
  EXPECT_EQ(console_.cursor_row(), 23);
  EXPECT_EQ(console_.cursor_col(), 0);
  EXPECT_EQ(console_.cursor_shape(), 1);
  EXPECT_EQ(console_.CurrentColor(), colors);

  const CellGrid& after = console_.cells();
  const std::string indicator = c.want_insert ? "Ins" : "   ";
  for (int r = 0; r < 25; ++r) {
    for (int col = 0; col < 80; ++col) {
      const Cell& cell = after.at(r, col);
      if (r == kFieldRow && col >= kFieldCol && col < kFieldCol + width) {
        EXPECT_EQ(cell.ch, static_cast<uint8_t>(c.want_value[col - kFieldCol])) << col;
        EXPECT_EQ(cell.attr, kFieldAttr) << col;
      } else if (r == 0 && col >= 60 && col < 63) {
        EXPECT_EQ(cell.ch, static_cast<uint8_t>(indicator[col - 60])) << col;
        EXPECT_EQ(cell.attr, kDialogAttr) << col;
      } else {
        EXPECT_EQ(cell, before.at(r, col)) << "row " << r << " col " << col;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Keys, EntryFieldTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Pushes `codes`; kSnap stands for a look at the terminal (its cells and its
// cursor) at the moment the field waits for the next key.
constexpr int kSnap = 100000;

class EntryFieldReadTest : public ::testing::Test {
 protected:
  void Push(std::initializer_list<int> codes) {
    for (int code : codes) {
      if (code == kSnap) {
        terminal_.PushCheckpoint([this] {
          snaps_.push_back(terminal_.screen());
          cursors_.push_back(terminal_.cursor());
        });
      } else {
        terminal_.PushKey(code);
      }
    }
  }

  testsupport::ConsoleFixture fixture_;
  MemoryTerminal& terminal_ = fixture_.terminal;
  Console& console_ = fixture_.console;
  std::vector<CellGrid> snaps_;
  std::vector<CursorState> cursors_;
};

TEST_F(EntryFieldReadTest, ActiveAndInactiveColoursComeFromSlotsTwoAndFive) {
  // Five pairs: slot 2 is yellow on blue (0x1E), slot 5 red on green (0x24).
  console_.SetColor("W/N,GR+/B,N/N,N/N,R/G");
  std::string value = "AB ";
  console_.MoveCursor(5, 10);
  EntryField field(console_, value);
  field.Display();
  EXPECT_EQ(console_.cells().at(5, 10).attr, 0x24);
  console_.SetCursorShape(1);
  Push({key::kRight, kSnap, key::kEnter});
  field.Read();
  ASSERT_EQ(snaps_.size(), 1u);
  for (int c = 10; c < 13; ++c) EXPECT_EQ(snaps_[0].at(5, c).attr, 0x1E) << c;
  // On the cell of cursor position 2, visible.
  EXPECT_EQ(cursors_[0].row, 5);
  EXPECT_EQ(cursors_[0].col, 11);
  EXPECT_TRUE(cursors_[0].visible);
  for (int c = 10; c < 13; ++c) EXPECT_EQ(console_.cells().at(5, c).attr, 0x24) << c;
  // The indicator is written in the standard colour.
  EXPECT_EQ(console_.cells().at(0, 60).attr, 0x07);
}

// The field's text is data: with the data code page 850, the typed "ø"
// (byte 0x9B) shows as ø while typing and after the read; the insert
// indicator is the program's own text.
TEST_F(EntryFieldReadTest, TextShowsTheGlyphsOfTheDataCodePage) {
  console_.set_data_code_page(CodePage::k850);
  std::string value = "    ";
  console_.MoveCursor(5, 10);
  EntryField field(console_, value);
  field.Display();
  EXPECT_EQ(console_.cells().at(5, 13).page, CodePage::k850);
  Push({'b', 'j', 0x9B, kSnap, key::kEnter});
  field.Read();
  EXPECT_EQ(value, "bj\x9B ");
  ASSERT_EQ(snaps_.size(), 1u);
  EXPECT_EQ(snaps_[0].at(5, 12), (Cell{0x9B, snaps_[0].at(5, 12).attr, CodePage::k850}));
  EXPECT_EQ(terminal_.screen().at(5, 12).page, CodePage::k850);
  EXPECT_EQ(terminal_.screen().at(0, 60).page, CodePage::k437);
}

TEST_F(EntryFieldReadTest, InsShowsIndicatorAtOnceAndCursorGoesBack) {
  console_.SetColor("GR+/N");
  std::string value(4, ' ');
  console_.MoveCursor(13, 39);
  EntryField field(console_, value);
  field.Display();
  console_.SetCursorShape(1);
  Push({kSnap, key::kIns, kSnap, key::kIns, kSnap, key::kEnter});
  field.Read();
  ASSERT_EQ(snaps_.size(), 3u);
  const char* want[] = {"   ", "Ins", "   "};
  for (int i = 0; i < 3; ++i) {
    std::string shown;
    for (int c = 60; c < 63; ++c) shown.push_back(static_cast<char>(snaps_[i].at(0, c).ch));
    EXPECT_EQ(shown, want[i]) << i;
    EXPECT_EQ(cursors_[i].row, 13) << i;
    EXPECT_EQ(cursors_[i].col, 39) << i;
  }
}

TEST_F(EntryFieldReadTest, BoundValueResizedBeforeReadStaysInsideTheField) {
  console_.SetColor("GR+/N");
  std::string value(3, ' ');
  console_.MoveCursor(13, 77);
  EntryField field(console_, value);
  field.Display();
  const CellGrid before = console_.cells();
  value = "LONGER THAN THE FIELD";
  terminal_.PushKey(key::kEnter);
  field.Read();
  EXPECT_EQ(value, "LON");
  for (int c = 0; c < 80; ++c) {
    if (c >= 77) continue;
    EXPECT_EQ(console_.cells().at(13, c), before.at(13, c)) << c;
  }
  EXPECT_EQ(console_.cells().at(14, 0), before.at(14, 0));
}

TEST_F(EntryFieldReadTest, InsertModeOutlivesTheField) {
  console_.SetColor("GR+/N");
  std::string first(3, ' ');
  console_.MoveCursor(13, 39);
  {
    EntryField field(console_, first);
    field.Display();
    for (int code : {key::kIns, key::kEnter}) terminal_.PushKey(code);
    field.Read();
  }
  console_.WriteAt(0, 60, "...");
  std::string second = "ABC";
  console_.MoveCursor(13, 39);
  EntryField field(console_, second);
  field.Display();
  Push({kSnap, 'X', key::kEnter});
  field.Read();
  ASSERT_EQ(snaps_.size(), 1u);
  EXPECT_EQ(snaps_[0].at(0, 60).ch, 'I');
  EXPECT_EQ(second, "XAB");
}

}  // namespace
}  // namespace tabrin::screen
