// The console's code pages: the glyph of every byte, the way back from a
// typed character, and stand-ins for terminals without Unicode.
//
// Cells hold bytes; which glyphs they show is a matter of the code page the
// bytes were written in. The program's own texts, boxes and lines are bytes
// of code page 437. Text from the data file and text typed into entry fields
// may be of another code page, the one the table declares (code page 850,
// say): see Console::set_data_code_page.
//
// In every code page each of the 256 bytes has a glyph, also 0x01-0x1F and
// 0x7F (smileys, card suits, arrows, the house), so that a byte from a data
// file is always shown as a character and never reaches a terminal as a
// control code. 0x00 shows as a blank. The two code pages share 0x00-0x7F
// and every line and box character the program draws, but for the junctions
// of single and double lines (0xB5-0xB8, 0xBD, 0xBE, 0xC6, 0xC7, 0xCF-0xD8),
// which code page 850 gives to accented letters and signs.
//
// Terminals that cannot show Unicode get a stand-in: the DEC special
// graphics set for lines, corners and a few symbols (the terminal switches
// to it with ESC ( 0), a plain ASCII letter or sign otherwise, and "?" where
// nothing close exists.
#ifndef TABRIN_SCREEN_CODE_PAGE_H_
#define TABRIN_SCREEN_CODE_PAGE_H_

#include <cstdint>
#include <string>

namespace tabrin::screen {

enum class CodePage : uint8_t {
  k437,  // the console's own: United States
  k850,  // multilingual Latin-1
};

// The code page with the DOS number `number` (437, 850); code page 437 for
// any number the console has no glyphs of.
CodePage CodePageNumbered(int number);

// The Unicode code point shown for `byte` (0x00 gives U+0020).
char32_t ToUnicode(CodePage page, uint8_t byte);

// The byte whose glyph is `cp`, or -1 when the code page has no such glyph.
// Each glyph of ToUnicode maps back to its byte (U+0020 to 0x20, never to
// 0x00); a few look-alikes that keyboards produce (Greek small mu and beta;
// in code page 437 also the ohm and n-ary sum signs) map to the byte of
// their twin.
int FromUnicode(CodePage page, char32_t cp);

// Appends the UTF-8 encoding of `byte`'s glyph (1-3 bytes) to `out`.
void AppendUtf8(CodePage page, uint8_t byte, std::string* out);

// A stand-in for terminals without Unicode: `ch` is a printable ASCII
// character (0x20-0x7E), to be shown from the DEC special graphics set when
// `line_drawing` is true and from plain ASCII otherwise.
struct GlyphFallback {
  char ch;
  bool line_drawing;
};
GlyphFallback AsciiFallback(CodePage page, uint8_t byte);

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_CODE_PAGE_H_
