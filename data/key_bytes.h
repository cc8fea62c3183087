// Comparing index keys: unsigned bytes over the whole key length, the first
// eight as one big-endian number. The sorts keep that number beside each key
// so that most comparisons are one integer comparison; the rest of the key
// is compared only when those agree.
#ifndef TABRIN_DATA_KEY_BYTES_H_
#define TABRIN_DATA_KEY_BYTES_H_

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tabrin::data {

// Bytes [0, 8) of a key of `length` bytes as a big-endian number, a short
// key padded with zero bytes (which orders it as memcmp does).
inline uint64_t PrefixOf(const char* key, size_t length) {
  if (length >= 8) {
    uint64_t v;
    std::memcpy(&v, key, 8);
    return std::endian::native == std::endian::little ? __builtin_bswap64(v) : v;
  }
  unsigned char bytes[8] = {};
  std::memcpy(bytes, key, std::min<size_t>(length, 8));
  uint64_t v = 0;
  for (unsigned char b : bytes) v = (v << 8) | b;
  return v;
}

// Compares key bytes [from, length) of a and b as unsigned bytes, eight at
// a time as big-endian numbers (inlined, unlike memcmp, which the merge and
// the small sorts would call for keys that share their first bytes).
inline int CompareFrom(const char* a, const char* b, size_t from, size_t length) {
  size_t i = from;
  for (; i + 8 <= length; i += 8) {
    const uint64_t x = PrefixOf(a + i, 8), y = PrefixOf(b + i, 8);
    if (x != y) return x < y ? -1 : 1;
  }
  return i < length ? std::memcmp(a + i, b + i, length - i) : 0;
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_KEY_BYTES_H_
