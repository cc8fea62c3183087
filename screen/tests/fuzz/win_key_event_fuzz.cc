// Feeds arbitrary Windows console key and mouse events to the translation
// of win_key_event.h and checks that every result is one the console layer
// knows: a key code of the table or a code page byte (never 0xE0 or 0xF0),
// a mouse code (kMouseFirst-kMouseLast) with its cell, or a cancellation;
// in code page 437 or 850, as the event's first byte says.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "screen/key_codes.h"
#include "screen/win_key_event.h"

namespace {

using tabrin::screen::InputEvent;
namespace winkey = tabrin::screen::winkey;
namespace key = tabrin::screen::key;

bool KnownKey(int code) {
  if (code >= 1 && code <= 255) return code != 0xE0 && code != 0xF0;
  if (code >= key::kF10 && code <= key::kF2) return true;
  return code == key::kF11 || code == key::kF12 || code == key::kShiftTab;
}

uint32_t Take(const uint8_t*& data, size_t& size, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes && size > 0; ++i, ++data, --size) v |= uint32_t{*data} << (8 * i);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint32_t held = 0;
  while (size > 0) {
    const uint32_t kind = Take(data, size, 1);
    if (kind & 1) {
      winkey::MouseEvent m;
      m.row = static_cast<int16_t>(Take(data, size, 2));
      m.col = static_cast<int16_t>(Take(data, size, 2));
      m.buttons = Take(data, size, 4);
      m.flags = Take(data, size, 1);
      const std::optional<InputEvent> e = winkey::TranslateMouse(m, &held);
      if (e && (e->kind != InputEvent::Kind::kMouse || e->code < key::kMouseFirst ||
                e->code > key::kMouseLast || e->row != m.row || e->col != m.col)) {
        std::abort();
      }
      continue;
    }
    winkey::KeyEvent k;
    k.key_down = (kind & 2) != 0;
    k.virtual_key = static_cast<uint16_t>(Take(data, size, 1));
    k.character = static_cast<char16_t>(Take(data, size, 2));
    k.control_state = Take(data, size, 2);
    const tabrin::screen::CodePage page =
        (kind & 4) != 0 ? tabrin::screen::CodePage::k850 : tabrin::screen::CodePage::k437;
    const std::optional<InputEvent> e = winkey::Translate(k, page);
    if (!e) continue;
    if (e->kind == InputEvent::Kind::kCancel) continue;
    if (e->kind != InputEvent::Kind::kKey || !KnownKey(e->code)) std::abort();
  }
  return 0;
}
