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

constexpr size_t kBlock = 16;
typedef unsigned char Block __attribute__((vector_size(kBlock)));

constexpr uint64_t kHighs = 0x8080808080808080ull;

}  // namespace

bool ContainsMatcher::Offered(Way way) { return way != Way::kBlocks32 || WideBlocks() != nullptr; }

ContainsMatcher::Way ContainsMatcher::Widest() {
  return Offered(Way::kBlocks32) ? Way::kBlocks32 : Way::kBlocks16;
}

ContainsMatcher::ContainsMatcher(std::string_view text, size_t width, Way widest) {
  shape_.text = text;
  shape_.width = width;
  const std::string& t = shape_.text;
  if (t.empty() || t.size() > width) {
    never_ = true;
    return;
  }
  // A byte that upper-casing never gives cannot be in an upper-cased field.
  for (char c : t) {
    const auto b = static_cast<unsigned char>(c);
    if (UpperByte(b) != b) {
      never_ = true;
      return;
    }
  }
  shape_.span = width - t.size() + 1;
  for (size_t i = 1; i < t.size(); ++i) {
    if (Commonness(static_cast<unsigned char>(t[i])) <
        Commonness(static_cast<unsigned char>(t[shape_.anchor]))) {
      shape_.anchor = i;
    }
  }
  const auto target = static_cast<unsigned char>(t[shape_.anchor]);
  size_t found = 0;
  for (int b = 0; b < 256; ++b) {
    if (UpperByte(static_cast<unsigned char>(b)) != target) continue;
    if (found < shape_.filter.size()) shape_.filter[found] = static_cast<unsigned char>(b);
    ++found;
  }
  // The target upper-cases to itself, so found >= 1.
  if (found == 1) shape_.filter[1] = shape_.filter[0];
  // The blocks look for two bytes at most.
  if (found > shape_.filter.size()) return;
  if (widest == Way::kBlocks32 && width >= 32) {
    wide_ = WideBlocks();
    if (wide_ != nullptr) {
      way_ = Way::kBlocks32;
      return;
    }
  }
  if (widest != Way::kBytes && width >= kBlock) way_ = Way::kBlocks16;
}

bool ContainsMatcher::ContainsByBytes(const unsigned char* field) const {
  const auto target = static_cast<unsigned char>(shape_.text[shape_.anchor]);
  for (size_t s = 0; s < shape_.span; ++s) {
    if (UpperByte(field[s + shape_.anchor]) == target && shape_.MatchesAt(field + s)) return true;
  }
  return false;
}

// The field in blocks of kBlock bytes from its start, the last block moved
// back to end with the field. Each block gives the places of the filter byte
// at once; those where a match can start are checked in full, in rising
// order (a place that an overlapping block showed before is skipped).
bool ContainsMatcher::ContainsBy16(const unsigned char* field) const {
  const Block first = Block{} + shape_.filter[0];
  const Block second = Block{} + shape_.filter[1];
  const size_t lowest = shape_.lowest();
  const size_t highest = shape_.highest();
  const size_t width = shape_.width;
  // First whether the filter byte is anywhere in the blocks at all, which
  // settles most fields with one test.
  {
    Block any{};
    for (size_t at = lowest - lowest % kBlock; at <= highest; at += kBlock) {
      const size_t j = at + kBlock <= width ? at : width - kBlock;
      Block v;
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
    const size_t j = at + kBlock <= width ? at : width - kBlock;
    Block v;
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
        if (shape_.MatchesAt(field + place - shape_.anchor)) return true;
      }
    }
    from = j + kBlock;
  }
  return false;
}

bool ContainsMatcher::Contains(const unsigned char* field) const {
  if (never_) return false;
  switch (way_) {
    case Way::kBlocks32:
      return wide_->holds(shape_, field);
    case Way::kBlocks16:
      return ContainsBy16(field);
    case Way::kBytes:
      break;
  }
  return ContainsByBytes(field);
}

void ContainsMatcher::Collect(const unsigned char* records, uint64_t length, uint64_t offset,
                              uint32_t first, uint32_t count, bool hide_deleted,
                              std::vector<uint32_t>* out) const {
  if (way_ == Way::kBlocks32) {
    wide_->collect(shape_, records, length, offset, first, count, hide_deleted, out);
    return;
  }
  // One loop per way of testing, so that the test is inlined into it.
  auto each = [&](auto&& holds) {
    const unsigned char* rec = records;
    for (uint32_t i = 0; i < count; ++i, rec += length) {
      if (RecordVisible(static_cast<char>(rec[0]), hide_deleted) && holds(rec + offset))
        out->push_back(first + i);
    }
  };
  if (way_ == Way::kBlocks16) {
    each([this](const unsigned char* f) { return ContainsBy16(f); });
  } else {
    each([this](const unsigned char* f) { return ContainsByBytes(f); });
  }
}

}  // namespace tabrin::data
