// The Windows console's key events as key codes: the whole key table with
// Shift, Ctrl and Alt, the keypad with NumLock off, AltGr, typed characters
// and the events that give nothing; typed characters in code pages 437 and
// 850. Pure, so it runs on every platform.
#include "screen/win_key_event.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "screen/code_page.h"
#include "screen/key_codes.h"

namespace tabrin::screen::winkey {
namespace {

using namespace key;  // NOLINT

// Results written as plain numbers: a key code as itself, a cancellation as
// kCancelled, nothing as kNothing.
constexpr int kCancelled = 100000;
constexpr int kNothing = 100001;

int Result(const KeyEvent& e, CodePage page = CodePage::k437) {
  const std::optional<InputEvent> r = Translate(e, page);
  if (!r) return kNothing;
  if (r->kind == InputEvent::Kind::kCancel) return kCancelled;
  return r->code;
}

constexpr uint32_t kCtrl = kLeftCtrl;
constexpr uint32_t kAlt = kLeftAlt;
constexpr uint32_t kAltGr = kLeftCtrl | kRightAlt;

struct Case {
  const char* what;
  KeyEvent event;
  int code;
  CodePage page = CodePage::k437;  // of typed characters
};

KeyEvent Down(uint16_t vk, char16_t ch = 0, uint32_t state = 0) { return {true, vk, ch, state}; }
KeyEvent Up(uint16_t vk, char16_t ch = 0, uint32_t state = 0) { return {false, vk, ch, state}; }

const Case kCases[] = {
    // Keys of the table, on the separate block (enhanced) and unmodified.
    {"Enter", Down(vk::kReturn, '\r'), kEnter},
    {"keypad Enter", Down(vk::kReturn, '\r', kEnhanced), kEnter},
    {"Shift+Enter", Down(vk::kReturn, '\r', kShift), kEnter},
    {"Ctrl+Enter", Down(vk::kReturn, '\n', kCtrl), kEnter},
    {"Ctrl+M", Down('M', 0x0D, kCtrl), kEnter},
    {"Esc", Down(vk::kEscape, 0x1B), kEsc},
    {"Up", Down(vk::kUp, 0, kEnhanced), kUp},
    {"Down", Down(vk::kDown, 0, kEnhanced), kDown},
    {"Left", Down(vk::kLeft, 0, kEnhanced), kLeft},
    {"Right", Down(vk::kRight, 0, kEnhanced), kRight},
    {"Home", Down(vk::kHome, 0, kEnhanced), kHome},
    {"End", Down(vk::kEnd, 0, kEnhanced), kEnd},
    {"PgUp", Down(vk::kPrior, 0, kEnhanced), kPgUp},
    {"PgDn", Down(vk::kNext, 0, kEnhanced), kPgDn},
    {"Ins", Down(vk::kInsert, 0, kEnhanced), kIns},
    {"Del", Down(vk::kDelete, 0, kEnhanced), kDel},
    {"Ctrl+Left", Down(vk::kLeft, 0, kEnhanced | kCtrl), kCtrlLeft},
    {"Ctrl+Right", Down(vk::kRight, 0, kEnhanced | kRightCtrl), kCtrlRight},
    {"Ctrl+Home", Down(vk::kHome, 0, kEnhanced | kCtrl), kCtrlHome},
    {"Ctrl+End", Down(vk::kEnd, 0, kEnhanced | kCtrl), kCtrlEnd},
    {"Ctrl+PgUp", Down(vk::kPrior, 0, kEnhanced | kCtrl), kCtrlPgUp},
    {"Ctrl+PgDn", Down(vk::kNext, 0, kEnhanced | kCtrl), kCtrlPgDn},
    {"Backspace", Down(vk::kBack, 0x08), kBackspace},
    {"Ctrl+Backspace", Down(vk::kBack, 0x7F, kCtrl), kCtrlBackspace},
    {"Tab", Down(vk::kTab, '\t'), kTab},
    {"Shift+Tab", Down(vk::kTab, '\t', kShift), kShiftTab},
    {"Space", Down(vk::kSpace, ' '), kSpace},
    {"Shift+Space", Down(vk::kSpace, ' ', kShift), kSpace},
    {"F1", Down(vk::kF1), kF1},
    {"F2", Down(vk::kF1 + 1), kF2},
    {"F3", Down(vk::kF1 + 2), kF3},
    {"F4", Down(vk::kF1 + 3), kF4},
    {"F5", Down(vk::kF1 + 4), kF5},
    {"F6", Down(vk::kF1 + 5), kF6},
    {"F7", Down(vk::kF1 + 6), kF7},
    {"F8", Down(vk::kF1 + 7), kF8},
    {"F9", Down(vk::kF1 + 8), kF9},
    {"F10", Down(vk::kF1 + 9), kF10},
    {"F11", Down(vk::kF1 + 10), kF11},
    {"F12", Down(vk::kF12), kF12},
    // Ctrl with a letter: the character the console gives, 1-26; the codes
    // that the table shares with navigation keys come out the same.
    {"Ctrl+A", Down('A', 0x01, kCtrl), kHome},
    {"Ctrl+B", Down('B', 0x02, kCtrl), kCtrlRight},
    {"Ctrl+C", Down('C', 0x03, kCtrl), kPgDn},
    {"Ctrl+D", Down('D', 0x04, kRightCtrl), kRight},
    {"Ctrl+E", Down('E', 0x05, kCtrl), kUp},
    {"Ctrl+F", Down('F', 0x06, kCtrl), kEnd},
    {"Ctrl+G", Down('G', 0x07, kCtrl), kDel},
    {"Ctrl+H", Down('H', 0x08, kCtrl), kBackspace},
    {"Ctrl+I", Down('I', 0x09, kCtrl), kTab},
    {"Ctrl+R", Down('R', 0x12, kCtrl), kPgUp},
    {"Ctrl+S", Down('S', 0x13, kCtrl), kLeft},
    {"Ctrl+T", Down('T', 0x14, kCtrl), kCtrlT},
    {"Ctrl+U", Down('U', 0x15, kCtrl), kCtrlU},
    {"Ctrl+V", Down('V', 0x16, kCtrl), kIns},
    {"Ctrl+W", Down('W', 0x17, kCtrl), kCtrlEnd},
    {"Ctrl+X", Down('X', 0x18, kCtrl), kDown},
    {"Ctrl+Y", Down('Y', 0x19, kCtrl), kCtrlY},
    {"Ctrl+Z", Down('Z', 0x1A, kCtrl), kCtrlLeft},
    {"Ctrl+Shift+Z", Down('Z', 0x1A, kCtrl | kShift), kCtrlLeft},
    {"Ctrl+letter without a character", Down('Q', 0, kCtrl), 17},
    {"Ctrl+left bracket", Down(0xDB, 0x1B, kCtrl), kEsc},
    // The keypad with NumLock off: the same codes, not enhanced; keypad 5
    // is Up. With NumLock on it types digits.
    {"keypad 8", Down(vk::kUp), kUp},
    {"keypad 2", Down(vk::kDown), kDown},
    {"keypad 4", Down(vk::kLeft), kLeft},
    {"keypad 6", Down(vk::kRight), kRight},
    {"keypad 7", Down(vk::kHome), kHome},
    {"keypad 1", Down(vk::kEnd), kEnd},
    {"keypad 9", Down(vk::kPrior), kPgUp},
    {"keypad 3", Down(vk::kNext), kPgDn},
    {"keypad 0", Down(vk::kInsert), kIns},
    {"keypad dot", Down(vk::kDelete), kDel},
    {"keypad 5", Down(vk::kClear), kUp},
    {"Ctrl+keypad 4", Down(vk::kLeft, 0, kCtrl), kCtrlLeft},
    {"keypad 7 with NumLock on", Down(vk::kNumpad0 + 7, '7', kNumLock), '7'},
    {"Shift+keypad 7 with NumLock on", Down(vk::kHome, 0, kNumLock | kShift), kHome},
    // Shift with a navigation key is the plain key; Ctrl without a Ctrl
    // form, and modified function keys, give nothing.
    {"Shift+Up", Down(vk::kUp, 0, kEnhanced | kShift), kUp},
    {"Shift+PgDn", Down(vk::kNext, 0, kEnhanced | kShift), kPgDn},
    {"Shift+Ctrl+Left", Down(vk::kLeft, 0, kEnhanced | kShift | kCtrl), kCtrlLeft},
    {"Ctrl+Up", Down(vk::kUp, 0, kEnhanced | kCtrl), kNothing},
    {"Ctrl+Del", Down(vk::kDelete, 0, kEnhanced | kCtrl), kNothing},
    {"Shift+F7", Down(vk::kF1 + 6, 0, kShift), kNothing},
    {"Ctrl+F8", Down(vk::kF1 + 7, 0, kCtrl), kNothing},
    // Alt+C cancels (either Alt, either case); Alt+D and the other Alt keys
    // give nothing.
    {"Alt+C", Down('C', 'c', kAlt), kCancelled},
    {"Alt+Shift+C", Down('C', 'C', kAlt | kShift), kCancelled},
    {"right Alt+C", Down('C', 'c', kRightAlt), kCancelled},
    {"Alt+D", Down('D', 'd', kAlt), kNothing},
    {"Alt+X", Down('X', 'x', kAlt), kNothing},
    {"Alt+F7", Down(vk::kF1 + 6, 0, kAlt), kNothing},
    {"Alt+Down", Down(vk::kDown, 0, kEnhanced | kAlt), kNothing},
    {"Ctrl+Alt+C", Down('C', 0, kLeftCtrl | kLeftAlt), kNothing},
    // Ctrl+Break, should it reach the input queue as well as the handler.
    {"Ctrl+Break", Down(vk::kCancel, 0, kCtrl), kCancelled},
    // AltGr types its character; it is never Ctrl+Alt.
    {"AltGr+Q types @", Down('Q', '@', kAltGr), '@'},
    {"AltGr+C types a character", Down('C', 0x00A2, kAltGr), 0x9B},  // cent sign
    {"AltGr+E types the euro sign, which code page 437 lacks", Down('E', 0x20AC, kAltGr), kNothing},
    {"AltGr with a key that types nothing", Down('D', 0, kAltGr), kNothing},
    // Typed characters as code page 437 bytes.
    {"letter", Down('K', 'k'), 'k'},
    {"Shift+letter", Down('K', 'K', kShift), 'K'},
    {"digit", Down('7', '7'), '7'},
    {"small n with tilde", Down(0xC0, 0x00F1), 0xA4},
    {"capital N with tilde", Down(0xC0, 0x00D1, kShift), 0xA5},
    {"inverted question mark", Down(0xDD, 0x00BF, kShift), 0xA8},
    {"e acute", Down(0xDE, 0x00E9), 0x82},
    {"Greek small alpha, the byte kept for special keys", Down('A', 0x03B1), kNothing},
    {"identical-to sign, the other reserved byte", Down('A', 0x2261), kNothing},
    {"a smiley, whose byte is a control code", Down('A', 0x263A), kNothing},
    {"half of a surrogate pair", Down('A', 0xD83D), kNothing},
    {"Ctrl+2 gives NUL", Down('2', 0, kCtrl), kNothing},
    {"Ctrl+backslash", Down(0xDC, 0x1C, kCtrl), kNothing},
    // Typed characters as code page 850 bytes, once the table's code page
    // is 850: its letters that 437 lacks, the letters both have (at the
    // same byte or not), and what 850 lacks or keeps for special keys.
    {"o with stroke in 850", Down(0xDE, 0x00F8), 0x9B, CodePage::k850},
    {"o with stroke, which 437 lacks", Down(0xDE, 0x00F8), kNothing},
    {"capital eth in 850", Down(0xDC, 0x00D0, kShift), 0xD1, CodePage::k850},
    {"capital A acute in 850", Down('A', 0x00C1, kShift), 0xB5, CodePage::k850},
    {"small n with tilde in 850", Down(0xC0, 0x00F1), 0xA4, CodePage::k850},
    {"cent sign in 850", Down('C', 0x00A2, kAltGr), 0xBD, CodePage::k850},
    {"letter in 850", Down('K', 'k'), 'k', CodePage::k850},
    {"Alt+keypad code typed in 850", Up(vk::kMenu, 0x00D0), 0xD1, CodePage::k850},
    {"a box junction of 437 that 850 lacks", Down('A', 0x2561), kNothing, CodePage::k850},
    {"Greek small alpha, which 850 lacks", Down('A', 0x03B1), kNothing, CodePage::k850},
    {"capital O acute, the byte 850 keeps for special keys", Down('O', 0x00D3, kShift), kNothing,
     CodePage::k850},
    {"soft hyphen, the other reserved byte of 850", Down('A', 0x00AD), kNothing, CodePage::k850},
    {"euro sign, which 850 lacks too", Down('E', 0x20AC, kAltGr), kNothing, CodePage::k850},
    // Releases and modifiers alone give nothing, except Alt's release after
    // a code typed on the keypad.
    {"release of a letter", Up('K', 'k'), kNothing},
    {"release of F7", Up(vk::kF1 + 6), kNothing},
    {"Shift alone", Down(vk::kShift, 0, kShift), kNothing},
    {"Ctrl alone", Down(vk::kControl, 0, kCtrl), kNothing},
    {"Alt alone", Down(vk::kMenu, 0, kAlt), kNothing},
    {"AltGr alone", Down(vk::kMenu, 0, kAltGr | kEnhanced), kNothing},
    {"left Windows key", Down(vk::kLWin), kNothing},
    {"Caps Lock", Down(vk::kCapital, 0, kCapsLock), kNothing},
    {"Num Lock", Down(vk::kNumLock, 0, kNumLock), kNothing},
    {"Alt+keypad code typed", Up(vk::kMenu, 0x00F1), 0xA4},
    {"Alt release without a code", Up(vk::kMenu, 0), kNothing},
    {"keypad digit while Alt is held", Down(vk::kNumpad0 + 2, 0, kAlt | kNumLock), kNothing},
};

// What gtest prints for a case (ctest -N lists it beside each name).
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class WinKeyEventTest : public ::testing::TestWithParam<Case> {};

TEST_P(WinKeyEventTest, GivesItsCode) {
  const Case& c = GetParam();
  EXPECT_EQ(Result(c.event, c.page), c.code) << c.what;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  bool upper = true;
  for (const char* p = info.param.what; *p != '\0'; ++p) {
    const char ch = *p;
    if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) {
      name.push_back(upper && ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
      upper = false;
    } else {
      upper = true;
    }
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(KeyTable, WinKeyEventTest, ::testing::ValuesIn(kCases), CaseName);

TEST(WinKeyEventTest, EveryCharacterOfTheCodePageTypesItsByte) {
  // All printable bytes except the two reserved ones come back as typed, in
  // either code page.
  for (const CodePage page : {CodePage::k437, CodePage::k850}) {
    SCOPED_TRACE(page == CodePage::k437 ? "code page 437" : "code page 850");
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
      if (byte == 0x7F || byte == 0xE0 || byte == 0xF0) continue;
      const char32_t cp = ToUnicode(page, static_cast<uint8_t>(byte));
      EXPECT_EQ(Result(Down('A', static_cast<char16_t>(cp)), page), byte) << "byte " << byte;
    }
  }
}

TEST(WinKeyEventTest, MouseButtonsAreToldApartByWhatChanged) {
  uint32_t held = 0;
  struct Step {
    MouseEvent event;
    int code;
  };
  const Step steps[] = {
      {{14, 28, kLeftButton, 0}, kMouseLeftDown},
      {{14, 29, kLeftButton, kMouseMoved}, kMouseMove},            // drag
      {{14, 29, kLeftButton | kRightButton, 0}, kMouseRightDown},  // while left held
      {{14, 29, kLeftButton, 0}, kMouseRightUp},
      {{14, 29, 0, 0}, kMouseLeftUp},
      {{3, 7, kLeftButton, kDoubleClick}, kMouseMiddle},  // second press of a double click
      {{3, 7, 0, 0}, kMouseLeftUp},
      {{3, 7, kMiddleButton, 0}, kMouseMiddle},
      {{3, 7, 0, 0}, kMouseMiddle},
      {{3, 7, 0x00780000, kWheeled}, kMouseWheel},
  };
  for (const Step& s : steps) {
    const std::optional<InputEvent> e = TranslateMouse(s.event, &held);
    ASSERT_TRUE(e.has_value());
    EXPECT_EQ(e->kind, InputEvent::Kind::kMouse);
    EXPECT_EQ(e->code, s.code) << "at " << s.event.row << "," << s.event.col;
    EXPECT_EQ(e->row, s.event.row);
    EXPECT_EQ(e->col, s.event.col);
  }
}

}  // namespace
}  // namespace tabrin::screen::winkey
