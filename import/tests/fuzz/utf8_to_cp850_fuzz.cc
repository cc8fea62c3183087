// Feeds arbitrary bytes to the UTF-8 to code page 850 conversion: nothing
// may crash or read outside the input, ASCII must come through in order,
// and a text that nothing was counted for must come out as it went in.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "import/utf8_to_cp850.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string out;
  tabrin::import::Conversions counts;
  tabrin::import::AppendAsCp850(in, &out, &counts);
  size_t ascii = 0, at = 0;
  for (char c : in) {
    if (static_cast<unsigned char>(c) >= 0x80) continue;
    ++ascii;
    at = out.find(c, at);
    if (at == std::string::npos) abort();
    ++at;
  }
  const uint64_t counted = counts.converted + counts.transliterated + counts.unmappable;
  if (counted > size - ascii) abort();
  if (counted == 0 && out != in) abort();
  return 0;
}
