// Each sort entry carries 8 key bytes as a big-endian integer (the prefix)
// and the pair's index in the chunk. A chunk is sorted by a stable LSD radix
// sort on the prefix (byte positions where every entry agrees are skipped);
// each group of equal prefixes then takes the next 8 key bytes as its prefix
// and is sorted the same way, down to the key's end. Entries start in record
// order and every step is stable, so equal keys come out by ascending record
// number with no explicit tie-break. Small groups use an insertion sort
// (also stable). Name keys share long prefixes (many players have the same
// surname), which makes a comparison sort pay a memcmp and a cache miss on
// most comparisons; the radix passes stream.
//
// On threads, the buckets by the first two key bytes come first: each block
// of the chunk keeps its own counts and the blocks are spread in block
// order, so record order survives within a bucket, and a bucket is then
// sorted exactly as a chunk alone would be from its third byte on (the
// radix passes skip the two bytes every entry of the bucket agrees on).
#include "data/chunk_sort.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "data/key_bytes.h"
#include "data/on_threads.h"

namespace tabrin::data {
namespace {

// Groups up to this size are sorted by insertion rather than radix passes.
constexpr size_t kInsertionSortMax = 32;
// How far ahead in sorted order keys are fetched into the cache.
constexpr size_t kPrefetchAhead = 16;
// Buckets of the parallel sort: one per value of the keys' first two bytes.
constexpr size_t kBuckets = size_t{1} << 16;
// Blocks of a chunk read and spread apart at most: enough that a thread
// joining late finds some left, few enough that their counts stay small.
constexpr size_t kMaxBlocks = 16;
// Pieces of the bucket sort of a chunk: a few per thread, so that the
// threads finish about together.
constexpr size_t kSortPieces = 64;

inline size_t BucketOf(uint64_t prefix) { return size_t(prefix >> 48); }

// The sort entry of entry i of a chunk whose keys (k bytes each) are at
// `keys`: record recnos[i], or first_recno + i without recnos.
inline SortEntry EntryOf(const char* keys, size_t k, size_t i, uint32_t first_recno,
                         const uint32_t* recnos) {
  return SortEntry{PrefixOf(keys + i * k, k), uint32_t(i),
                   recnos ? recnos[i] : first_recno + uint32_t(i)};
}

// Stable LSD radix sort of a[0..n) on the prefix. Kept out of SortRange so
// that its counters are off the stack before SortRange recurses.
[[gnu::noinline]] void RadixByPrefix(SortEntry* a, SortEntry* scratch, size_t n) {
  uint32_t counts[8][256] = {};
  for (size_t i = 0; i < n; ++i) {
    uint64_t p = a[i].prefix;
    for (int b = 0; b < 8; ++b) ++counts[b][(p >> (8 * b)) & 0xFF];
  }
  SortEntry* from = a;
  SortEntry* to = scratch;
  for (int b = 0; b < 8; ++b) {
    uint32_t* count = counts[b];
    if (count[(from[0].prefix >> (8 * b)) & 0xFF] == n) continue;  // all agree
    uint32_t offset = 0;
    for (int v = 0; v < 256; ++v) {
      uint32_t c = count[v];
      count[v] = offset;
      offset += c;
    }
    for (size_t i = 0; i < n; ++i) to[count[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::memcpy(a, from, n * sizeof(SortEntry));
}

}  // namespace

bool ChunkSorter::Allocate(size_t records) {
  keys_.reset(new (std::nothrow) char[records * key_length_]);
  entries_.reset(new (std::nothrow) SortEntry[records]);
  scratch_.reset(new (std::nothrow) SortEntry[records]);
  size_ = 0;
  if (keys_ && entries_ && scratch_) return true;
  Release();
  return false;
}

void ChunkSorter::Release() {
  keys_.reset();
  entries_.reset();
  scratch_.reset();
  size_ = 0;
}

void ChunkSorter::HandOver(std::unique_ptr<char[]>& keys, std::unique_ptr<SortEntry[]>& entries) {
  keys_.swap(keys);
  entries_.swap(entries);
  size_ = 0;
}

void ChunkSorter::ReadAndSort(const ChunkFill& fill, size_t size, uint32_t first_recno,
                              const uint32_t* recnos, unsigned threads) {
  threads = ThreadsFor(size, threads);
  size_ = 0;
  if (threads == 1) {
    char* keys = keys_.get();
    if (size > 0) fill(0, size, keys);
    for (size_t i = 0; i < size; ++i) {
      entries_[i] = EntryOf(keys, key_length_, i, first_recno, recnos);
    }
    SortRange(entries_.get(), scratch_.get(), size, 0);
    size_ = size;
    return;
  }
  ChunkJob job(*this, fill, size, first_recno, recnos);
  OnThreads(threads, [&](unsigned) { job.TakePiecesUntilSorted(); });
  if (job.failure()) std::rethrow_exception(job.failure());
}

// REQUIRES: a[0..n) hold the prefix of key bytes [depth, depth + 8) and agree
// on every byte before depth.
void ChunkSorter::SortRange(SortEntry* a, SortEntry* scratch, size_t n, size_t depth) const {
  if (n < 2) return;
  if (n <= kInsertionSortMax) return InsertionSort(a, n, depth);
  RadixByPrefix(a, scratch, n);

  const size_t next = depth + 8;
  if (next >= key_length_) return;
  const char* keys = keys_.get();
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && a[j].prefix == a[i].prefix) ++j;
    if (j - i > 1) {
      for (size_t e = i; e < j; ++e) {
        if (e + kPrefetchAhead < j) {
          __builtin_prefetch(keys + a[e + kPrefetchAhead].index * key_length_ + next);
        }
        a[e].prefix = PrefixOf(keys + a[e].index * key_length_ + next, key_length_ - next);
      }
      SortRange(a + i, scratch + i, j - i, next);
    }
    i = j;
  }
}

// Stable: an entry moves only past entries whose keys are greater.
void ChunkSorter::InsertionSort(SortEntry* a, size_t n, size_t depth) const {
  const char* keys = keys_.get();
  const size_t k = key_length_;
  auto less = [&](const SortEntry& x, const SortEntry& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    if (depth + 8 >= k) return false;
    return CompareFrom(keys + x.index * k, keys + y.index * k, depth + 8, k) < 0;
  };
  for (size_t i = 1; i < n; ++i) {
    const SortEntry e = a[i];
    size_t j = i;
    while (j > 0 && less(e, a[j - 1])) {
      a[j] = a[j - 1];
      --j;
    }
    a[j] = e;
  }
}

ChunkJob::ChunkJob(ChunkSorter& sorter, ChunkFill fill, size_t size, uint32_t first_recno,
                   const uint32_t* recnos)
    : sorter_(sorter),
      fill_(std::move(fill)),
      size_(size),
      first_recno_(first_recno),
      recnos_(recnos) {
  blocks_ = std::clamp<size_t>(size / kRecordsPerThreadMin, 1, kMaxBlocks);
  counts_.reset(new uint32_t[blocks_ * kBuckets]);
  bucket_start_.resize(kBuckets + 1);
  sort_from_.assign(kSortPieces + 2, 0);
  sort_from_[1] = kBuckets;  // one piece, until the buckets are placed
  sorter_.size_ = 0;
}

size_t ChunkJob::PiecesOf(Step s) const { return s == Step::kSortBuckets ? sort_pieces_ : blocks_; }

void ChunkJob::TakePiecesUntilSorted() {
  for (;;) {
    const Step s = step_.load(std::memory_order_acquire);
    if (s == Step::kSorted) return;
    const size_t at = size_t(s);
    const size_t pieces = PiecesOf(s);
    const size_t piece = next_[at].fetch_add(1, std::memory_order_relaxed);
    if (piece >= pieces) {  // the step's pieces are all taken: wait for its end
      std::unique_lock<std::mutex> lock(mutex_);
      stepped_.wait(lock, [&] { return step_.load(std::memory_order_relaxed) != s; });
      continue;
    }
    if (!failed_.load(std::memory_order_relaxed)) {
      try {
        switch (s) {
          case Step::kReadAndCount:
            ReadAndCountBlock(piece);
            break;
          case Step::kSpreadIntoBuckets:
            SpreadBlock(piece);
            break;
          case Step::kSortBuckets:
            SortBucketsOfPiece(piece);
            break;
          case Step::kSorted:
            break;
        }
      } catch (...) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        failed_ = true;
      }
    }
    if (done_[at].fetch_add(1, std::memory_order_acq_rel) + 1 < pieces) continue;
    // The last piece of the step: what lies between it and the next.
    if (!failed_.load(std::memory_order_relaxed)) {
      if (s == Step::kReadAndCount) PlaceBuckets();
      if (s == Step::kSortBuckets) {
        sorter_.entries_.swap(sorter_.scratch_);
        sorter_.size_ = size_;
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      step_.store(Step(at + 1), std::memory_order_release);
    }
    stepped_.notify_all();
  }
}

// The keys of the block into the sorter's buffer, their entries in record
// order, and how many fall in each bucket.
void ChunkJob::ReadAndCountBlock(size_t block) {
  const size_t k = sorter_.key_length_;
  char* keys = sorter_.keys_.get();
  SortEntry* entries = sorter_.entries_.get();
  const size_t lo = size_ * block / blocks_, hi = size_ * (block + 1) / blocks_;
  uint32_t* count = counts_.get() + block * kBuckets;
  std::fill(count, count + kBuckets, 0u);
  if (hi > lo) fill_(lo, hi - lo, keys + lo * k);
  for (size_t i = lo; i < hi; ++i) {
    entries[i] = EntryOf(keys, k, i, first_recno_, recnos_);
    ++count[BucketOf(entries[i].prefix)];
  }
}

// The block's entries to their places in the buckets, in the scratch buffer.
void ChunkJob::SpreadBlock(size_t block) {
  const SortEntry* entries = sorter_.entries_.get();
  SortEntry* scratch = sorter_.scratch_.get();
  const size_t lo = size_ * block / blocks_, hi = size_ * (block + 1) / blocks_;
  uint32_t* count = counts_.get() + block * kBuckets;
  for (size_t i = lo; i < hi; ++i) scratch[count[BucketOf(entries[i].prefix)]++] = entries[i];
}

// The piece's buckets, each sorted in the scratch buffer with the entries'
// buffer as its second one.
void ChunkJob::SortBucketsOfPiece(size_t piece) {
  SortEntry* entries = sorter_.entries_.get();
  SortEntry* scratch = sorter_.scratch_.get();
  for (size_t b = sort_from_[piece]; b < sort_from_[piece + 1]; ++b) {
    const size_t lo = bucket_start_[b], n = bucket_start_[b + 1] - lo;
    sorter_.SortRange(scratch + lo, entries + lo, n, 0);
  }
}

// Bucket b holds the entries of block 0, then block 1, ...: record order.
void ChunkJob::PlaceBuckets() {
  size_t offset = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    bucket_start_[b] = offset;
    for (size_t block = 0; block < blocks_; ++block) {
      uint32_t& c = counts_[block * kBuckets + b];
      const uint32_t n = c;
      c = uint32_t(offset);
      offset += n;
    }
  }
  bucket_start_[kBuckets] = offset;
  // Where the sort's pieces begin: a new one once a piece holds its share
  // (so there are at most kSortPieces + 1).
  const size_t share = size_ / kSortPieces + 1;
  size_t pieces = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    if (bucket_start_[b + 1] - bucket_start_[sort_from_[pieces]] >= share) {
      sort_from_[++pieces] = b + 1;
    }
  }
  if (sort_from_[pieces] != kBuckets) sort_from_[++pieces] = kBuckets;
  sort_pieces_ = pieces;
}

}  // namespace tabrin::data
