// Applies arbitrary colour strings to a colour table and checks the
// canonical form: it parses back to the very same table, and parsing it
// again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view colors(reinterpret_cast<const char*>(data), size);
  std::vector<uint8_t> table(5);
  tabrin::screen::ApplyColorString(table, "");
  if (table.size() < 5) std::abort();
  tabrin::screen::ApplyColorString(table, colors);
  if (table.size() < 5) std::abort();

  const std::string canonical = tabrin::screen::CanonicalColorString(table);
  std::vector<uint8_t> again(5);
  tabrin::screen::ApplyColorString(again, "");
  tabrin::screen::ApplyColorString(again, canonical);
  if (again != table) std::abort();
  if (tabrin::screen::CanonicalColorString(again) != canonical) std::abort();
  return 0;
}
