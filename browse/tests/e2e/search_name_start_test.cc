// F7 in the real program: the dialog as the user sees it, and where the
// browse redraws after each kind of ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/tests/e2e/search_e2e_fixture.h"

namespace tabrin::browse {
namespace {

// One session walks through the cases in turn; each step starts from where
// the one before left the browse.
TEST_F(SearchE2eTest, NameStartSearch) {
  auto& s = *session_;
  s.SendKeys("<Down><Down><Down><Down><Down><Down><Down><Down><Down>");
  ASSERT_TRUE(WaitForCurrent(10, list_[9])) << s.Dump();
  std::vector<std::string> before, before_left, before_right;
  for (int r = 0; r < 25; ++r) {
    before.push_back(s.RowText(r));
    before_left.push_back(s.Text(r, 0, 10));
    before_right.push_back(s.Text(r, 71, 9));
  }

  // The dialog draws only its box (rows 10-16, columns 10-70) and the
  // insert indicator.
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO DEL JUGADOR ->")) << s.Dump();
  ASSERT_TRUE(s.WaitIdle());
  for (int r = 0; r < 25; ++r) {
    if (r >= 10 && r <= 16) {
      EXPECT_EQ(s.Text(r, 0, 10), before_left[r]) << r;
      EXPECT_EQ(s.Text(r, 71, 9), before_right[r]) << r;
    } else {
      EXPECT_EQ(s.RowText(r), before[r]) << r;
    }
  }
  EXPECT_EQ(s.Text(11, 12, 3), "\u250C\u2500\u2500");
  EXPECT_EQ(s.Text(15, 66, 3), "\u2500\u2500\u2518");
  EXPECT_EQ(s.CellAttr(13, 15), 0x0E);
  EXPECT_EQ(s.CellAttr(13, 38), 0x0E);
  EXPECT_EQ(s.CellAttr(13, 39), 0x70);
  EXPECT_EQ(s.CellAttr(13, 63), 0x70);
  EXPECT_EQ(s.CellAttr(13, 64), 0x0E);
  EXPECT_EQ(s.CellAttr(0, 59), 0x13);
  EXPECT_EQ(s.CellAttr(0, 60), 0x0E);
  EXPECT_EQ(s.CellAttr(0, 62), 0x0E);
  EXPECT_EQ(s.CellAttr(0, 63), 0x13);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_row(), 13);
  EXPECT_EQ(s.cursor_col(), 39);

  // Found, the 3rd of the list, from data row 10: drawn on data row 3 with
  // the first two above.
  const std::string third = list_[2];
  s.SendKeys("de ov<Enter>");
  ASSERT_EQ(third, "DE OVANDO, JUAN");
  ASSERT_TRUE(WaitForCurrent(3, third)) << s.Dump();
  EXPECT_EQ(NameOn(1), list_[0]);
  EXPECT_EQ(NameOn(2), list_[1]);
  EXPECT_EQ(NameOn(4), list_[3]);
  EXPECT_FALSE(s.cursor_visible());

  // Found, the 500th, from data row 10: on data row 10 with the 9 before it
  // above.
  s.SendKeys("<Down><Down><Down><Down><Down><Down><Down>");
  ASSERT_TRUE(WaitForCurrent(10, list_[9])) << s.Dump();
  const std::string fivehundredth = list_[499];
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO")) << s.Dump();
  s.SendKeys(fivehundredth.substr(0, 12) + "<Enter>");
  ASSERT_TRUE(WaitForCurrent(10, fivehundredth)) << s.Dump();
  for (int row = 1; row <= 18; ++row) EXPECT_EQ(NameOn(row), list_[489 + row]) << row;

  // Not found: the last player on the old row, separators below.
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO")) << s.Dump();
  s.SendKeys("zzz<Enter>");
  ASSERT_TRUE(WaitForCurrent(10, list_.back())) << s.Dump();
  EXPECT_EQ(NameOn(9), list_[list_.size() - 2]);
  for (int row = 11; row <= 18; ++row) EXPECT_TRUE(OnlySeparators(row)) << s.Dump();

  // Esc after typing: the field goes back to blank and the empty text finds
  // the first player, who lands on data row 1.
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO")) << s.Dump();
  s.SendKeys("jugador<Esc>");
  ASSERT_TRUE(WaitForCurrent(1, list_[0])) << s.Dump();

  // A re-entry key keeps the text, so Esc then seeks it.
  const std::string tenth_generated = "JUGADOR 0010";
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO")) << s.Dump();
  s.SendKeys("jugador 0010<Up><Esc>");
  ASSERT_TRUE(WaitForCurrent(1, tenth_generated)) << s.Dump();

  // A leading blank is part of the text: only the name that begins with a
  // blank matches it.
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO")) << s.Dump();
  s.SendKeys(" b<Enter>");
  ASSERT_TRUE(WaitForCurrent(1, " BLANCO, LEADING")) << s.Dump();
  s.SendKeys("<Down><Down><F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO")) << s.Dump();
  s.SendKeys("blanco<Enter>");
  ASSERT_TRUE(WaitForCurrent(3, list_.back())) << s.Dump();
}

// Replies and pasted strings that a terminal sends while the field waits for
// keys are swallowed whole: only the keys typed around them reach the field.
TEST_F(SearchE2eTest, TerminalStringsAreNotTypedIntoTheField) {
  if (testsupport::TestingWindowsBuild())
    GTEST_SKIP() << "a Unix terminal's strings: a Windows program reads key events, and Wine's "
                    "console, not the program, reads these";
  auto& s = *session_;
  s.SendKeys("<F7>");
  ASSERT_TRUE(s.WaitForText(13, 15, "COMIENZO DEL JUGADOR ->")) << s.Dump();
  ASSERT_TRUE(s.WaitIdle());
  s.Send("\x1b]l0;a window title\x1b\\");  // title report, ended by ST
  s.Send("d");
  s.Send("\x1b]11;rgb:1a1a/2b2b/3c3c\x07");  // colour report, ended by BEL
  s.Send("e");
  s.Send("\x1bP1$r2;1m\x1b\\");  // device control string
  s.Send(" ");
  s.Send("\x1b_Gi=31;OK\x1b\\\x1b^private message\x1b\\");  // APC and PM
  s.Send("o");
  s.Send("\x1b[" + std::string(200, '1') + "H");  // longer than any key's
  // Never terminated: the silence after it ends it, and the next key counts.
  s.Send("\x1b]0;cut short");
  ASSERT_TRUE(s.WaitIdle());
  s.SendKeys("v");
  ASSERT_TRUE(s.WaitForText(13, 39, "de ov")) << s.Dump();
  ASSERT_TRUE(s.WaitIdle());
  EXPECT_EQ(s.Text(13, 39, 25), "de ov                    ") << s.Dump();
  s.SendKeys("<Enter>");
  ASSERT_TRUE(s.WaitUntil([&] {
    for (int row = 1; row <= 18; ++row) {
      if (NameOn(row) == "DE OVANDO, JUAN" && Highlighted(row)) return true;
    }
    return false;
  })) << s.Dump();
}

}  // namespace
}  // namespace tabrin::browse
