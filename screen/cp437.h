// Code page 437: the glyph of every byte, and the way back from a typed
// character.
//
// Every one of the 256 bytes has a glyph, also 0x01-0x1F and 0x7F (smileys,
// card suits, arrows, the house), so that a byte from a data file is always
// shown as a character and never reaches a terminal as a control code. 0x00
// shows as a blank.
//
// Terminals that cannot show Unicode get a stand-in: the DEC special
// graphics set for lines, corners and a few symbols (the terminal switches
// to it with ESC ( 0), a plain ASCII letter or sign otherwise, and "?" where
// nothing close exists.
#ifndef TABRIN_SCREEN_CP437_H_
#define TABRIN_SCREEN_CP437_H_

#include <cstdint>
#include <string>

namespace tabrin::screen::cp437 {

// The Unicode code point shown for `byte` (0x00 gives U+0020).
char32_t ToUnicode(uint8_t byte);

// The byte whose glyph is `cp`, or -1 when the code page has no such glyph.
// Each glyph of ToUnicode maps back to its byte (U+0020 to 0x20, never to
// 0x00); a few look-alikes that keyboards produce (Greek small mu, beta,
// the ohm and n-ary sum signs) map to the byte of their twin.
int FromUnicode(char32_t cp);

// Appends the UTF-8 encoding of `byte`'s glyph (1-3 bytes) to `out`.
void AppendUtf8(uint8_t byte, std::string* out);

// A stand-in for terminals without Unicode: `ch` is a printable ASCII
// character (0x20-0x7E), to be shown from the DEC special graphics set when
// `line_drawing` is true and from plain ASCII otherwise.
struct Fallback {
  char ch;
  bool line_drawing;
};
Fallback AsciiFallback(uint8_t byte);

}  // namespace tabrin::screen::cp437

#endif  // TABRIN_SCREEN_CP437_H_
