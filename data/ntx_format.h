// The NTX index file layout, shared by the reader (ntx_index.cc) and the
// bulk builder (ntx_build.cc).
//
// Every integer is little-endian. The file is a sequence of 1024-byte pages;
// page 0 is the header, every other page a B-tree node or a free page. Page
// references are byte offsets from the start of the file; 0 means "none".
//
// Header page (offset 0):
//
//   Offset  Size  Content
//   0       u16   signature (this program writes 15; readers accept any)
//   2       u16   version counter (1 for a freshly written file)
//   4       u32   offset of the root page
//   8       u32   offset of the first free page, 0 if none (never visited)
//   12      u16   item size = key size + 8
//   14      u16   key size, 1..256
//   16      u16   decimals of a numeric key (0)
//   18      u16   max item: the most entries a page may hold
//   20      u16   half page: the fewest entries a non-root page holds
//   22      256   key expression text, NUL-terminated, NUL-padded
//   278     u8    unique flag (1 unique)
//   280     u8    descending flag (non-zero descending)
//   282     256   condition text, NUL-terminated (empty: no condition)
//   other         zero when written, ignored when read
//
// Node page:
//
//   Offset          Size              Content
//   0               u16               entry count c, 0 <= c <= max item
//   2               u16 x (m + 1)     offset array: in-page offset of the item
//                                     slot of each logical position
//   2 + 2 (m + 1)   item size each    item slots: u32 child page offset,
//                                     u32 record number, key (key size bytes)
//
// Logical position i < c is entry i; its child holds the entries just before
// it. Position c carries only the rightmost child. In a leaf every child is
// 0. Each entry appears once in the tree (interior entries are real).
//
// Pages this program writes put slot s at 2 + 2 (m + 1) + s * item size,
// entry i in slot i, the rightmost child in slot c (record 0, zero key) and
// zeros in every unused byte.
#ifndef TABRIN_DATA_NTX_FORMAT_H_
#define TABRIN_DATA_NTX_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace tabrin::data::ntx {

inline constexpr size_t kPageSize = 1024;
inline constexpr int kMaxKeySize = 256;
inline constexpr int kItemOverhead = 8;  // child offset + record number

// Header offsets.
inline constexpr size_t kSignatureAt = 0;
inline constexpr size_t kVersionAt = 2;
inline constexpr size_t kRootAt = 4;
inline constexpr size_t kFreeListAt = 8;
inline constexpr size_t kItemSizeAt = 12;
inline constexpr size_t kKeySizeAt = 14;
inline constexpr size_t kDecimalsAt = 16;
inline constexpr size_t kMaxItemAt = 18;
inline constexpr size_t kHalfPageAt = 20;
inline constexpr size_t kKeyExpressionAt = 22;
inline constexpr size_t kKeyExpressionSize = 256;
inline constexpr size_t kUniqueAt = 278;
inline constexpr size_t kDescendingAt = 280;
inline constexpr size_t kConditionAt = 282;
inline constexpr size_t kConditionSize = 256;

// The signature and version this program writes.
inline constexpr uint16_t kWrittenSignature = 15;
inline constexpr uint16_t kWrittenVersion = 1;

// Offset of the first item slot in a page with max item `max_item`.
constexpr size_t FirstSlotOffset(int max_item) { return 2 + 2 * (size_t(max_item) + 1); }

// Whether a page can hold the count, max item + 1 offsets and max item + 1
// items of `item_size` bytes.
constexpr bool PageHolds(int max_item, int item_size) {
  return FirstSlotOffset(max_item) + (size_t(max_item) + 1) * size_t(item_size) <= kPageSize;
}

// The max item this program writes for a key size: the most that fits.
constexpr int MaxItemFor(int key_size) { return 1022 / (key_size + 10) - 1; }

inline uint16_t Load16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t Load32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void Store16(unsigned char* p, uint16_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
inline void Store32(unsigned char* p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

}  // namespace tabrin::data::ntx

#endif  // TABRIN_DATA_NTX_FORMAT_H_
