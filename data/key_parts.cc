#include "data/key_parts.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>

#include "data/key_bytes.h"
#include "data/on_threads.h"

namespace tabrin::data {
namespace {

// Enough that a part strays a few per cent from its share: the caller
// leaves room for that.
constexpr size_t kSamplesPerPart = 1024;
// Records each thread reads into its own buffer at a time.
constexpr size_t kBlock = 4096;
// Records per round of the placing pass; read_through hears of each.
constexpr size_t kRound = size_t{1} << 20;

// The splitters in index order, each with its first eight key bytes as a
// number, and for each value of a key's first two bytes the splitters it
// must be compared with: most records are placed by one look-up, the rest
// by a search among the few splitters that share their first two bytes.
class Splitters {
 public:
  explicit Splitters(size_t key_length) : k_(key_length) {}

  // In index order.
  void Add(const char* key, uint32_t recno) {
    keys_.insert(keys_.end(), key, key + k_);
    prefixes_.push_back(PrefixOf(key, k_));
    recnos_.push_back(recno);
  }
  // After the last Add.
  void Finish() {
    first_.resize(kLeads);
    last_.resize(kLeads);
    size_t below = 0, upto = 0;  // splitters whose lead is < v, <= v
    for (size_t v = 0; v < kLeads; ++v) {
      while (below < prefixes_.size() && LeadOf(prefixes_[below]) < v) ++below;
      while (upto < prefixes_.size() && LeadOf(prefixes_[upto]) <= v) ++upto;
      first_[v] = uint8_t(below);
      last_[v] = uint8_t(upto);
    }
  }

  // The part of (key, recno): how many splitters are at most it.
  unsigned PartOf(const char* key, uint32_t recno) const {
    const uint64_t prefix = PrefixOf(key, k_);
    const size_t lead = LeadOf(prefix);
    size_t lo = first_[lead], hi = last_[lead];
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (AtMost(mid, key, prefix, recno)) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return unsigned(lo);
  }

 private:
  bool AtMost(size_t s, const char* key, uint64_t prefix, uint32_t recno) const {
    if (prefixes_[s] != prefix) return prefixes_[s] < prefix;
    if (k_ > 8) {
      const int c = CompareFrom(keys_.data() + s * k_, key, 8, k_);
      if (c != 0) return c < 0;
    }
    return recnos_[s] <= recno;
  }

  static constexpr size_t kLeads = size_t{1} << 16;
  static size_t LeadOf(uint64_t prefix) { return size_t(prefix >> 48); }

  const size_t k_;
  std::vector<uint8_t> first_, last_;  // by lead: splitters [first, last) to compare
  std::vector<char> keys_;
  std::vector<uint64_t> prefixes_;
  std::vector<uint32_t> recnos_;
};

// The splitters of `parts` parts, from a sample of the records: one record
// drawn from each of `samples` equal strata of the record numbers.
Splitters ChooseSplitters(size_t k, uint32_t count, unsigned parts,
                          const KeyListSource& keys_of_records) {
  const size_t samples = std::min<size_t>(count, size_t{parts} * kSamplesPerPart);
  std::vector<uint32_t> chosen(samples);
  std::minstd_rand rng(1);  // fixed: the same parts on every run
  for (size_t i = 0; i < samples; ++i) {
    const uint64_t lo = uint64_t{count} * i / samples;
    const uint64_t hi = uint64_t{count} * (i + 1) / samples;
    chosen[i] = uint32_t(lo + rng() % (hi - lo) + 1);
  }
  std::vector<char> keys(samples * k);
  if (samples > 0) keys_of_records(chosen.data(), samples, keys.data());
  std::vector<uint32_t> order(samples);
  std::iota(order.begin(), order.end(), 0u);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
    const int c = std::memcmp(keys.data() + a * k, keys.data() + b * k, k);
    return c != 0 ? c < 0 : chosen[a] < chosen[b];
  });
  Splitters splitters(k);
  for (size_t p = 1; p < parts; ++p) {
    const uint32_t s = order[p * samples / parts];
    splitters.Add(keys.data() + s * k, chosen[s]);
  }
  splitters.Finish();
  return splitters;
}

}  // namespace

KeyParts::KeyParts(int key_length, uint32_t count, unsigned parts, const KeyRangeSource& keys_of,
                   const KeyListSource& keys_of_records, unsigned threads,
                   const std::function<void(uint32_t)>& read_through) {
  const size_t k = size_t(key_length);
  parts = std::clamp(parts, 1u, kMaxParts);
  const Splitters splitters = ChooseSplitters(k, count, parts, keys_of_records);

  // Each record's part, front to back in rounds.
  std::unique_ptr<uint8_t[]> part_of(new uint8_t[count]);
  std::vector<std::vector<char>> buffers(std::max(threads, 1u));
  for (uint64_t first = 1; first <= count; first += kRound) {
    const size_t size = size_t(std::min<uint64_t>(kRound, uint64_t{count} + 1 - first));
    const unsigned round_threads = ThreadsFor(size, threads);
    OnThreads(round_threads, [&](unsigned t) {
      std::vector<char>& buffer = buffers[t];
      if (buffer.empty()) buffer.resize(kBlock * k);
      const size_t hi = size * (t + 1) / round_threads;
      for (size_t at = size * t / round_threads; at < hi; at += kBlock) {
        const size_t n = std::min(kBlock, hi - at);
        const uint32_t r0 = uint32_t(first + at);
        keys_of(r0, uint32_t(n), buffer.data());
        for (size_t i = 0; i < n; ++i) {
          part_of[r0 - 1 + i] = uint8_t(splitters.PartOf(buffer.data() + i * k, r0 + uint32_t(i)));
        }
      }
    });
    if (read_through) read_through(uint32_t(first + size - 1));
  }

  // The record numbers part by part, each part's in record order: every
  // thread counts its slice, so slice t's records of a part follow those of
  // the slices before it.
  const unsigned slices = ThreadsFor(count, threads);
  std::vector<size_t> at(size_t{slices} * parts, 0);
  OnThreads(slices, [&](unsigned t) {
    size_t* counts = at.data() + size_t{t} * parts;
    const size_t hi = size_t{count} * (t + 1) / slices;
    for (size_t i = size_t{count} * t / slices; i < hi; ++i) ++counts[part_of[i]];
  });
  starts_.assign(parts + 1, 0);
  size_t offset = 0;
  for (size_t p = 0; p < parts; ++p) {
    starts_[p] = offset;
    for (unsigned t = 0; t < slices; ++t) {
      const size_t c = at[size_t{t} * parts + p];
      at[size_t{t} * parts + p] = offset;
      offset += c;
    }
  }
  starts_[parts] = offset;
  recnos_.reset(new uint32_t[count]);
  OnThreads(slices, [&](unsigned t) {
    size_t* to = at.data() + size_t{t} * parts;
    const size_t hi = size_t{count} * (t + 1) / slices;
    for (size_t i = size_t{count} * t / slices; i < hi; ++i) {
      recnos_[to[part_of[i]]++] = uint32_t(i + 1);
    }
  });
}

size_t KeyParts::largest() const {
  size_t most = 0;
  for (size_t p = 0; p + 1 < starts_.size(); ++p)
    most = std::max(most, starts_[p + 1] - starts_[p]);
  return most;
}

}  // namespace tabrin::data
