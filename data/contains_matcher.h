// The name test of the text search: whether a field of a record, upper-cased
// as the index key is (key_expression.h), holds a text as one run of bytes.
//
// The test looks first for one byte of the text (the rarest by the letter
// frequencies of names), over the whole field at once in blocks of 32 or 16
// bytes, and compares the whole text only where that byte turns up. The
// blocks use the compiler's vector types (GCC and Clang, any target), so
// no instruction set is assumed; fields narrower than a block are tested
// byte by byte. Nothing is read outside the field.
#ifndef TABRIN_DATA_CONTAINS_MATCHER_H_
#define TABRIN_DATA_CONTAINS_MATCHER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin::data {

class ContainsMatcher {
 public:
  // `text`: what to look for, already upper-cased; `width`: the field's
  // width in bytes.
  ContainsMatcher(std::string_view text, size_t width);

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
  template <size_t kBlock>
  bool ContainsByBlocks(const unsigned char* field) const;
  bool ContainsByBytes(const unsigned char* field) const;
  bool MatchesAt(const unsigned char* start) const;

  std::string text_;
  size_t width_ = 0;
  bool never_ = false;
  // Where a match may start: 0..span_-1. The filter byte is the text's
  // byte at anchor_, so its places in the field run from anchor_ to
  // anchor_ + span_ - 1.
  size_t span_ = 0;
  size_t anchor_ = 0;
  // The field bytes that upper-case to the filter byte (the letter in
  // either case; one byte for anything else), twice when there is one.
  std::array<unsigned char, 2> filter_ = {0, 0};
  bool vector_filter_ = true;  // false when more bytes than that do
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_CONTAINS_MATCHER_H_
