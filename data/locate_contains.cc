#include "data/locate_contains.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <utility>

#include "base/upper_ascii.h"
#include "data/contains_matcher.h"
#include "data/on_threads.h"

namespace tabrin::data {

std::string KeySpec::KeyOf(const char* record) const {
  std::string key(key_length, ' ');
  CopyKey(record, key.data());
  return key;
}

void KeySpec::CopyKey(const char* record, char* out) const {
  // With key_length 10, a width of 12 copies 10 bytes, and a width of 5 copies 5 and pads 5. The
  // padding is blanks, so only the first n bytes need upper-casing.
  const size_t n = static_cast<size_t>(std::min<uint64_t>(width, key_length));
  std::memcpy(out, record + offset, n);
  std::memset(out + n, ' ', key_length - n);
  if (upper) UpperAsciiInPlace(out, n);
}

std::vector<uint32_t> FindContaining(const DbfTable& table, int field, std::string_view text,
                                     bool hide_deleted, Workers& workers, unsigned threads) {
  std::vector<uint32_t> out;
  const uint32_t count = table.record_count();
  const FieldInfo& f = table.header().fields[static_cast<size_t>(field - 1)];
  const size_t width = static_cast<size_t>(f.width);
  const ContainsMatcher matcher(text, width);
  if (count == 0 || matcher.never()) return out;
  const uint64_t offset = table.header().field_offsets[static_cast<size_t>(field - 1)];
  const uint64_t length = table.record_length();
  const auto* rec = reinterpret_cast<const unsigned char*>(table.Record(1));
  SequentialPass pass(table);
  // Records begin..end-1 (0-based) into *into, a block at a time, each
  // block's pages entered into the mapping just before it is read (whole
  // shares entered by all threads at once were slower, on Linux, than the
  // pass alone).
  auto collect = [&](uint32_t begin, uint32_t end, std::vector<uint32_t>* into) {
    constexpr uint32_t kBlock = uint32_t{1} << 15;
    for (uint32_t b = begin; b < end; b += kBlock) {
      const uint32_t n = std::min(kBlock, end - b);
      pass.Enter(b + 1, n);
      matcher.Collect(rec + uint64_t{b} * length, length, offset, b + 1, n, hide_deleted, into);
    }
  };
  const unsigned shares = std::clamp<unsigned>(threads, 1, count);
  if (shares == 1) {
    collect(0, count, &out);
    pass.ReadAll();
    return out;
  }
  // Consecutive parts, a few for each thread, each with its own matches:
  // joined in part order, they are in record order, as one pass would give
  // them. Each thread takes the next part not yet taken until none is left,
  // so that a thread the system starts late (a wake-up can take longer
  // than its part) leaves its parts to the others instead of making them
  // all wait for it.
  constexpr uint32_t kPartsPerThread = 8;
  const uint32_t parts = std::min(count, shares * kPartsPerThread);
  std::vector<std::vector<uint32_t>> found(parts);
  std::atomic<uint32_t> next{0};
  workers.Run(shares, [&](unsigned) {
    for (uint32_t p; (p = next.fetch_add(1, std::memory_order_relaxed)) < parts;) {
      collect(static_cast<uint32_t>(uint64_t{count} * p / parts),
              static_cast<uint32_t>(uint64_t{count} * (p + 1) / parts), &found[p]);
    }
  });
  pass.ReadAll();
  size_t total = 0;
  for (const auto& part : found) total += part.size();
  out.reserve(total);
  for (const auto& part : found) out.insert(out.end(), part.begin(), part.end());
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

ContainsSearch::ContainsSearch(int field, std::string text, bool hide_deleted, Workers& workers,
                               unsigned threads)
    : field_(field),
      text_(std::move(text)),
      hide_deleted_(hide_deleted),
      workers_(workers),
      threads_(threads) {}
ContainsSearch::~ContainsSearch() = default;

bool ContainsSearch::Holds(const DbfTable& table, const char* record) {
  // The matcher and offset are set up once, from the first table passed, so later calls must pass
  // records of the same layout.
  if (!matcher_) {
    const size_t f = static_cast<size_t>(field_ - 1);
    offset_ = table.header().field_offsets[f];
    matcher_ = std::make_unique<ContainsMatcher>(
        text_, static_cast<size_t>(table.header().fields[f].width));
  }
  return matcher_->Contains(reinterpret_cast<const unsigned char*>(record) + offset_);
}

void ContainsSearch::Scan(const DbfTable& table) {
  if (scanned_) return;
  matches_ = FindContaining(table, field_, text_, hide_deleted_, workers_, threads_);
  scanned_ = true;
}

void ContainsSearch::SortByRank(const std::vector<uint32_t>& ranks) {
  if (ranked_valid_) return;
  ranked_.clear();
  for (uint32_t r : matches_) {
    // Matches outside the order are dropped, so ranked_ can be empty while matches_ is not.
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
  // Starting at kNoRank with a strict comparison passes over unranked records: matches 3, 7, 9
  // with ranks 5, kNoRank, 2 give 9.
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
    // `after` need not be a match itself: with matches 3, 7, 9, both 7 and 8 lead to 9.
    auto it = std::upper_bound(matches_.begin(), matches_.end(), after);
    return it == matches_.end() ? 0 : *it;
  }
  // The bounds are tested before the rank is read.
  if (after == 0 || after >= ranks->size() || (*ranks)[after] == kNoRank) return 0;
  SortByRank(*ranks);
  const uint32_t pivot = (*ranks)[after];
  auto it = std::upper_bound(
      ranked_.begin(), ranked_.end(), pivot,
      [](uint32_t p, const std::pair<uint32_t, uint32_t>& m) { return p < m.first; });
  return it == ranked_.end() ? 0 : it->second;
}

}  // namespace tabrin::data
