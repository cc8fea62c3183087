// Feeds arbitrary bytes to KeyDecoder in arbitrary pieces, with time-outs
// in between, and checks that every event is one the console layer knows
// and that nothing stays held back after a time-out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "screen/key_codes.h"
#include "screen/key_decoder.h"

namespace {

using tabrin::screen::InputEvent;

bool KnownKey(int code) {
  namespace key = tabrin::screen::key;
  if (code >= 1 && code <= 255) return code != 0xE0 && code != 0xF0;
  if (code >= key::kF10 && code <= key::kF2) return true;
  return code == key::kF11 || code == key::kF12 || code == key::kShiftTab;
}

void Check(tabrin::screen::KeyDecoder& d) {
  while (auto e = d.Next()) {
    switch (e->kind) {
      case InputEvent::Kind::kKey:
        if (!KnownKey(e->code)) std::abort();
        break;
      case InputEvent::Kind::kMouse:
        if (e->code < tabrin::screen::key::kMouseFirst ||
            e->code > tabrin::screen::key::kMouseLast || e->row < 0 || e->col < 0) {
          std::abort();
        }
        break;
      case InputEvent::Kind::kCancel:
        break;
      case InputEvent::Kind::kHangup:
        std::abort();  // only the terminal reports that
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the charset, the Backspace byte and the input
  // code page; after that,
  // a byte 0xFE followed by n cuts the input into a piece of n bytes, and
  // 0xFD stands for a time-out. Other bytes are fed as they are.
  const uint8_t mode = data[0];
  tabrin::screen::KeyDecoder d(
      static_cast<tabrin::screen::InputCharset>(mode % 3),
      (mode & 4) ? tabrin::screen::BackspaceByte::kCtrlH : tabrin::screen::BackspaceByte::kDel);
  d.set_code_page((mode & 8) ? tabrin::screen::CodePage::k850 : tabrin::screen::CodePage::k437);
  const char* bytes = reinterpret_cast<const char*>(data);
  size_t i = 1;
  while (i < size) {
    if (data[i] == 0xFD) {
      d.Timeout();
      if (d.waiting()) std::abort();
      ++i;
    } else if (data[i] == 0xFE && i + 1 < size) {
      const size_t n = std::min<size_t>(data[i + 1], size - i - 2);
      d.Feed(std::string_view(bytes + i + 2, n));
      i += 2 + n;
    } else {
      d.Feed(std::string_view(bytes + i, 1));
      ++i;
    }
    Check(d);
  }
  d.Timeout();
  if (d.waiting()) std::abort();
  Check(d);
  return 0;
}
