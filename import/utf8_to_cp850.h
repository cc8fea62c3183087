// UTF-8 text (the XML lists) into code page 850 (the table's names).
//
//   input                                   written                  counted as
//   ASCII (U+0000-U+007F)                   itself                   -
//   a character code page 850 has (é, ø)    its byte (0x82, 0x9B)    converted
//   a Latin letter it lacks (Ł, ő, Ș)       its base letter(s):      transliterated
//                                           L, o, S; Œ -> OE
//   a combining mark (U+0300-U+036F)        nothing: the letter      transliterated
//                                           before it stays
//   typographic quotes, dashes, spaces      ' " - and a blank        transliterated
//   anything else (Greek, Cyrillic, CJK)    ?                        unmappable
//   malformed UTF-8 (a stray or missing     ? for each maximal       unmappable
//   continuation byte, an overlong form,    malformed part
//   a surrogate, past U+10FFFF)
//
// The base letters come from the Unicode database (import/make_transliteration.py
// writes the table): the letter less its accents, the letter of a ligature.
// Nothing is dropped without being counted.
#ifndef TABRIN_IMPORT_UTF8_TO_CP850_H_
#define TABRIN_IMPORT_UTF8_TO_CP850_H_

#include <string>
#include <string_view>

#include "import/player.h"

namespace tabrin::import {

// Appends `utf8` to `*out` in code page 850 as above, adding to `*counts`.
void AppendAsCp850(std::string_view utf8, std::string* out, Conversions* counts);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_UTF8_TO_CP850_H_
