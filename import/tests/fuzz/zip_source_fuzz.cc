// Feeds arbitrary bytes to the zip reader as an archive and reads its
// member through (a bounded amount of it: a small archive may inflate to a
// great deal). Nothing may crash, hang or read outside the input.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <string>

#include "import/memory_source.h"
#include "import/zip_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  std::unique_ptr<tabrin::import::ByteSource> member = tabrin::import::OpenZipMember(
      std::make_unique<tabrin::import::MemorySource>(
          std::string(reinterpret_cast<const char*>(data), size), 1 + size % 97),
      &error);
  if (member == nullptr) return 0;
  char buffer[4096];
  for (size_t total = 0; total < (16u << 20);) {
    const long n = member->Read(buffer, sizeof buffer);
    if (n <= 0) break;
    total += static_cast<size_t>(n);
  }
  return 0;
}
