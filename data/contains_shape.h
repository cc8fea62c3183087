// What every way of the name test (contains_matcher.h) shares: where in a
// field the text may lie, which field bytes stand for its filter byte, and
// the full compare at one place.
//
// The ways differ only in how they find the filter byte in a field: a byte
// at a time, in 16-byte blocks of the compiler's vector types, or in 32-byte
// blocks of the processor's AVX2 instructions (contains_wide_x86.cc, built
// for x86-64 only and used only where the processor has them). Each way has
// its own loop over the records, with its test inlined, so that each loop
// is compiled for the instructions its way may use.
#ifndef TABRIN_DATA_CONTAINS_SHAPE_H_
#define TABRIN_DATA_CONTAINS_SHAPE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/upper_ascii.h"

namespace tabrin::data {

struct ContainsShape {
  std::string text;  // upper-cased, not empty, no wider than the field
  size_t width = 0;  // of the field
  // Where a match may start: 0..span-1. The filter byte is the text's byte
  // at `anchor`, so its places in the field run from anchor to
  // anchor + span - 1.
  size_t span = 0;
  size_t anchor = 0;
  // The field bytes that upper-case to the filter byte (the letter in
  // either case; one byte twice for anything else).
  std::array<unsigned char, 2> filter = {0, 0};

  size_t lowest() const { return anchor; }              // first place of the filter byte
  size_t highest() const { return anchor + span - 1; }  // its last place
  // Whether the upper-cased bytes at `start` are the text.
  bool MatchesAt(const unsigned char* start) const {
    for (size_t q = 0; q < text.size(); ++q) {
      if (static_cast<unsigned char>(UpperAscii(static_cast<char>(start[q]))) !=
          static_cast<unsigned char>(text[q])) {
        return false;
      }
    }
    return true;
  }
};

// The 32-byte way, where this processor has it: its test of one field and
// its loop over records, as ContainsMatcher::Contains and Collect.
struct WideWay {
  bool (*holds)(const ContainsShape& shape, const unsigned char* field);
  void (*collect)(const ContainsShape& shape, const unsigned char* records, uint64_t length,
                  uint64_t offset, uint32_t first, uint32_t count, bool hide_deleted,
                  std::vector<uint32_t>* out);
};

// The 32-byte way, or null where the processor (or the build's target) has
// none. Asks the processor once.
const WideWay* WideBlocks();

}  // namespace tabrin::data

#endif  // TABRIN_DATA_CONTAINS_SHAPE_H_
