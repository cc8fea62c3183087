// Code page 437, the console's own code page: the functions of code_page.h
// for it, kept under the names the terminal backends use.
#ifndef TABRIN_SCREEN_CP437_H_
#define TABRIN_SCREEN_CP437_H_

#include <cstdint>
#include <string>

#include "screen/code_page.h"

namespace tabrin::screen::cp437 {

// The Unicode code point shown for `byte` (0x00 gives U+0020).
char32_t ToUnicode(uint8_t byte);

// The byte whose glyph is `cp`, or -1 when the code page has no such glyph.
int FromUnicode(char32_t cp);

// Appends the UTF-8 encoding of `byte`'s glyph (1-3 bytes) to `out`.
void AppendUtf8(uint8_t byte, std::string* out);

using Fallback = GlyphFallback;
Fallback AsciiFallback(uint8_t byte);

}  // namespace tabrin::screen::cp437

#endif  // TABRIN_SCREEN_CP437_H_
