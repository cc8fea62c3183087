/*
 * Counts the names that hold a text with a cheap test first and an exact one after.
 * CountContaining picks a vector loop, which looks in each name for the text's first byte.
 * ContainsUpper then decides on the names that pass, so both loops give the same count.
 */
#include "bench/floor_scan.h"

#include <cstring>

#include "base/upper_ascii.h"

// Only the 32-byte scan needs the processor's own instructions; elsewhere it
// is simply not offered.
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TABRIN_BENCH_HAS_AVX2_SCAN 1
#endif

namespace tabrin::bench {
namespace {

// The byte every name byte is or-ed with before the compare, so that a
// letter of the text meets both its cases; 0 for a first byte that is no
// letter.
unsigned char FoldFor(unsigned char c) { return c >= 'A' && c <= 'Z' ? 0x20 : 0; }

typedef unsigned char Vec16 __attribute__((vector_size(16)));

uint32_t Count16(const Names& names, std::string_view text) {
  const unsigned char fold_byte = FoldFor(static_cast<unsigned char>(text[0]));
  const Vec16 fold = Vec16{} + fold_byte;
  // For 'K' (0x4B) the fold gives 0x6B, which both 'K' and 'k' become; text[0] needs a text that
  // is not empty.
  const Vec16 want = Vec16{} + static_cast<unsigned char>(text[0] | fold_byte);
  uint32_t hits = 0;
  for (uint32_t r = 1; r <= names.count; ++r) {
    const unsigned char* n = names.name(r);
    Vec16 a, b;
    // Copied because a name may start at any address, whatever the stride.
    std::memcpy(&a, n, 16);
    std::memcpy(&b, n + 16, 16);
    const auto m = ((a | fold) == want) | ((b | fold) == want);
    uint64_t lanes[2];
    std::memcpy(lanes, &m, 16);
    if ((lanes[0] | lanes[1]) != 0 && ContainsUpper(n, text)) ++hits;
  }
  return hits;
}

#ifdef TABRIN_BENCH_HAS_AVX2_SCAN
// Only this function is compiled for AVX2, so call it only once HasLanes(k32) is true.
__attribute__((target("avx2"))) uint32_t Count32(const Names& names, std::string_view text) {
  const unsigned char fold_byte = FoldFor(static_cast<unsigned char>(text[0]));
  const __m256i fold = _mm256_set1_epi8(static_cast<char>(fold_byte));
  const __m256i want = _mm256_set1_epi8(static_cast<char>(text[0] | fold_byte));
  uint32_t hits = 0;
  for (uint32_t r = 1; r <= names.count; ++r) {
    const unsigned char* n = names.name(r);
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(n));
    const int m = _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(a, fold), want));
    // Bit i stands for byte i: a hit at byte 3 gives 8, and one at byte 31 makes m negative, hence
    // != 0.
    if (m != 0 && ContainsUpper(n, text)) ++hits;
  }
  return hits;
}
#endif

}  // namespace

bool HasLanes(Lanes lanes) {
  if (lanes == Lanes::k16) return true;
#ifdef TABRIN_BENCH_HAS_AVX2_SCAN
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

bool ContainsUpper(const unsigned char* name, std::string_view text) {
  // Adding on the left avoids unsigned wrap-around: 4 bytes of text start at 28 at the latest, and
  // an overlong text never matches.
  for (size_t i = 0; i + text.size() <= kNameWidth; ++i) {
    size_t k = 0;
    while (k < text.size() && UpperAscii(static_cast<char>(name[i + k])) == text[k]) ++k;
    if (k == text.size()) return true;
  }
  return false;
}

uint32_t CountContaining(const Names& names, std::string_view text, Lanes lanes) {
#ifdef TABRIN_BENCH_HAS_AVX2_SCAN
  // The processor is not checked again here.
  if (lanes == Lanes::k32) return Count32(names, text);
#else
  (void)lanes;
#endif
  return Count16(names, text);
}

}  // namespace tabrin::bench
