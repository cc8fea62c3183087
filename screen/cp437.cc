/*
 * Forwards each call to the function of the same name in the enclosing namespace, with the page
 * fixed to 437, and keeps no state here.
 */
#include "screen/cp437.h"

namespace tabrin::screen::cp437 {

char32_t ToUnicode(uint8_t byte) { return screen::ToUnicode(CodePage::k437, byte); }

int FromUnicode(char32_t cp) { return screen::FromUnicode(CodePage::k437, cp); }

void AppendUtf8(uint8_t byte, std::string* out) { screen::AppendUtf8(CodePage::k437, byte, out); }

Fallback AsciiFallback(uint8_t byte) { return screen::AsciiFallback(CodePage::k437, byte); }

}  // namespace tabrin::screen::cp437
