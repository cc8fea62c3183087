#include "data/contains_matcher.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "base/upper_ascii.h"
#include "data/dbf_header.h"

namespace tabrin::data {
namespace {

unsigned char UpperByte(unsigned char c) {
  return static_cast<unsigned char>(UpperAscii(static_cast<char>(c)));
}

bool IsUpperLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// How often a byte turns up in a player's name, roughly: blanks pad every
// name, commas separate surname and given names, and letters go by their
// frequency in European names. The rarest byte of the text is the filter.
int Commonness(unsigned char c) {
  static constexpr std::string_view kLetters = "EAIRNOSLTKMVDHUCGBPYJZWFQX";
  if (c == ' ') return 100;
  if (c == ',') return 60;
  if (IsUpperLetter(c)) return 50 - static_cast<int>(kLetters.find(static_cast<char>(c)));
  if (c >= '0' && c <= '9') return 20;
  if (c == '.' || c == '-') return 15;
  return 5;
}

typedef unsigned char Block16 __attribute__((vector_size(16)));
typedef unsigned char Block32 __attribute__((vector_size(32)));
template <size_t kBlock>
struct BlockOf;
template <>
struct BlockOf<16> {
  using Type = Block16;
};
template <>
struct BlockOf<32> {
  using Type = Block32;
};
template <size_t kBlock>
using Block = typename BlockOf<kBlock>::Type;

constexpr uint64_t kHighs = 0x8080808080808080ull;

}  // namespace

ContainsMatcher::ContainsMatcher(std::string_view text, size_t width) : text_(text), width_(width) {
  if (text_.empty() || text_.size() > width_) {
    never_ = true;
    return;
  }
  // A byte that upper-casing never gives cannot be in an upper-cased field.
  for (char c : text_) {
    const auto b = static_cast<unsigned char>(c);
    if (UpperByte(b) != b) {
      never_ = true;
      return;
    }
  }
  span_ = width_ - text_.size() + 1;
  for (size_t i = 1; i < text_.size(); ++i) {
    if (Commonness(static_cast<unsigned char>(text_[i])) <
        Commonness(static_cast<unsigned char>(text_[anchor_]))) {
      anchor_ = i;
    }
  }
  const auto target = static_cast<unsigned char>(text_[anchor_]);
  size_t found = 0;
  for (int b = 0; b < 256; ++b) {
    if (UpperByte(static_cast<unsigned char>(b)) != target) continue;
    if (found < filter_.size()) filter_[found] = static_cast<unsigned char>(b);
    ++found;
  }
  // The target upper-cases to itself, so found >= 1.
  if (found == 1) filter_[1] = filter_[0];
  if (found > filter_.size()) vector_filter_ = false;
}

bool ContainsMatcher::MatchesAt(const unsigned char* start) const {
  for (size_t q = 0; q < text_.size(); ++q) {
    if (UpperByte(start[q]) != static_cast<unsigned char>(text_[q])) return false;
  }
  return true;
}

bool ContainsMatcher::ContainsByBytes(const unsigned char* field) const {
  const auto target = static_cast<unsigned char>(text_[anchor_]);
  for (size_t s = 0; s < span_; ++s) {
    if (UpperByte(field[s + anchor_]) == target && MatchesAt(field + s)) return true;
  }
  return false;
}

// The field in blocks of kBlock bytes from its start, the last block moved
// back to end with the field. Each block gives the places of the filter byte
// at once; those where a match can start are checked in full, in rising
// order (a place that an overlapping block showed before is skipped).
template <size_t kBlock>
bool ContainsMatcher::ContainsByBlocks(const unsigned char* field) const {
  const Block<kBlock> first = Block<kBlock>{} + filter_[0];
  const Block<kBlock> second = Block<kBlock>{} + filter_[1];
  const size_t lowest = anchor_;               // first place of the filter byte
  const size_t highest = anchor_ + span_ - 1;  // its last place
  // First whether the filter byte is anywhere in the blocks at all, which
  // settles most fields with one test.
  {
    Block<kBlock> any{};
    for (size_t at = lowest - lowest % kBlock; at <= highest; at += kBlock) {
      const size_t j = at + kBlock <= width_ ? at : width_ - kBlock;
      Block<kBlock> v;
      std::memcpy(&v, field + j, kBlock);
      any |= (v == first) | (v == second);
    }
    uint64_t lanes[kBlock / 8];
    std::memcpy(lanes, &any, kBlock);
    uint64_t all = 0;
    for (uint64_t lane : lanes) all |= lane;
    if (all == 0) return false;
  }
  size_t from = lowest;  // places below are done
  for (size_t at = lowest - lowest % kBlock; from <= highest; at += kBlock) {
    const size_t j = at + kBlock <= width_ ? at : width_ - kBlock;
    Block<kBlock> v;
    std::memcpy(&v, field + j, kBlock);
    const auto hits = (v == first) | (v == second);
    uint64_t lanes[kBlock / 8];
    std::memcpy(lanes, &hits, kBlock);
    for (size_t lane = 0; lane < kBlock / 8; ++lane) {
      uint64_t m = lanes[lane] & kHighs;
      // The lowest set bit stands for the lowest address.
      if constexpr (std::endian::native == std::endian::big) m = __builtin_bswap64(m);
      for (; m != 0; m &= m - 1) {
        const size_t place = j + lane * 8 + static_cast<size_t>(std::countr_zero(m)) / 8;
        if (place < from) continue;
        if (place > highest) return false;
        if (MatchesAt(field + place - anchor_)) return true;
      }
    }
    from = j + kBlock;
  }
  return false;
}

bool ContainsMatcher::Contains(const unsigned char* field) const {
  if (never_) return false;
  if (!vector_filter_) return ContainsByBytes(field);
  if (width_ >= 16) return ContainsByBlocks<16>(field);
  return ContainsByBytes(field);
}

void ContainsMatcher::Collect(const unsigned char* records, uint64_t length, uint64_t offset,
                              uint32_t first, uint32_t count, bool hide_deleted,
                              std::vector<uint32_t>* out) const {
  // One loop per way of testing, so that the test is inlined into it.
  auto each = [&](auto&& holds) {
    const unsigned char* rec = records;
    for (uint32_t i = 0; i < count; ++i, rec += length) {
      if (RecordVisible(static_cast<char>(rec[0]), hide_deleted) && holds(rec + offset))
        out->push_back(first + i);
    }
  };
  if (vector_filter_ && width_ >= 16) {
    each([this](const unsigned char* f) { return ContainsByBlocks<16>(f); });
  } else {
    each([this](const unsigned char* f) { return Contains(f); });
  }
}

}  // namespace tabrin::data
