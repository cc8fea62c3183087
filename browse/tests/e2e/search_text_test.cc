// F8 in the real program: the text box, the "¿ESTE?" questions, and where
// the browse redraws after each way out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browse/tests/e2e/search_e2e_fixture.h"

namespace tabrin::browse {
namespace {

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

class TextSearchE2eTest : public SearchE2eTest {
 protected:
  // F8 and the text; waits for the text box first.
  void Search(const std::string& keys) {
    session_->SendKeys("<F8>");
    ASSERT_TRUE(session_->WaitForText(13, 6, "BUSCAR")) << session_->Dump();
    session_->SendKeys(keys);
  }

  // Waits for the question about `name` with `answer` shown in its field.
  bool WaitForQuestion(const std::string& name, char answer = 'N') {
    const std::string shown = Padded(name.substr(0, 34), 34);
    return session_->WaitUntil([&] {
      return session_->Text(20, 19, 34) == shown && session_->Text(20, 54, 6) == "\u00BFESTE?" &&
             session_->CellChar(20, 61) == static_cast<uint32_t>(answer);
    });
  }
};

// One session walks through the cases in turn.
TEST_F(TextSearchE2eTest, TextSearch) {
  auto& s = *session_;
  for (int row = 1; row <= 18; ++row) EXPECT_NE(NameOn(row), "GALLIAMOVA, ALISA");
  std::vector<std::string> before;
  for (int r = 0; r < 25; ++r) before.push_back(s.RowText(r));

  // The text box covers rows 10-16 across the window; nothing else but the
  // insert indicator changes.
  Search("ova");
  ASSERT_TRUE(s.WaitForText(13, 13, "ova")) << s.Dump();
  ASSERT_TRUE(s.WaitIdle());
  for (int r = 0; r < 25; ++r) {
    if (r < 10 || r > 16) {
      EXPECT_EQ(s.RowText(r), before[r]) << r;
    }
  }
  EXPECT_EQ(s.Text(13, 44, 29), "DENTRO DEL NOMBRE DEL JUGADOR");
  EXPECT_EQ(s.Text(11, 3, 2), "\u250C\u2500");
  EXPECT_EQ(s.Text(15, 75, 2), "\u2500\u2518");
  EXPECT_EQ(s.CellAttr(13, 12), 0x0E);
  EXPECT_EQ(s.CellAttr(13, 13), 0x70);
  EXPECT_EQ(s.CellAttr(13, 42), 0x70);
  EXPECT_EQ(s.CellAttr(13, 43), 0x0E);
  EXPECT_EQ(s.CellAttr(0, 60), 0x0E);

  // s accepts the first match.
  s.SendKeys("<Enter>");
  ASSERT_TRUE(WaitForQuestion("ALEXANDROVA, OLGA")) << s.Dump();
  EXPECT_EQ(s.Text(13, 13, 3), "ova");  // the text box stays
  EXPECT_EQ(s.CellAttr(20, 61), 0x70);
  EXPECT_EQ(s.CellAttr(20, 19), 0x0E);
  EXPECT_TRUE(s.cursor_visible());
  EXPECT_EQ(s.cursor_row(), 20);
  EXPECT_EQ(s.cursor_col(), 61);
  s.SendKeys("s");
  ASSERT_TRUE(WaitForCurrent(1, "ALEXANDROVA, OLGA")) << s.Dump();
  EXPECT_FALSE(s.cursor_visible());

  // n, then s.
  Search("ova<Enter>");
  ASSERT_TRUE(WaitForQuestion("ALEXANDROVA, OLGA")) << s.Dump();
  s.SendKeys("n");
  ASSERT_TRUE(WaitForQuestion("DE OVANDO, JUAN")) << s.Dump();
  s.SendKeys("s");
  ASSERT_TRUE(WaitForCurrent(1, "DE OVANDO, JUAN")) << s.Dump();

  // x: the next question shows X; Esc there stops on the player shown.
  Search("ova<Enter>");
  ASSERT_TRUE(WaitForQuestion("ALEXANDROVA, OLGA")) << s.Dump();
  s.SendKeys("x");
  ASSERT_TRUE(WaitForQuestion("DE OVANDO, JUAN", 'X')) << s.Dump();
  s.SendKeys("<Esc>");
  ASSERT_TRUE(WaitForCurrent(1, "DE OVANDO, JUAN")) << s.Dump();

  // Two players with the same name are asked about one after the other.
  Search("stefanova<Enter>");
  ASSERT_TRUE(WaitForQuestion("STEFANOVA, ANTOANETA")) << s.Dump();
  s.SendKeys("n");
  ASSERT_TRUE(WaitForQuestion("stefanova, antoaneta")) << s.Dump();
  s.SendKeys("s");
  ASSERT_TRUE(WaitForCurrent(1, "stefanova, antoaneta")) << s.Dump();

  // A name longer than 34 characters is cut in the question.
  Search("natalia<Enter>");
  ASSERT_TRUE(WaitForQuestion(kLongName)) << s.Dump();
  EXPECT_EQ(s.Text(20, 19, 35), std::string(kLongName).substr(0, 34) + " ");
  s.SendKeys("s");
  ASSERT_TRUE(WaitForCurrent(1, kLongName)) << s.Dump();

  // No question at all: the search ends at end-of-file and the browse shows
  // the last player. Each case starts from the first player so that the
  // move shows.
  for (const char* keys :
       {"ova<Esc>", "qqq<Enter>", "<Enter>", "   <Enter>", "galliamova<Enter>"}) {
    s.SendKeys("<C-PgUp>");
    ASSERT_TRUE(WaitForCurrent(1, list_[0])) << s.Dump();
    Search(keys);
    ASSERT_TRUE(WaitForCurrent(1, list_.back())) << keys << "\n" << s.Dump();
  }
}

}  // namespace
}  // namespace tabrin::browse
