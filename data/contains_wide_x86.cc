// The 32-byte way of the name test (contains_shape.h) on x86-64: the
// field in blocks of 32 bytes, each compared with the filter bytes by the
// AVX2 instructions, which give the places of the filter byte as one bit
// each. Only these functions are compiled for AVX2 (a target attribute,
// not a flag for the whole file), and only a processor that reports AVX2
// (and a system that keeps its registers) is given them, so the program
// runs on any x86-64.
#include <immintrin.h>

#include <bit>

#include "data/contains_shape.h"
#include "data/dbf_header.h"

namespace tabrin::data {
namespace {

constexpr size_t kBlock = 32;

// What the loop needs of the shape, taken once per pass into values that
// nothing the loop writes can change (so they stay in registers).
struct Plan {
  __m256i first;  // the filter bytes in every lane
  __m256i second;
  size_t lowest, highest, width, anchor;
};

__attribute__((target("avx2"))) inline Plan PlanOf(const ContainsShape& shape) {
  return {_mm256_set1_epi8(static_cast<char>(shape.filter[0])),
          _mm256_set1_epi8(static_cast<char>(shape.filter[1])),
          shape.lowest(),
          shape.highest(),
          shape.width,
          shape.anchor};
}

// The field in blocks from the block that holds the first place of the
// filter byte, the last block moved back to end with the field; the places
// where a match can start are checked in full, in rising order (a place an
// overlapping block showed before is skipped). REQUIRES: width >= 32.
__attribute__((target("avx2"))) inline bool HoldsWith(const ContainsShape& shape, const Plan& plan,
                                                      const unsigned char* field) {
  const size_t highest = plan.highest;
  size_t from = plan.lowest;  // places below are done
  for (size_t at = from - from % kBlock; from <= highest; at += kBlock) {
    const size_t j = at + kBlock <= plan.width ? at : plan.width - kBlock;
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + j));
    const __m256i hits =
        _mm256_or_si256(_mm256_cmpeq_epi8(v, plan.first), _mm256_cmpeq_epi8(v, plan.second));
    // Bit i stands for the byte at j + i.
    for (auto m = static_cast<uint32_t>(_mm256_movemask_epi8(hits)); m != 0; m &= m - 1) {
      const size_t place = j + static_cast<size_t>(std::countr_zero(m));
      if (place < from) continue;
      if (place > highest) return false;
      if (shape.MatchesAt(field + place - plan.anchor)) return true;
    }
    from = j + kBlock;
  }
  return false;
}

__attribute__((target("avx2"))) bool Holds(const ContainsShape& shape, const unsigned char* field) {
  return HoldsWith(shape, PlanOf(shape), field);
}

__attribute__((target("avx2"))) void Collect(const ContainsShape& shape,
                                             const unsigned char* records, uint64_t length,
                                             uint64_t offset, uint32_t first, uint32_t count,
                                             bool hide_deleted, std::vector<uint32_t>* out) {
  const Plan plan = PlanOf(shape);
  const unsigned char* rec = records;
  for (uint32_t i = 0; i < count; ++i, rec += length) {
    if (RecordVisible(static_cast<char>(rec[0]), hide_deleted) &&
        HoldsWith(shape, plan, rec + offset)) {
      out->push_back(first + i);
    }
  }
}

constexpr WideWay kWide = {&Holds, &Collect};

}  // namespace

const WideWay* WideBlocks() {
  // The processor's answer does not change while the program runs.
  static const bool offered = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return offered ? &kWide : nullptr;
}

}  // namespace tabrin::data
