// Code page 437 glyphs, the way back from Unicode, and the ASCII stand-ins.
#include "screen/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tabrin::screen::cp437 {
namespace {

TEST(Cp437Test, EveryByteHasAPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = ToUnicode(static_cast<uint8_t>(b));
    EXPECT_GE(cp, 0x20u) << b;
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << b;  // DEL and the C1 controls
    if (b != 0) {
      EXPECT_TRUE(seen.insert(cp).second) << "glyph of " << b << " used twice";
    }
  }
}

TEST(Cp437Test, GlyphsThatMatter) {
  struct Glyph {
    uint8_t byte;
    char32_t cp;
  };
  for (const Glyph& g : {Glyph{0x00, U' '}, Glyph{0x01, U'☺'}, Glyph{0x0A, U'◙'}, Glyph{0x1B, U'←'},
                         Glyph{0x7F, U'⌂'}, Glyph{0xA4, U'ñ'}, Glyph{0xA5, U'Ñ'}, Glyph{0xA8, U'¿'},
                         Glyph{0x82, U'é'}, Glyph{0xB3, U'│'}, Glyph{0xC4, U'─'}, Glyph{0xC9, U'╔'},
                         Glyph{0xCD, U'═'}, Glyph{0xDA, U'┌'}, Glyph{0xE0, U'α'}, Glyph{0xF0, U'≡'},
                         Glyph{0xFF, U'\u00A0'}}) {
    EXPECT_EQ(ToUnicode(g.byte), g.cp) << int{g.byte};
  }
}

TEST(Cp437Test, RoundTrip) {
  for (int b = 1; b < 256; ++b) {
    EXPECT_EQ(FromUnicode(ToUnicode(static_cast<uint8_t>(b))), b) << b;
  }
  EXPECT_EQ(FromUnicode(U' '), 0x20);
  EXPECT_EQ(FromUnicode(U'€'), -1);
  EXPECT_EQ(FromUnicode(U'ã'), -1);
  EXPECT_EQ(FromUnicode(0x10FFFF), -1);
  EXPECT_EQ(FromUnicode(U'μ'), 0xE6);  // look-alikes of code page glyphs
  EXPECT_EQ(FromUnicode(U'β'), 0xE1);
}

std::string Utf8(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

TEST(Cp437Test, Utf8FormsMatchTheGlyphs) {
  for (int b = 0; b < 256; ++b) {
    std::string out;
    AppendUtf8(static_cast<uint8_t>(b), &out);
    EXPECT_EQ(out, Utf8(ToUnicode(static_cast<uint8_t>(b)))) << b;
  }
  std::string out;
  AppendUtf8(0xA8, &out);
  EXPECT_EQ(out, "\xc2\xbf");
}

TEST(Cp437Test, StandInsArePrintableAscii) {
  for (int b = 0; b < 256; ++b) {
    const Fallback f = AsciiFallback(static_cast<uint8_t>(b));
    EXPECT_GE(f.ch, 0x20) << b;
    EXPECT_LT(f.ch, 0x7F) << b;
  }
  // Every line and corner, single or double, is a DEC line-drawing piece.
  for (int b = 0xB3; b <= 0xDA; ++b) {
    const Fallback f = AsciiFallback(static_cast<uint8_t>(b));
    EXPECT_TRUE(f.line_drawing) << b;
    EXPECT_GE(f.ch, 'j') << b;
    EXPECT_LE(f.ch, 'x') << b;
  }
  EXPECT_EQ(AsciiFallback(0xC9).ch, 'l');  // ╔ as ┌
  EXPECT_EQ(AsciiFallback(0xBC).ch, 'j');  // ╝ as ┘
  EXPECT_EQ(AsciiFallback(0xA4).ch, 'n');  // ñ
  EXPECT_FALSE(AsciiFallback('A').line_drawing);
  EXPECT_EQ(AsciiFallback(0x00).ch, ' ');
}

}  // namespace
}  // namespace tabrin::screen::cp437
