// Code page 437 and 850 glyphs, the way back from Unicode, and the ASCII
// stand-ins.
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

// Code page 850, which tables may declare for their text, beside 437.
namespace tabrin::screen {
namespace {

TEST(CodePage850Test, EveryByteHasItsOwnPrintableGlyph) {
  std::set<char32_t> seen;
  for (int b = 0x20; b < 256; ++b) {
    const char32_t cp = ToUnicode(CodePage::k850, static_cast<uint8_t>(b));
    EXPECT_FALSE(cp >= 0x7F && cp < 0xA0) << b;
    EXPECT_TRUE(seen.insert(cp).second) << "glyph of " << b << " used twice";
    EXPECT_EQ(FromUnicode(CodePage::k850, cp), b) << b;
  }
  // The graphic forms of the control bytes are those of code page 437; the
  // pilcrow and the section sign among them are also characters of 850,
  // and typed they are those.
  for (int b = 0x01; b < 0x20; ++b) {
    const char32_t cp = ToUnicode(CodePage::k850, static_cast<uint8_t>(b));
    EXPECT_EQ(cp, ToUnicode(CodePage::k437, static_cast<uint8_t>(b))) << b;
    EXPECT_EQ(FromUnicode(CodePage::k850, cp), b == 0x14 ? 0xF4 : b == 0x15 ? 0xF5 : b) << b;
  }
  EXPECT_EQ(FromUnicode(CodePage::k850, U' '), 0x20);
  EXPECT_EQ(FromUnicode(CodePage::k850, U'€'), -1);
  EXPECT_EQ(FromUnicode(CodePage::k850, U'μ'), 0xE6);
  EXPECT_EQ(FromUnicode(CodePage::k850, U'β'), 0xE1);
  EXPECT_EQ(FromUnicode(CodePage::k850, U'Ω'), -1);  // a twin only in 437
}

TEST(CodePage850Test, LettersWhere437HasLineJunctions) {
  struct Glyph {
    uint8_t byte;
    char32_t in850;
    char32_t in437;
  };
  for (const Glyph& g : {Glyph{0x9B, U'ø', U'¢'}, Glyph{0x9D, U'Ø', U'¥'}, Glyph{0xD0, U'ð', U'╨'},
                         Glyph{0xD1, U'Ð', U'╤'}, Glyph{0xE0, U'Ó', U'α'}, Glyph{0xE7, U'þ', U'τ'},
                         Glyph{0xB5, U'Á', U'╡'}, Glyph{0xC6, U'ã', U'╞'}, Glyph{0xA4, U'ñ', U'ñ'},
                         Glyph{0xA8, U'¿', U'¿'}, Glyph{0x94, U'ö', U'ö'}}) {
    EXPECT_EQ(ToUnicode(CodePage::k850, g.byte), g.in850) << int{g.byte};
    EXPECT_EQ(ToUnicode(CodePage::k437, g.byte), g.in437) << int{g.byte};
    EXPECT_EQ(FromUnicode(CodePage::k850, g.in850), g.byte) << int{g.byte};
  }
  // What the program draws itself means the same in both: ASCII, the
  // graphic forms of the control bytes, and its boxes and lines.
  for (int b = 0; b < 0x80; ++b) {
    EXPECT_EQ(ToUnicode(CodePage::k850, static_cast<uint8_t>(b)),
              ToUnicode(CodePage::k437, static_cast<uint8_t>(b)))
        << b;
  }
  for (uint8_t b : {0xB3, 0xBA, 0xBB, 0xBC, 0xBF, 0xC0, 0xC4, 0xC8, 0xC9, 0xCD, 0xD9, 0xDA}) {
    EXPECT_EQ(ToUnicode(CodePage::k850, b), ToUnicode(CodePage::k437, b)) << int{b};
  }
}

TEST(CodePage850Test, Utf8FormsAndStandInsFollowTheGlyphs) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    std::string out;
    AppendUtf8(CodePage::k850, byte, &out);
    EXPECT_EQ(out, cp437::Utf8(ToUnicode(CodePage::k850, byte))) << b;
    const GlyphFallback f = AsciiFallback(CodePage::k850, byte);
    EXPECT_GE(f.ch, 0x20) << b;
    EXPECT_LT(f.ch, 0x7F) << b;
    // Lines and corners are drawn from the line-drawing set, letters and
    // signs are not; where the two code pages agree so do their stand-ins.
    const char32_t cp = ToUnicode(CodePage::k850, byte);
    if (cp >= 0x2500 && cp <= 0x257F) {
      EXPECT_TRUE(f.line_drawing) << b;
    }
    if (cp >= 0xC0 && cp <= 0xFF && cp != 0xD7 && cp != 0xF7) {
      EXPECT_FALSE(f.line_drawing) << b;
    }
    if (cp == ToUnicode(CodePage::k437, byte)) {
      EXPECT_EQ(f.ch, AsciiFallback(CodePage::k437, byte).ch) << b;
      EXPECT_EQ(f.line_drawing, AsciiFallback(CodePage::k437, byte).line_drawing) << b;
    }
  }
  EXPECT_EQ(AsciiFallback(CodePage::k850, 0xD1).ch, 'D');  // Ð
  EXPECT_EQ(AsciiFallback(CodePage::k850, 0x9B).ch, 'o');  // ø
}

TEST(CodePage850Test, NumberedCodePages) {
  EXPECT_EQ(CodePageNumbered(850), CodePage::k850);
  EXPECT_EQ(CodePageNumbered(437), CodePage::k437);
  EXPECT_EQ(CodePageNumbered(0), CodePage::k437);
  EXPECT_EQ(CodePageNumbered(1252), CodePage::k437);
}

}  // namespace
}  // namespace tabrin::screen
