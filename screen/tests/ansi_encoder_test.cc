// AnsiEncoder: what it sends, read back through a small terminal model.
#include "screen/ansi_encoder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "screen/cp437.h"

namespace tabrin::screen {
namespace {

// Just enough of an ECMA-48 terminal to read back the encoder's output:
// CUP, SGR colours, ED 2, DECTCEM, DECSCUSR and the G0 switch between
// ASCII and DEC special graphics. Any other byte below 0x20, and any
// sequence it does not know, fails the test.
class TestScreen {
 public:
  struct Shown {
    char32_t cp = 0;  // 0: never written
    bool line_drawing = false;
    uint8_t attr = 0;
  };

  TestScreen(int rows, int cols, bool utf8)
      : rows_(rows), cols_(cols), utf8_(utf8), cells_(static_cast<size_t>(rows) * cols) {}

  void Write(std::string_view bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b < 0x20 || b == 0x7F) {
        ADD_FAILURE() << "raw control byte " << int{b} << " at " << i;
        ++i;
      } else {
        char32_t cp = b;
        size_t len = 1;
        if (utf8_ && b >= 0x80) {
          len = b >= 0xE0 ? 3 : 2;
          cp = b & (len == 3 ? 0x0F : 0x1F);
          for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (bytes[i + k] & 0x3F);
        }
        Put(cp);
        i += len;
      }
    }
  }

  const Shown& at(int r, int c) const { return cells_[static_cast<size_t>(r) * cols_ + c]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int shape() const { return shape_; }
  int moves() const { return moves_; }

 private:
  size_t Escape(std::string_view s, size_t i) {
    if (i + 1 < s.size() && s[i + 1] == '(') {
      line_drawing_ = s[i + 2] == '0';
      return i + 3;
    }
    EXPECT_EQ(s[i + 1], '[') << "unknown escape at " << i;
    size_t j = i + 2;
    std::string params;
    while (j < s.size() && ((s[j] >= 0x30 && s[j] <= 0x3F) || s[j] == ' ')) params += s[j++];
    if (j >= s.size()) {
      ADD_FAILURE() << "cut-off sequence";
      return j;
    }
    const char final_byte = s[j];
    std::vector<int> p;
    int v = 0;
    bool any = false;
    for (char c : params) {
      if (c >= '0' && c <= '9') {
        v = v * 10 + (c - '0');
        any = true;
      } else if (c == ';') {
        p.push_back(any ? v : 0);
        v = 0;
        any = false;
      }
    }
    if (any) p.push_back(v);
    if (final_byte == 'H') {
      row_ = (p.size() > 0 && p[0] > 0 ? p[0] : 1) - 1;
      col_ = (p.size() > 1 && p[1] > 0 ? p[1] : 1) - 1;
      wrap_pending_ = false;
      ++moves_;
    } else if (final_byte == 'm') {
      Sgr(p);
    } else if (final_byte == 'J' && params == "2") {
      for (Shown& c : cells_) c = Shown{};
    } else if ((final_byte == 'h' || final_byte == 'l') && params == "?25") {
      cursor_visible_ = final_byte == 'h';
    } else if (final_byte == 'q' && !params.empty() && params.back() == ' ') {
      shape_ = p.empty() ? 0 : p[0];
    } else {
      ADD_FAILURE() << "unknown sequence ESC [ " << params << final_byte;
    }
    return j + 1;
  }

  void Sgr(const std::vector<int>& p) {
    static constexpr uint8_t kFromAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    for (int n : p) {
      if (n == 0)
        attr_ = 0x07;
      else if (n >= 30 && n <= 37)
        attr_ = (attr_ & 0xF0) | kFromAnsi[n - 30];
      else if (n >= 90 && n <= 97)
        attr_ = (attr_ & 0xF0) | 0x08 | kFromAnsi[n - 90];
      else if (n >= 40 && n <= 47)
        attr_ = (attr_ & 0x0F) | (kFromAnsi[n - 40] << 4);
      else if (n >= 100 && n <= 107)
        attr_ = (attr_ & 0x0F) | 0x80 | (kFromAnsi[n - 100] << 4);
      else
        ADD_FAILURE() << "SGR " << n << " is not one of the 16 colours";
    }
  }

  void Put(char32_t cp) {
    if (wrap_pending_) {
      row_++;
      col_ = 0;
      wrap_pending_ = false;
    }
    ASSERT_TRUE(row_ >= 0 && row_ < rows_ && col_ >= 0 && col_ < cols_)
        << "glyph written off the screen at " << row_ << "," << col_;
    cells_[static_cast<size_t>(row_) * cols_ + col_] = {cp, line_drawing_, attr_};
    if (col_ == cols_ - 1) {
      wrap_pending_ = true;
    } else {
      ++col_;
    }
  }

  int rows_;
  int cols_;
  bool utf8_;
  std::vector<Shown> cells_;
  int row_ = 0;
  int col_ = 0;
  bool wrap_pending_ = false;
  uint8_t attr_ = 0x07;
  bool line_drawing_ = false;
  bool cursor_visible_ = true;
  int shape_ = 0;
  int moves_ = 0;
};

// All 256 bytes with a spread of attributes, 16 rows by 32 columns: in code
// page 437 on the left half, in code page 850 on the right.
CellGrid AllBytes() {
  CellGrid g(16, 32);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 32; ++c) {
      g.at(r, c) = Cell{static_cast<uint8_t>(r * 16 + c % 16),
                        static_cast<uint8_t>((r * 37 + c * 11) & 0xFF),
                        c < 16 ? CodePage::k437 : CodePage::k850};
    }
  }
  return g;
}

const Rect kAll16x32{0, 0, 15, 31};
const CursorState kHidden{0, 0, 0, false};

TEST(AnsiEncoderTest, Utf8ShowsEveryByteAsItsGlyphInItsColours) {
  const CellGrid grid = AllBytes();
  AnsiEncoder enc(16, 32, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, kAll16x32, kHidden, &out);
  TestScreen screen(16, 32, true);
  screen.Write(out);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 32; ++c) {
      ASSERT_EQ(screen.at(r, c).cp, ToUnicode(grid.at(r, c).page, grid.at(r, c).ch))
          << r << "," << c;
      ASSERT_EQ(screen.at(r, c).attr, grid.at(r, c).attr) << r << "," << c;
    }
  }
  EXPECT_FALSE(screen.cursor_visible());
}

TEST(AnsiEncoderTest, AsciiUsesStandInsAndLineDrawing) {
  for (OutputCharset cs : {OutputCharset::kAscii, OutputCharset::kLatin1}) {
    const CellGrid grid = AllBytes();
    AnsiEncoder enc(16, 32, cs);
    std::string out;
    enc.Update(grid, kAll16x32, kHidden, &out);
    for (char ch : out) ASSERT_TRUE(cs == OutputCharset::kLatin1 || (ch & 0x80) == 0);
    TestScreen screen(16, 32, false);
    screen.Write(out);
    for (int r = 0; r < 16; ++r) {
      for (int c = 0; c < 32; ++c) {
        const uint8_t b = grid.at(r, c).ch;
        const CodePage page = grid.at(r, c).page;
        const char32_t glyph = ToUnicode(page, b);
        const TestScreen::Shown& s = screen.at(r, c);
        if ((glyph >= 0x20 && glyph < 0x7F) ||
            (cs == OutputCharset::kLatin1 && glyph >= 0xA0 && glyph <= 0xFF)) {
          EXPECT_EQ(s.cp, glyph) << int{b};
          if (glyph >= 0x5F && glyph < 0x7F) {
            EXPECT_FALSE(s.line_drawing) << int{b};
          }
        } else {
          const GlyphFallback f = AsciiFallback(page, b);
          EXPECT_EQ(s.cp, static_cast<char32_t>(f.ch)) << int{b};
          // Below 0x5F the two sets agree, so no switch back is needed.
          if (f.line_drawing || f.ch >= 0x5F) {
            EXPECT_EQ(s.line_drawing, f.line_drawing) << int{b};
          }
        }
        EXPECT_EQ(s.attr, grid.at(r, c).attr);
      }
    }
  }
}

TEST(AnsiEncoderTest, UnchangedCellsAreNotSentAgain) {
  CellGrid grid = AllBytes();
  AnsiEncoder enc(16, 32, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, kAll16x32, kHidden, &out);
  out.clear();
  enc.Update(grid, kAll16x32, kHidden, &out);
  EXPECT_EQ(out, "");
  // Writing the same byte again over a cell is no change either.
  grid.at(3, 3) = grid.at(3, 3);
  enc.Update(grid, Rect{3, 3, 3, 3}, kHidden, &out);
  EXPECT_EQ(out, "");
  // The same byte in another code page is another glyph: 0xD1 is ╤ in 437
  // and Ð in 850.
  grid.at(3, 3) = Cell{0xD1, 0x07, CodePage::k437};
  enc.Update(grid, Rect{3, 3, 3, 3}, kHidden, &out);
  EXPECT_NE(out.find("\u2564"), std::string::npos);
  out.clear();
  grid.at(3, 3).page = CodePage::k850;
  enc.Update(grid, Rect{3, 3, 3, 3}, kHidden, &out);
  EXPECT_NE(out.find("\u00D0"), std::string::npos);
}

TEST(AnsiEncoderTest, FirstTransferSendsBlankCellsToo) {
  // What the terminal showed before is unknown, so blanks are not assumed.
  CellGrid grid(2, 4);
  AnsiEncoder enc(2, 4, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{0, 0, 1, 3}, kHidden, &out);
  EXPECT_EQ(out, "\x1b[H\x1b[0;37;40m    \x1b[2H    \x1b[?25l");
}

TEST(AnsiEncoderTest, SixteenColoursWithoutBold) {
  CellGrid grid(1, 8);
  grid.at(0, 0) = {'a', 0x13};  // cyan on blue
  grid.at(0, 1) = {'b', 0x1E};  // yellow on blue
  grid.at(0, 2) = {'c', 0x82};  // green on dark grey
  grid.at(0, 3) = {'d', 0x70};  // black on white
  grid.at(0, 4) = {'e', 0xF8};  // dark grey on bright white
  grid.at(0, 5) = {'f', 0x08};
  grid.at(0, 6) = {'g', 0x4D};  // bright magenta on red
  grid.at(0, 7) = {'h', 0x4D};
  AnsiEncoder enc(1, 8, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{0, 0, 0, 7}, kHidden, &out);
  EXPECT_EQ(out,
            "\x1b[H"
            "\x1b[0;36;44ma"
            "\x1b[93mb"
            "\x1b[32;100mc"
            "\x1b[30;47md"
            "\x1b[90;107me"
            "\x1b[40mf"
            "\x1b[95;41mgh"
            "\x1b[?25l");
}

int CursorMoves(const std::string& out) {
  static const std::regex kCup("\x1b\\[[0-9;]*H");
  return static_cast<int>(
      std::distance(std::sregex_iterator(out.begin(), out.end(), kCup), std::sregex_iterator()));
}

TEST(AnsiEncoderTest, OneCursorMovePerRunOfChanges) {
  CellGrid grid(3, 40);
  AnsiEncoder enc(3, 40, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{0, 0, 2, 39}, kHidden, &out);

  // Two runs far apart on one row, and one on the next row.
  for (int c = 2; c <= 6; ++c) grid.at(1, c).ch = 'x';
  for (int c = 30; c <= 33; ++c) grid.at(1, c).ch = 'y';
  grid.at(2, 0).ch = 'z';
  out.clear();
  enc.Update(grid, Rect{1, 0, 2, 39}, kHidden, &out);
  EXPECT_EQ(out, "\x1b[2;3Hxxxxx\x1b[2;31Hyyyy\x1b[3Hz");
  EXPECT_EQ(CursorMoves(out), 3);

  // A short gap of unchanged cells is sent again rather than jumped.
  grid.at(0, 10).ch = 'p';
  grid.at(0, 13).ch = 'q';
  out.clear();
  enc.Update(grid, Rect{0, 0, 0, 39}, kHidden, &out);
  EXPECT_EQ(out, "\x1b[1;11Hp  q");
}

TEST(AnsiEncoderTest, RunAfterTheLastColumnMovesExplicitly) {
  CellGrid grid(2, 4, Cell{'a', 0x07});
  AnsiEncoder enc(2, 4, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{0, 0, 1, 3}, kHidden, &out);
  TestScreen screen(2, 4, true);
  screen.Write(out);
  EXPECT_EQ(screen.moves(), 2);  // each row placed, never the wrap relied on
  EXPECT_EQ(screen.at(1, 0).cp, U'a');
}

TEST(AnsiEncoderTest, CursorShapesAndVisibility) {
  CellGrid grid(5, 10);
  AnsiEncoder enc(5, 10, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{}, CursorState{2, 3, 1, true}, &out);
  EXPECT_EQ(out, "\x1b[3;4H\x1b[4 q\x1b[?25h");  // normal: underline
  out.clear();
  enc.Update(grid, Rect{}, CursorState{2, 3, 3, true}, &out);
  EXPECT_EQ(out, "\x1b[2 q");  // full block
  out.clear();
  enc.Update(grid, Rect{}, CursorState{2, 3, 2, true}, &out);
  EXPECT_EQ(out, "");  // half block is shown as a block too
  out.clear();
  enc.Update(grid, Rect{}, CursorState{2, 10, 1, false}, &out);
  EXPECT_EQ(out, "\x1b[?25l");  // hidden: not moved
  out.clear();
  enc.Update(grid, Rect{}, CursorState{7, 3, 1, true}, &out);
  EXPECT_EQ(out, "");  // off the screen: stays hidden
}

TEST(AnsiEncoderTest, ResetShowsTheCursorWhereItWasLastShown) {
  CellGrid grid(5, 10);
  AnsiEncoder enc(5, 10, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{}, CursorState{1, 2, 1, true}, &out);
  grid.at(4, 5).ch = '#';
  enc.Update(grid, Rect{4, 5, 4, 5}, CursorState{1, 2, 0, false}, &out);
  out.clear();
  enc.Reset(&out);
  EXPECT_EQ(out, "\x1b[0m\x1b[2;3H\x1b[0 q\x1b[?25h");
  TestScreen screen(5, 10, true);
  screen.Write(out);
  EXPECT_EQ(screen.row(), 1);
  EXPECT_EQ(screen.col(), 2);
  EXPECT_TRUE(screen.cursor_visible());
}

// A hidden cursor is not moved while hidden, but the place it was given is
// where it appears when the terminal shows it again; a place off the screen
// leaves the one before.
TEST(AnsiEncoderTest, ResetShowsAHiddenCursorWhereItWasLastPlaced) {
  CellGrid grid(5, 10);
  AnsiEncoder enc(5, 10, OutputCharset::kUtf8);
  std::string out;
  enc.Update(grid, Rect{}, CursorState{4, 0, 1, true}, &out);
  out.clear();
  enc.Update(grid, Rect{}, CursorState{0, 0, 0, false}, &out);
  EXPECT_EQ(out, "\x1b[?25l");
  enc.Update(grid, Rect{}, CursorState{9, 0, 1, false}, &out);
  out.clear();
  enc.Reset(&out);
  EXPECT_EQ(out, "\x1b[0m\x1b[H\x1b[0 q\x1b[?25h");
}

TEST(AnsiEncoderTest, ResetLeavesLineDrawing) {
  CellGrid grid(1, 2, Cell{0xC4, 0x07});
  AnsiEncoder enc(1, 2, OutputCharset::kAscii);
  std::string out;
  enc.Update(grid, Rect{0, 0, 0, 1}, kHidden, &out);
  EXPECT_NE(out.find("\x1b(0qq"), std::string::npos);
  out.clear();
  enc.Reset(&out);
  EXPECT_NE(out.find("\x1b(B"), std::string::npos);
}

TEST(AnsiEncoderTest, SmallerTerminalIsClippedAndRepaintedWhole) {
  const CellGrid grid = AllBytes();
  AnsiEncoder enc(16, 32, OutputCharset::kUtf8);
  enc.SetVisibleSize(10, 20);
  std::string out;
  enc.Update(grid, kAll16x32, CursorState{12, 3, 1, true}, &out);
  TestScreen small(10, 20, true);  // fails on any glyph off its screen
  small.Write(out);
  EXPECT_FALSE(small.cursor_visible());
  EXPECT_EQ(small.at(9, 19).cp, ToUnicode(grid.at(9, 19).page, grid.at(9, 19).ch));

  // Grown back: the full repaint clears and sends every cell.
  enc.SetVisibleSize(100, 100);
  out.clear();
  enc.Repaint(grid, CursorState{12, 3, 1, true}, &out);
  EXPECT_EQ(out.rfind("\x1b[0m\x1b[2J", 0), 0u);
  TestScreen full(16, 32, true);
  full.Write(out);
  for (int r = 0; r < 16; ++r) {
    for (int c = 0; c < 32; ++c) {
      ASSERT_EQ(full.at(r, c).cp, ToUnicode(grid.at(r, c).page, grid.at(r, c).ch)) << r << "," << c;
    }
  }
  EXPECT_TRUE(full.cursor_visible());
  EXPECT_EQ(full.row(), 12);
  EXPECT_EQ(full.col(), 3);
  EXPECT_EQ(full.shape(), 4);
}

}  // namespace
}  // namespace tabrin::screen
