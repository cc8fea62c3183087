// The floor of a text search: the least that a plain scan of every name of a
// table for a text (letters in either case) can take, for the driver to set
// beside the program's own search.
//
// The names are the first field of each record, 32 bytes wide, read where
// they lie (in a mapping of the table). Each scan looks for the text's first
// byte over the whole name at once in vector lanes and compares only its
// hits in full: in 16-byte lanes (two compares a name, what any x86-64 has),
// or in 32-byte lanes (one compare a name) where the processor has AVX2,
// chosen when the program runs, so that the driver still runs on a
// processor without it.
#ifndef TABRIN_BENCH_FLOOR_SCAN_H_
#define TABRIN_BENCH_FLOOR_SCAN_H_

#include <cstdint>
#include <string_view>

namespace tabrin::bench {

constexpr uint32_t kNameWidth = 32;

// The names of a table: record r (from 1) has its name at
// first + (r - 1) * stride, kNameWidth bytes.
struct Names {
  const unsigned char* first = nullptr;
  uint64_t stride = 0;
  uint32_t count = 0;

  const unsigned char* name(uint32_t r) const { return first + uint64_t{r - 1} * stride; }
};

enum class Lanes { k16, k32 };

// Whether this processor runs the scan in `lanes` (k16 always; k32 with AVX2).
bool HasLanes(Lanes lanes);

// Whether the kNameWidth bytes at `name`, upper-cased by the program's rule,
// contain `text` (upper case, 1 to kNameWidth bytes).
bool ContainsUpper(const unsigned char* name, std::string_view text);

// How many names contain `text` (upper case, 1 to kNameWidth bytes). `lanes`
// must be one that HasLanes accepts.
uint32_t CountContaining(const Names& names, std::string_view text, Lanes lanes);

}  // namespace tabrin::bench

#endif  // TABRIN_BENCH_FLOOR_SCAN_H_
