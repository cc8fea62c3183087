/*
 * Turns console key and mouse records into input events, or into nothing where a record has no
 * meaning. Translate is a chain of early returns from releases and lone modifiers through AltGr,
 * Alt and keys known by virtual code down to typed characters, and its order matters because later
 * tests would misread what earlier ones take. Typed text passes through Character and the code
 * page, while other keys are wrapped directly by Key. TranslateMouse works apart from this, and
 * its only memory is the button state the caller keeps between calls.
 */
#include "screen/win_key_event.h"

#include "screen/code_page.h"
#include "screen/key_codes.h"
#include "screen/key_rules.h"

namespace tabrin::screen::winkey {
namespace {

InputEvent Key(int code) {
  InputEvent e;
  e.kind = InputEvent::Kind::kKey;
  e.code = code;
  return e;
}

bool IsModifierAlone(uint16_t v) {
  return v == vk::kShift || v == vk::kControl || v == vk::kMenu || v == vk::kCapital ||
         v == vk::kLWin || v == vk::kRWin || v == vk::kNumLock || v == vk::kScroll ||
         (v >= vk::kLShift && v <= vk::kRMenu);
}

// A navigation key's plain code, or kNone.
int NavigationCode(uint16_t v) {
  switch (v) {
    case vk::kUp:
    case vk::kClear:
      return key::kUp;
    case vk::kDown:
      return key::kDown;
    case vk::kLeft:
      return key::kLeft;
    case vk::kRight:
      return key::kRight;
    case vk::kHome:
      return key::kHome;
    case vk::kEnd:
      return key::kEnd;
    case vk::kPrior:
      return key::kPgUp;
    case vk::kNext:
      return key::kPgDn;
    case vk::kInsert:
      return key::kIns;
    case vk::kDelete:
      return key::kDel;
    default:
      return key::kNone;
  }
}

// Requires v in kF1..kF12, since the index is not checked here; Translate tests the range first.
// For example 0x76 - 0x70 = 6 picks kF7.
int FunctionCode(uint16_t v) {
  static constexpr int kCodes[] = {key::kF1, key::kF2, key::kF3, key::kF4,  key::kF5,  key::kF6,
                                   key::kF7, key::kF8, key::kF9, key::kF10, key::kF11, key::kF12};
  return kCodes[v - vk::kF1];
}

// A typed character (not a control character) as its byte in `page`.
std::optional<InputEvent> Character(char16_t ch, CodePage page) {
  // One UTF-16 unit is all an event carries, so half of a surrogate pair cannot be looked up as a
  // character.
  if (ch >= 0xD800 && ch <= 0xDFFF) return std::nullopt;  // outside the code page
  const int byte = FromUnicode(page, ch);
  return key::IsTypedByte(byte) ? std::optional<InputEvent>(Key(byte)) : std::nullopt;
}

}  // namespace

std::optional<InputEvent> Translate(const KeyEvent& e, CodePage page) {
  const uint16_t v = e.virtual_key;
  const char16_t ch = e.character;
  // Releases come before the modifier test, which would otherwise swallow the release of Alt and
  // the character it carries.
  if (!e.key_down) {
    // Alt+keypad digits: the character comes with the release of Alt.
    if (v == vk::kMenu && ch >= 0x20) return Character(ch, page);
    return std::nullopt;
  }
  if (IsModifierAlone(v)) return std::nullopt;
  if (v == vk::kCancel) {
    // Ctrl+Break: the console's handler thread sees it too; either one
    // cancels, and a cancellation happens once.
    InputEvent cancel;
    cancel.kind = InputEvent::Kind::kCancel;
    return cancel;
  }

  const uint32_t s = e.control_state;
  const bool altgr = (s & kLeftCtrl) && (s & kRightAlt);
  // Must precede the Alt test: AltGr sets both a Ctrl and an Alt bit, so '@' from AltGr+Q would be
  // dropped there. AltGr without a character falls through and gives nothing.
  if (altgr && ch >= 0x20 && ch != 0x7F) return Character(ch, page);
  const bool shift = (s & kShift) != 0;
  const bool ctrl = (s & (kLeftCtrl | kRightCtrl)) != 0;
  const bool alt = (s & (kLeftAlt | kRightAlt)) != 0;
  if (alt) {
    // Compares the virtual key, not the character, so Shift and Caps Lock make no difference.
    if (!ctrl && v == 'C') {
      InputEvent cancel;
      cancel.kind = InputEvent::Kind::kCancel;
      return cancel;
    }
    return std::nullopt;  // Alt+D and every other Alt key
  }

  if (const int nav = NavigationCode(v); nav != key::kNone) {
    if (!ctrl) return Key(nav);
    const int c = key::CtrlForm(nav);
    return c != key::kNone ? std::optional<InputEvent>(Key(c)) : std::nullopt;
  }
  if (v >= vk::kF1 && v <= vk::kF12) {
    return (shift || ctrl) ? std::nullopt : std::optional<InputEvent>(Key(FunctionCode(v)));
  }
  // These go by virtual key because the character varies with modifiers: Ctrl+Enter brings '\n'
  // (10), which the Ctrl+letter test below would take for Ctrl+J.
  switch (v) {
    case vk::kReturn:
      return Key(key::kEnter);
    case vk::kEscape:
      return Key(key::kEsc);
    case vk::kTab:
      return Key(shift ? key::kShiftTab : key::kTab);
    case vk::kBack:
      return Key(ctrl ? key::kCtrlBackspace : key::kBackspace);
    case vk::kSpace:
      return Key(key::kSpace);
    default:
      break;
  }
  if (ctrl) {
    // Ctrl+letter types 1-26 on every layout that has the letter; a layout
    // whose console hands over no character still means the letter's key.
    if (ch >= key::CtrlLetter('A') && ch <= key::CtrlLetter('Z')) return Key(ch);
    // Ctrl+Q without a character gives 17. Ctrl+2 also arrives with 0 but is no letter, so it
    // falls through and gives nothing.
    if (v >= 'A' && v <= 'Z' && ch == 0) return Key(key::CtrlLetter(static_cast<char>(v)));
  }
  // 27 lies just past the letter range 1-26, and the next line would discard it as a control
  // character.
  if (ch == 0x1B) return Key(key::kEsc);  // Ctrl+[
  if (ch < 0x20 || ch == 0x7F) return std::nullopt;
  return Character(ch, page);
}

std::optional<InputEvent> TranslateMouse(const MouseEvent& e, uint32_t* held) {
  // The old state is saved and *held replaced before any return, so even an event that yields
  // nothing leaves the right base for the next comparison.
  const uint32_t before = *held;
  *held = e.buttons;
  InputEvent out;
  out.kind = InputEvent::Kind::kMouse;
  out.row = e.row;
  out.col = e.col;
  if (e.flags & (kWheeled | kHorizontalWheeled)) {
    out.code = key::kMouseWheel;
  } else if (e.flags & kDoubleClick) {
    // The flag decides the code here, but the press is already in *held, so letting go of the left
    // button still reports kMouseLeftUp.
    out.code = key::kMouseMiddle;
  } else if (e.flags & kMouseMoved) {
    out.code = key::kMouseMove;
  } else {
    // With left held (1) and right added (3), pressed is 3 & ~1 = 2, a right press. Back to 1,
    // released is 2. If several buttons change at once, only the first match below is reported,
    // left before right before middle.
    const uint32_t pressed = e.buttons & ~before;
    const uint32_t released = before & ~e.buttons;
    if (pressed & kLeftButton) {
      out.code = key::kMouseLeftDown;
    } else if (released & kLeftButton) {
      out.code = key::kMouseLeftUp;
    } else if (pressed & kRightButton) {
      out.code = key::kMouseRightDown;
    } else if (released & kRightButton) {
      out.code = key::kMouseRightUp;
    } else if ((pressed | released) & kMiddleButton) {
      out.code = key::kMouseMiddle;
    } else {
      return std::nullopt;  // a button beyond the third
    }
  }
  return out;
}

}  // namespace tabrin::screen::winkey
