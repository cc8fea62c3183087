// The key events of the Windows console (KEY_EVENT_RECORD) turned into the
// console layer's input events. Pure: no I/O, compiled and tested on every
// platform, so the Win32 values it needs are spelt out here.
//
// What an event means (the same codes the Unix key decoder gives):
//  - Key releases give nothing, and so do Shift, Ctrl, Alt, the Windows
//    keys, Caps Lock, Num Lock and Scroll Lock pressed alone. The one
//    release that counts is that of Alt after a code typed on the keypad
//    (Alt+0241): the console hands the typed character over with it.
//  - The navigation keys (arrows, Home, End, PgUp, PgDn, Ins, Del, and
//    keypad 5 with NumLock off, which counts as Up) give the same code on
//    the separate block and on the keypad with NumLock off; Shift is
//    ignored; Ctrl gives the Ctrl form where one exists (Left, Right, Home,
//    End, PgUp, PgDn: key::CtrlForm) and nothing otherwise.
//  - F1-F12 give their codes only unmodified. Enter (also keypad Enter,
//    Shift+Enter, Ctrl+Enter) gives 13, Esc 27, Tab 9 and Shift+Tab 271,
//    Backspace 8 and Ctrl+Backspace 127, Space 32.
//  - Alt (left or right, without Ctrl) with C gives kCancel; with any other
//    key (D among them) nothing. Left Ctrl with right Alt is AltGr: the
//    character it types is a character like any other, never Ctrl+Alt.
//  - Ctrl with a letter gives 1-26. Other typed characters give their byte
//    in the input code page, whatever the console's own code page: 437
//    unless the caller says otherwise (ñ is 0xA4 in both 437 and 850; ø is
//    0x9B and Ð 0xD1 in 850, and nothing in 437). A character the code page
//    lacks, one whose byte is below 0x20 or 0x7F, and 0xE0 and 0xF0 (the
//    console's prefixes of special keys, in either code page) give nothing
//    (key::IsTypedByte).
#ifndef TABRIN_SCREEN_WIN_KEY_EVENT_H_
#define TABRIN_SCREEN_WIN_KEY_EVENT_H_

#include <cstdint>
#include <optional>

#include "screen/code_page.h"
#include "screen/terminal.h"

namespace tabrin::screen::winkey {

// dwControlKeyState bits.
inline constexpr uint32_t kRightAlt = 0x0001;
inline constexpr uint32_t kLeftAlt = 0x0002;
inline constexpr uint32_t kRightCtrl = 0x0004;
inline constexpr uint32_t kLeftCtrl = 0x0008;
inline constexpr uint32_t kShift = 0x0010;
inline constexpr uint32_t kNumLock = 0x0020;
inline constexpr uint32_t kScrollLock = 0x0040;
inline constexpr uint32_t kCapsLock = 0x0080;
inline constexpr uint32_t kEnhanced = 0x0100;

// Virtual key codes.
namespace vk {
inline constexpr uint16_t kCancel = 0x03;  // Ctrl+Break
inline constexpr uint16_t kBack = 0x08;
inline constexpr uint16_t kTab = 0x09;
inline constexpr uint16_t kClear = 0x0C;  // keypad 5 with NumLock off
inline constexpr uint16_t kReturn = 0x0D;
inline constexpr uint16_t kShift = 0x10;
inline constexpr uint16_t kControl = 0x11;
inline constexpr uint16_t kMenu = 0x12;  // Alt
inline constexpr uint16_t kPause = 0x13;
inline constexpr uint16_t kCapital = 0x14;
inline constexpr uint16_t kEscape = 0x1B;
inline constexpr uint16_t kSpace = 0x20;
inline constexpr uint16_t kPrior = 0x21;  // PgUp
inline constexpr uint16_t kNext = 0x22;   // PgDn
inline constexpr uint16_t kEnd = 0x23;
inline constexpr uint16_t kHome = 0x24;
inline constexpr uint16_t kLeft = 0x25;
inline constexpr uint16_t kUp = 0x26;
inline constexpr uint16_t kRight = 0x27;
inline constexpr uint16_t kDown = 0x28;
inline constexpr uint16_t kInsert = 0x2D;
inline constexpr uint16_t kDelete = 0x2E;
inline constexpr uint16_t kLWin = 0x5B;
inline constexpr uint16_t kRWin = 0x5C;
inline constexpr uint16_t kApps = 0x5D;
inline constexpr uint16_t kNumpad0 = 0x60;
inline constexpr uint16_t kF1 = 0x70;
inline constexpr uint16_t kF12 = 0x7B;
inline constexpr uint16_t kNumLock = 0x90;
inline constexpr uint16_t kScroll = 0x91;
inline constexpr uint16_t kLShift = 0xA0;
inline constexpr uint16_t kRMenu = 0xA5;
}  // namespace vk

struct KeyEvent {
  bool key_down = true;
  uint16_t virtual_key = 0;
  char16_t character = 0;  // uChar.UnicodeChar; 0 when the key types none
  uint32_t control_state = 0;
};

// The input event for one console key event, or nothing; typed characters
// become bytes of `page`.
std::optional<InputEvent> Translate(const KeyEvent& event, CodePage page = CodePage::k437);

// MOUSE_EVENT_RECORD: dwButtonState and dwEventFlags bits.
inline constexpr uint32_t kLeftButton = 0x0001;
inline constexpr uint32_t kRightButton = 0x0002;
inline constexpr uint32_t kMiddleButton = 0x0004;
inline constexpr uint32_t kMouseMoved = 0x0001;
inline constexpr uint32_t kDoubleClick = 0x0002;
inline constexpr uint32_t kWheeled = 0x0004;
inline constexpr uint32_t kHorizontalWheeled = 0x0008;

struct MouseEvent {
  int row = 0;  // dwMousePosition.Y
  int col = 0;  // dwMousePosition.X
  uint32_t buttons = 0;
  uint32_t flags = 0;
};

// The input event (kind kMouse) for one console mouse event, with the cell
// under the pointer and the mouse code of key_codes.h: a press or release
// of the left or right button, of the middle button or the second press of
// a double click (kMouseMiddle), a move, the wheel. The console
// reports the buttons held, not which one changed: `*held` is the state of
// the previous event, and is updated.
std::optional<InputEvent> TranslateMouse(const MouseEvent& event, uint32_t* held);

}  // namespace tabrin::screen::winkey

#endif  // TABRIN_SCREEN_WIN_KEY_EVENT_H_
