/*
 * Applies the rule in two stages: the constructor works out both readings of each of the 128 high
 * bytes once, and ToCodePage850 then needs one table lookup per high byte. The only state carried
 * along a value is whether the character before was a letter.
 */
#include "import/name_bytes.h"

#include "base/code_page_850.h"

namespace tabrin::import {
namespace {

// The code page 850 byte of a character, or 0 where 850 has none.
uint8_t ByteOf850(char32_t cp) {
  // Returning 0 for "none" is unambiguous because the constructor passes only values from 0x80 up.
  if (cp < 0x80) return static_cast<uint8_t>(cp);
  for (int i = 0; i < 128; ++i) {
    if (kCodePage850High[i] == cp) return static_cast<uint8_t>(0x80 + i);
  }
  return 0;
}

}  // namespace

NameBytes::Case NameBytes::CaseOf(char32_t cp) {
  // 0xD7 and 0xF7 are left out as the multiplication and division signs amid the letters. 0x131
  // (dotless i) and 0x192 (f with hook) are letters of code page 850 beyond ISO 8859-1.
  if ((cp >= 'a' && cp <= 'z') || cp == 0xAA || cp == 0xB5 || cp == 0xBA ||
      (cp >= 0xDF && cp <= 0xFF && cp != 0xF7) || cp == 0x131 || cp == 0x192) {
    return Case::kLower;
  }
  if ((cp >= 'A' && cp <= 'Z') || (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7)) return Case::kUpper;
  return Case::kNone;
}

NameBytes::NameBytes() {
  for (int b = 0x80; b <= 0xFF; ++b) {
    Readings& r = high_[b - 0x80];
    r.as850 = CaseOf(kCodePage850High[b - 0x80]);
    // ISO 8859-1 is the first 256 code points of Unicode.
    r.as8859 = CaseOf(static_cast<char32_t>(b));
    r.byte850_of_8859 = ByteOf850(static_cast<char32_t>(b));
    // kNone never equals the wanted case, so the 0 cannot be written into a name.
    if (r.byte850_of_8859 == 0) r.as8859 = Case::kNone;
  }
}

size_t NameBytes::ToCodePage850(char* text, size_t size) const {
  size_t changed = 0;
  bool after_letter = false;
  for (size_t i = 0; i < size; ++i) {
    auto byte = static_cast<uint8_t>(text[i]);
    if (byte < 0x80) {
      after_letter = CaseOf(byte) != Case::kNone;
      continue;
    }
    const Readings& r = high_[byte - 0x80];
    Case wanted = after_letter ? Case::kLower : Case::kUpper;
    Case read = r.as850;
    if (r.as850 != wanted && r.as8859 == wanted) {
      text[i] = static_cast<char>(r.byte850_of_8859);
      read = r.as8859;
      ++changed;
    }
    // Follows the reading chosen, not the original one: 0xF1 taken as n-tilde counts as a letter,
    // though its 850 reading, plus-minus, would not.
    after_letter = read != Case::kNone;
  }
  return changed;
}

}  // namespace tabrin::import
