// The rules of what a key gives that both key translators follow: KeyDecoder
// (key_decoder.h, the bytes of a Unix terminal) and winkey::Translate
// (win_key_event.h, the key events of the Windows console). They take them
// from here so that a key gives the same code on every platform.
#ifndef TABRIN_SCREEN_KEY_RULES_H_
#define TABRIN_SCREEN_KEY_RULES_H_

#include "screen/key_codes.h"

namespace tabrin::screen::key {

// Ctrl with a letter ('A'-'Z'): 1-26, the control byte the letter types.
// REQUIRES: 'A' <= upper <= 'Z'.
constexpr int CtrlLetter(char upper) { return upper - 'A' + 1; }

// The Ctrl form of a navigation key: Left, Right, Home, End, PgUp and PgDn
// have one; every other code gives kNone (the modified key is dropped).
constexpr int CtrlForm(int code) {
  switch (code) {
    case kLeft:
      return kCtrlLeft;
    case kRight:
      return kCtrlRight;
    case kHome:
      return kCtrlHome;
    case kEnd:
      return kCtrlEnd;
    case kPgUp:
      return kCtrlPgUp;
    case kPgDn:
      return kCtrlPgDn;
    default:
      return kNone;
  }
}

// Whether a typed character's byte in the input code page is a key: only
// printable bytes are (not below 0x20, not 0x7F), and not 0xE0 or 0xF0,
// which the console this program was made for reserves as the prefixes of
// special keys. A value outside 0-255 (FromUnicode's answer for a character
// the code page lacks) is none either.
constexpr bool IsTypedByte(int byte) {
  return byte >= 0x20 && byte <= 0xFF && byte != 0x7F && byte != 0xE0 && byte != 0xF0;
}

}  // namespace tabrin::screen::key

#endif  // TABRIN_SCREEN_KEY_RULES_H_
