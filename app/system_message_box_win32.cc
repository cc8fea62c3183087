#include <windows.h>

#include <string>

#include "app/system_message_box.h"
#include "screen/cp437.h"

namespace tabrin::app {
namespace {

std::wstring Wide(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    out.push_back(static_cast<wchar_t>(screen::cp437::ToUnicode(static_cast<uint8_t>(c))));
  }
  return out;
}

// A box needs a window station that the user sees; a service's has none,
// and a box there would wait for ever.
bool InteractiveDesktop() {
  HWINSTA station = GetProcessWindowStation();
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (station == nullptr ||
      !GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) {
    return false;
  }
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

}  // namespace

bool HasSystemMessageBox() { return true; }

void ShowSystemMessageBox(std::string_view caption, std::string_view text) {
  if (!InteractiveDesktop()) return;
  // Without a display (Wine on a bare terminal) the call fails at once.
  MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(),
              MB_ICONERROR | MB_OK | MB_SETFOREGROUND | MB_TASKMODAL);
}

}  // namespace tabrin::app
