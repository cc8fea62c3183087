// The bytes above 0x7F of a text list, made code page 850.
//
// FIDE's text lists of 2001-2004 were put together from national files in
// two code pages: most of their letters above 0x7F are of DOS code page 850
// (0xA4 n-tilde, 0xA1 i-acute, 0x82 e-acute, 0x81 u-umlaut, 0x9B o-slash,
// 0x86 a-ring, 0xA6 the ordinal a of "Jesus M."), some are of ISO 8859-1
// (0xF1 n-tilde in "Arguinariz", "Cano", "Vano"; 0xE9 e-acute in "Aime";
// 0xED i-acute in "Maria"). Nothing in the file says which; the word around
// the byte does. The names are written in mixed case, a capital only where
// a word starts, so:
//
//   THE RULE. Each byte above 0x7F is read in both code pages. A reading
//   "fits" when it is a letter of the case its place asks for: lower case
//   after a letter, upper case where a word starts (at the start of the
//   value, or after anything that is no letter: a blank, a comma, a
//   hyphen, an apostrophe, a dot, a digit). The
//   byte is read as code page 850 unless only its ISO 8859-1 reading fits;
//   then it becomes the code page 850 byte of that letter, and is counted.
//
// So 0xA4 after a letter stays (850: n-tilde, a lower-case letter; 8859-1:
// the currency sign), 0xF1 after a letter becomes 0xA4 (850: plus-minus;
// 8859-1: n-tilde), 0xE9 after a letter becomes 0x82 (850: U-acute, a
// capital, does not fit; 8859-1: e-acute does). Where both readings fit
// (0xE1 after a letter: 850 sharp s, 8859-1 a-acute; 0xE4: o-tilde or
// a-umlaut) or neither does (0xA5 after a letter: 850 N-tilde, 8859-1 the
// yen sign, in the January 2003 list's typo "Monta" 0xA5 "0"), code page
// 850 wins, as the lists' own code page for most of their letters.
//
// One name has no sure reading: "Pe" 0xE3 "as Fuster, Jaime". Code page 850
// reads 0xE3 as O-grave, a capital after a letter; ISO 8859-1 as a-tilde,
// which fits, so the rule writes "Peas" with 850's a-tilde (0xC6). The
// Spanish name is likelier "Penas" (n-tilde) mistyped in a third code page;
// no rule on bytes can know that.
//
// Code page 850 holds every letter of ISO 8859-1, so no byte is ever lost;
// ASCII bytes never change. The lists since 2012 are ASCII; a stray byte
// above 0x7F there goes through the same rule.
#ifndef TABRIN_IMPORT_NAME_BYTES_H_
#define TABRIN_IMPORT_NAME_BYTES_H_

#include <array>
#include <cstddef>
#include <cstdint>

namespace tabrin::import {

class NameBytes {
 public:
  NameBytes();

  // Applies the rule to the `size` bytes at `text` in place; returns how
  // many bytes it changed.
  size_t ToCodePage850(char* text, size_t size) const;

 private:
  enum class Case : uint8_t { kNone, kLower, kUpper };
  struct Readings {
    Case as850;
    Case as8859;
    uint8_t byte850_of_8859;  // the 850 byte of the 8859-1 letter, 0 if none
  };
  static Case CaseOf(char32_t code_point);

  std::array<Readings, 128> high_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_NAME_BYTES_H_
