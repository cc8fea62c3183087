// Key codes as the console layer reports them.
//
// A key that produces a character gives its code-page byte (32-255, 1-26 for
// Ctrl with a letter, 127 for Ctrl+Backspace). Keys without a character give
// the codes below. Several keys share a code on purpose (PgDn and Ctrl+C are
// both 3): every caller tests the code only.
#ifndef TABRIN_SCREEN_KEY_CODES_H_
#define TABRIN_SCREEN_KEY_CODES_H_

namespace tabrin::screen::key {

inline constexpr int kNone = 0;
inline constexpr int kHome = 1;       // also Ctrl+A
inline constexpr int kCtrlRight = 2;  // also Ctrl+B
inline constexpr int kPgDn = 3;       // also Ctrl+C
inline constexpr int kRight = 4;      // also Ctrl+D
inline constexpr int kUp = 5;         // also Ctrl+E
inline constexpr int kEnd = 6;        // also Ctrl+F
inline constexpr int kDel = 7;        // also Ctrl+G
inline constexpr int kBackspace = 8;  // also Ctrl+H
inline constexpr int kTab = 9;        // also Ctrl+I
inline constexpr int kEnter = 13;     // also Ctrl+M, keypad Enter
inline constexpr int kPgUp = 18;      // also Ctrl+R
inline constexpr int kLeft = 19;      // also Ctrl+S
inline constexpr int kCtrlT = 20;
inline constexpr int kCtrlU = 21;
inline constexpr int kIns = 22;      // also Ctrl+V
inline constexpr int kCtrlEnd = 23;  // also Ctrl+W
inline constexpr int kDown = 24;     // also Ctrl+X
inline constexpr int kCtrlY = 25;
inline constexpr int kCtrlLeft = 26;  // also Ctrl+Z
inline constexpr int kEsc = 27;
inline constexpr int kF1 = 28;
inline constexpr int kCtrlHome = 29;
inline constexpr int kCtrlPgDn = 30;
inline constexpr int kCtrlPgUp = 31;
inline constexpr int kSpace = 32;
inline constexpr int kCtrlBackspace = 127;
inline constexpr int kShiftTab = 271;
// F2..F10 are -1..-9.
inline constexpr int kF2 = -1;
inline constexpr int kF3 = -2;
inline constexpr int kF4 = -3;
inline constexpr int kF5 = -4;
inline constexpr int kF6 = -5;
inline constexpr int kF7 = -6;
inline constexpr int kF8 = -7;
inline constexpr int kF9 = -8;
inline constexpr int kF10 = -9;
inline constexpr int kF11 = -40;
inline constexpr int kF12 = -41;

// Mouse event codes (events of kind kMouse, only while a caller asks for
// mouse events), the same from a terminal's reports and from the Windows
// console's events. Callers act on kMouseLeftDown only.
inline constexpr int kMouseMove = 1001;
inline constexpr int kMouseLeftDown = 1002;
inline constexpr int kMouseLeftUp = 1003;
inline constexpr int kMouseRightDown = 1004;
inline constexpr int kMouseRightUp = 1005;
// The middle button pressed or released, and on the Windows console the
// second press of a double click, which it reports apart from the button.
inline constexpr int kMouseMiddle = 1006;
inline constexpr int kMouseWheel = 1007;  // up or down
inline constexpr int kMouseFirst = kMouseMove;
inline constexpr int kMouseLast = kMouseWheel;

}  // namespace tabrin::screen::key

#endif  // TABRIN_SCREEN_KEY_CODES_H_
