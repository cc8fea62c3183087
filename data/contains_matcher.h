// The name test of the text search: whether a field of a record, upper-cased
// as the index key is (key_expression.h), holds a text as one run of bytes.
//
// The test looks first for one byte of the text (the rarest by the letter
// frequencies of names), over the whole field at once in blocks, and
// compares the whole text only where that byte turns up. The blocks are of
// 32 bytes where the processor has instructions for them (AVX2, asked at
// run time), otherwise of 16 bytes in the compiler's vector types (GCC and
// Clang, any target, no instruction set assumed); fields narrower than a
// block are tested byte by byte. Every way gives the same answers, and
// nothing is read outside the field.
#ifndef TABRIN_DATA_CONTAINS_MATCHER_H_
#define TABRIN_DATA_CONTAINS_MATCHER_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "data/contains_shape.h"

namespace tabrin::data {

class ContainsMatcher {
 public:
  // How the fields are searched for the filter byte.
  enum class Way {
    kBytes,     // one byte at a time
    kBlocks16,  // 16-byte blocks, on any processor
    kBlocks32,  // 32-byte blocks, where the processor has them (Offered)
  };
  // Whether this processor can search in `way`.
  static bool Offered(Way way);
  // The widest way offered.
  static Way Widest();

  // `text`: what to look for, already upper-cased; `width`: the field's
  // width in bytes. The matcher searches in `widest` or, where that cannot
  // serve (a field narrower than its blocks, a filter byte that more than
  // two field bytes stand for), in a narrower way. REQUIRES:
  // Offered(widest).
  ContainsMatcher(std::string_view text, size_t width, Way widest = Widest());

  // The way the matcher searches in.
  Way way() const { return way_; }

  // Whether no field can hold the text: it is empty, wider than the field,
  // or holds a byte that upper-casing never gives (a lower-case letter).
  bool never() const { return never_; }

  // Whether the `width` bytes at `field`, upper-cased, hold the text.
  bool Contains(const unsigned char* field) const;

  // Tests `count` consecutive records of `length` bytes from `records`,
  // whose field starts `offset` bytes into each, and appends to `out` the
  // number of each record that is visible (RecordVisible with
  // `hide_deleted`) and holds the text, the first record being number
  // `first`. REQUIRES: !never().
  void Collect(const unsigned char* records, uint64_t length, uint64_t offset, uint32_t first,
               uint32_t count, bool hide_deleted, std::vector<uint32_t>* out) const;

 private:
  bool ContainsBy16(const unsigned char* field) const;
  bool ContainsByBytes(const unsigned char* field) const;

  ContainsShape shape_;
  bool never_ = false;
  Way way_ = Way::kBytes;
  const WideWay* wide_ = nullptr;  // for kBlocks32
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_CONTAINS_MATCHER_H_
