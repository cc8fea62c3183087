#include "data/locate_contains.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace tabrin::data {
namespace {

inline unsigned char Upper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c;
}

inline bool IsUpperLetter(unsigned char c) { return c >= 'A' && c <= 'Z'; }

// How often a byte turns up in a player's name, roughly: blanks pad every
// name, commas separate surname and given names, and letters go by their
// frequency in European names. The rarest byte of the text is the one the
// scan looks for first.
int Commonness(unsigned char c) {
  static constexpr std::string_view kLetters = "EAIRNOSLTKMVDHUCGBPYJZWFQX";
  if (c == ' ') return 100;
  if (c == ',') return 60;
  if (IsUpperLetter(c)) return 50 - static_cast<int>(kLetters.find(static_cast<char>(c)));
  if (c >= '0' && c <= '9') return 20;
  if (c == '.' || c == '-') return 15;
  return 5;
}

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// Searches one field for the text. Candidates come from the anchor byte,
// eight positions at a time: a letter is matched in either case by setting
// bit 0x20 on both sides, which maps exactly the two cases of a letter
// together. Each candidate is then checked in full.
class FieldMatcher {
 public:
  FieldMatcher(std::string_view text, size_t width) : text_(text) {
    span_ = width - text.size() + 1;
    size_t best = 0;
    for (size_t i = 1; i < text.size(); ++i) {
      if (Commonness(text[i]) < Commonness(text[best])) best = i;
    }
    anchor_ = best;
    const unsigned char a = static_cast<unsigned char>(text[best]);
    fold_ = IsUpperLetter(a) ? 0x20 : 0;
    target_ = static_cast<unsigned char>(a | fold_);
    fold_word_ = kOnes * fold_;
    target_word_ = kOnes * target_;
  }

  bool Contains(const unsigned char* field) const {
    const unsigned char* p = field + anchor_;
    size_t i = 0;
    for (; i + 8 <= span_; i += 8) {
      uint64_t v;
      std::memcpy(&v, p + i, 8);
      const uint64_t x = (v | fold_word_) ^ target_word_;
      uint64_t hits = (x - kOnes) & ~x & kHighs;
      while (hits != 0) {
        // In little-endian order the lowest flagged byte is a true hit; the
        // ones above it may be false, which the full check rejects.
        const size_t k = static_cast<size_t>(std::countr_zero(hits)) / 8;
        if (MatchesAt(field + i + k)) return true;
        hits &= hits - 1;
      }
    }
    for (; i < span_; ++i) {
      if ((p[i] | fold_) == target_ && MatchesAt(field + i)) return true;
    }
    return false;
  }

 private:
  bool MatchesAt(const unsigned char* s) const {
    for (size_t q = 0; q < text_.size(); ++q) {
      if (Upper(s[q]) != static_cast<unsigned char>(text_[q])) return false;
    }
    return true;
  }

  std::string_view text_;
  size_t span_ = 0;
  size_t anchor_ = 0;
  unsigned char fold_ = 0;
  unsigned char target_ = 0;
  uint64_t fold_word_ = 0;
  uint64_t target_word_ = 0;
};

}  // namespace

std::string KeySpec::KeyOf(const char* record) const {
  std::string key(key_length, ' ');
  CopyKey(record, key.data());
  return key;
}

void KeySpec::CopyKey(const char* record, char* out) const {
  const size_t n = static_cast<size_t>(std::min<uint64_t>(width, key_length));
  std::memcpy(out, record + offset, n);
  std::memset(out + n, ' ', key_length - n);
  if (upper) {
    for (size_t i = 0; i < n; ++i)
      out[i] = static_cast<char>(Upper(static_cast<unsigned char>(out[i])));
  }
}

std::vector<uint32_t> FindContaining(const DbfTable& table, int field, std::string_view text,
                                     bool hide_deleted) {
  std::vector<uint32_t> out;
  const uint32_t count = table.record_count();
  const FieldInfo& f = table.header().fields[static_cast<size_t>(field - 1)];
  const size_t width = static_cast<size_t>(f.width);
  if (count == 0 || text.empty() || text.size() > width) return out;
  for (char c : text) {
    if (c >= 'a' && c <= 'z') return out;
  }
  const FieldMatcher matcher(text, width);
  const uint64_t offset = table.header().field_offsets[static_cast<size_t>(field - 1)];
  const uint64_t length = table.record_length();
  const auto* rec = reinterpret_cast<const unsigned char*>(table.Record(1));
  SequentialPass pass(table);
  for (uint32_t r = 1; r <= count; ++r, rec += length) {
    if (RecordVisible(static_cast<char>(rec[0]), hide_deleted) && matcher.Contains(rec + offset)) {
      out.push_back(r);
    }
  }
  return out;
}

bool AnyVisible(const DbfTable& table, bool hide_deleted) {
  const uint32_t count = table.record_count();
  if (count == 0) return false;
  const uint64_t length = table.record_length();
  const char* rec = table.Record(1);
  SequentialPass pass(table);
  for (uint32_t r = 1; r <= count; ++r, rec += length) {
    if (RecordVisible(rec[0], hide_deleted)) return true;
  }
  return false;
}

void ContainsSearch::Scan(const DbfTable& table) {
  if (scanned_) return;
  matches_ = FindContaining(table, field_, text_, hide_deleted_);
  scanned_ = true;
}

void ContainsSearch::SortByRank(const std::vector<uint32_t>& ranks) {
  if (ranked_valid_) return;
  ranked_.clear();
  for (uint32_t r : matches_) {
    if (ranks[r] != kNoRank) ranked_.emplace_back(ranks[r], r);
  }
  std::sort(ranked_.begin(), ranked_.end());
  ranked_valid_ = true;
}

uint32_t ContainsSearch::First(const DbfTable& table, const std::vector<uint32_t>* ranks) {
  Scan(table);
  if (matches_.empty()) return 0;
  if (ranks == nullptr) return matches_.front();
  if (ranked_valid_) return ranked_.empty() ? 0 : ranked_.front().second;
  // A linear pass is enough for the first match; continuing sorts them.
  uint32_t best = 0;
  uint32_t best_rank = kNoRank;
  for (uint32_t r : matches_) {
    if ((*ranks)[r] < best_rank) {
      best = r;
      best_rank = (*ranks)[r];
    }
  }
  return best;
}

uint32_t ContainsSearch::After(const DbfTable& table, const std::vector<uint32_t>* ranks,
                               uint32_t after) {
  Scan(table);
  if (ranks == nullptr) {
    auto it = std::upper_bound(matches_.begin(), matches_.end(), after);
    return it == matches_.end() ? 0 : *it;
  }
  if (after == 0 || after >= ranks->size() || (*ranks)[after] == kNoRank) return 0;
  SortByRank(*ranks);
  const uint32_t pivot = (*ranks)[after];
  auto it = std::upper_bound(
      ranked_.begin(), ranked_.end(), pivot,
      [](uint32_t p, const std::pair<uint32_t, uint32_t>& m) { return p < m.first; });
  return it == ranked_.end() ? 0 : it->second;
}

}  // namespace tabrin::data
