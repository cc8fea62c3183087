// Feeds arbitrary bytes to the XML reader, twice: with its fast path and
// with every player through the parser, each in pieces of another size.
// Nothing may crash, hang or hold more than its bounds, and both ways must
// give the same players, damage and failure.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

#include "import/memory_source.h"
#include "import/xml_list.h"

namespace {

using tabrin::import::ListReader;
using tabrin::import::MemorySource;
using tabrin::import::Player;

struct Outcome {
  std::string error;
  std::vector<std::string> results;  // each player's values, or the damage
};

Outcome ReadAll(const std::string& bytes, size_t piece, bool fast) {
  Outcome o;
  auto source = std::make_unique<MemorySource>(bytes, piece);
  std::unique_ptr<ListReader> reader =
      fast ? tabrin::import::OpenXmlList(std::move(source), &o.error)
           : tabrin::import::OpenXmlListParsedOnly(std::move(source), &o.error);
  if (reader == nullptr) return o;
  Player p;
  for (;;) {
    const ListReader::Result r = reader->Next(&p);
    if (r == ListReader::Result::kPlayer) {
      std::string all = std::to_string(p.line);
      for (const std::string& v : p.values) all += "|" + v;
      o.results.push_back(all);
    } else if (r == ListReader::Result::kDamaged) {
      o.results.push_back(std::to_string(reader->damage().line) + " " + reader->damage().what);
    } else {
      if (r == ListReader::Result::kFailed) o.error = reader->error();
      return o;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const Outcome fast = ReadAll(bytes, SIZE_MAX, true);
  const Outcome parsed = ReadAll(bytes, 1 + size % 61, false);
  if (fast.results != parsed.results || fast.error.empty() != parsed.error.empty()) abort();
  return 0;
}
