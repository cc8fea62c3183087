// In-memory sort: each sort entry carries 8 key bytes as a big-endian
// integer (the prefix) and the pair's index in the chunk. A chunk is sorted
// by a stable LSD radix sort on the prefix (byte positions where every entry
// agrees are skipped); each group of equal prefixes then takes the next 8
// key bytes as its prefix and is sorted the same way, down to the key's end.
// Entries start in record order and every step is stable, so equal keys
// come out by ascending record number with no explicit tie-break. Small
// groups use an insertion sort (also stable). Name keys share long prefixes
// (many players have the same surname), which makes a comparison sort pay a
// memcmp and a cache miss on most comparisons; the radix passes stream.
//
// Run file layout: the runs one after another, each a sequence of records
// of key_length bytes of key followed by the u32 record number
// (little-endian). Runs are cut from consecutive record numbers, so among
// equal keys the lower run holds the lower record number: the merge breaks
// ties by run index.
#include "data/external_sort.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>

#include "data/env.h"
#include "data/ntx_format.h"

namespace tabrin::data {

struct KeySorter::Entry {
  uint64_t prefix;
  uint32_t index;  // within the chunk
};

struct KeySorter::Run {
  uint64_t file_offset = 0;  // of the next record not yet buffered
  uint64_t left = 0;         // records not yet buffered
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;  // records the buffer holds
  size_t filled = 0;    // records in the buffer
  size_t pos = 0;       // current record in the buffer
};

namespace {

// Fewest records per chunk, so that even a tiny budget makes progress.
constexpr size_t kMinChunk = 16;
// Records per run read buffer at least.
constexpr size_t kMinRunBuffer = 64;
constexpr size_t kWriteBuffer = size_t{1} << 20;
// Groups up to this size are sorted by insertion rather than radix passes.
constexpr size_t kInsertionSortMax = 32;

// How far ahead in sorted order keys are fetched into the cache.
constexpr size_t kPrefetchAhead = 16;
inline void Prefetch(const char* p) { __builtin_prefetch(p); }

uint64_t PrefixOf(const char* key, size_t length) {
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

}  // namespace

KeySorter::KeySorter(int key_length, size_t memory_budget, std::string temp_dir)
    : key_length_(size_t(key_length)),
      memory_budget_(memory_budget),
      temp_dir_(std::move(temp_dir)) {}

KeySorter::~KeySorter() = default;

size_t KeySorter::run_count() const { return runs_.size(); }

bool KeySorter::AllocateChunk(size_t records) {
  keys_.reset(new (std::nothrow) char[records * key_length_]);
  entries_.reset(new (std::nothrow) Entry[records]);
  scratch_.reset(new (std::nothrow) Entry[records]);
  return keys_ && entries_ && scratch_;
}

// Stable LSD radix sort of a[0..n) on the prefix. Kept out of SortRange so
// that its counters are off the stack before SortRange recurses.
[[gnu::noinline]] static void RadixByPrefix(KeySorter::Entry* a, KeySorter::Entry* scratch,
                                            size_t n) {
  uint32_t counts[8][256] = {};
  for (size_t i = 0; i < n; ++i) {
    uint64_t p = a[i].prefix;
    for (int b = 0; b < 8; ++b) ++counts[b][(p >> (8 * b)) & 0xFF];
  }
  KeySorter::Entry* from = a;
  KeySorter::Entry* to = scratch;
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
  if (from != a) std::memcpy(a, from, n * sizeof(KeySorter::Entry));
}

void KeySorter::SortChunk(size_t size) { SortRange(entries_.get(), scratch_.get(), size, 0); }

// REQUIRES: a[0..n) hold the prefix of key bytes [depth, depth + 8) and agree
// on every byte before depth.
void KeySorter::SortRange(Entry* a, Entry* scratch, size_t n, size_t depth) {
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
        if (e + kPrefetchAhead < j)
          Prefetch(keys + a[e + kPrefetchAhead].index * key_length_ + next);
        a[e].prefix = PrefixOf(keys + a[e].index * key_length_ + next, key_length_ - next);
      }
      SortRange(a + i, scratch + i, j - i, next);
    }
    i = j;
  }
}

void KeySorter::InsertionSort(Entry* a, size_t n, size_t depth) {
  const char* keys = keys_.get();
  const size_t k = key_length_;
  const size_t rest = depth + 8 < k ? k - depth - 8 : 0;
  auto less = [&](const Entry& x, const Entry& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return rest > 0 &&
           std::memcmp(keys + x.index * k + depth + 8, keys + y.index * k + depth + 8, rest) < 0;
  };
  for (size_t i = 1; i < n; ++i) {
    Entry e = a[i];
    size_t j = i;
    for (; j > 0 && less(e, a[j - 1]); --j) a[j] = a[j - 1];
    a[j] = e;
  }
}

KeySorter::Status KeySorter::Sort(uint32_t count, const KeySource& key_of) {
  const size_t per_record = key_length_ + 2 * sizeof(Entry);
  size_t chunk = std::max(kMinChunk, memory_budget_ / per_record);
  chunk = std::min<size_t>(chunk, count);
  if (!AllocateChunk(std::max<size_t>(chunk, 1))) return status_ = Status::kNoMemory;

  uint64_t next = 1;  // 64 bits: count may be UINT32_MAX
  while (true) {
    const uint64_t first = next;
    size_t size = 0;
    for (; size < chunk && next <= count; ++size, ++next) {
      char* key = keys_.get() + size * key_length_;
      key_of(uint32_t(next), key);
      entries_[size] = Entry{PrefixOf(key, key_length_), uint32_t(size)};
    }
    SortChunk(size);
    const bool more = next <= count;
    if (!more && runs_.empty()) {
      chunk_size_ = size;
      scratch_.reset();  // read from entries_ and keys_ alone from here on
      return status_;
    }
    if (Status s = WriteRun(size, uint32_t(first)); s != Status::kOk) return status_ = s;
    if (!more) break;
  }
  keys_.reset();
  entries_.reset();
  scratch_.reset();
  return status_ = StartMerge();
}

KeySorter::Status KeySorter::WriteRun(size_t size, uint32_t first_recno) {
  if (!scratch_file_) {
    IoStatus status;
    scratch_file_ = Env::Default().CreateScratch(temp_dir_, &status);
    if (!scratch_file_) return Status::kNoTempFile;
  }
  const size_t record = key_length_ + 4;
  size_t per_write = std::max<size_t>(1, kWriteBuffer / record);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[per_write * record]);
  if (!buffer) return Status::kNoMemory;
  Run run;
  run.file_offset = file_size_;
  run.left = size;
  for (size_t done = 0; done < size;) {
    size_t n = std::min(per_write, size - done);
    char* out = buffer.get();
    for (size_t i = 0; i < n; ++i, out += record) {
      if (done + i + kPrefetchAhead < size) {
        Prefetch(keys_.get() + entries_[done + i + kPrefetchAhead].index * key_length_);
      }
      uint32_t index = entries_[done + i].index;
      std::memcpy(out, keys_.get() + index * key_length_, key_length_);
      ntx::Store32(reinterpret_cast<unsigned char*>(out + key_length_), first_recno + index);
    }
    if (!scratch_file_->Append(buffer.get(), n * record)) return Status::kNoTempFile;
    done += n;
  }
  file_size_ += uint64_t(size) * record;
  runs_.push_back(std::move(run));
  return Status::kOk;
}

KeySorter::Status KeySorter::StartMerge() {
  const size_t record = key_length_ + 4;
  size_t per_run = std::max(kMinRunBuffer, memory_budget_ / record / (runs_.size() + 1));
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    run.capacity = std::min<uint64_t>(per_run, std::max<uint64_t>(run.left, 1));
    run.buffer.reset(new (std::nothrow) char[run.capacity * record]);
    if (!run.buffer) return Status::kNoMemory;
    if (!Refill(run)) return Status::kNoTempFile;
    if (run.filled > 0) heap_.push_back(i);
  }
  for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
  return Status::kOk;
}

bool KeySorter::Refill(Run& run) {
  const size_t record = key_length_ + 4;
  size_t n = std::min<uint64_t>(run.capacity, run.left);
  run.pos = 0;
  run.filled = n;
  if (n == 0) return true;
  const size_t bytes = n * record;
  if (scratch_file_->ReadAt(run.file_offset, run.buffer.get(), bytes) != bytes) {
    run.filled = 0;
    return false;
  }
  run.file_offset += uint64_t(n) * record;
  run.left -= n;
  return true;
}

bool KeySorter::RunLess(size_t a, size_t b) const {
  const size_t record = key_length_ + 4;
  const Run& ra = runs_[a];
  const Run& rb = runs_[b];
  int c = std::memcmp(ra.buffer.get() + ra.pos * record, rb.buffer.get() + rb.pos * record,
                      key_length_);
  return c != 0 ? c < 0 : a < b;
}

void KeySorter::SiftDown(size_t at) {
  const size_t n = heap_.size();
  while (true) {
    size_t least = at;
    size_t left = 2 * at + 1;
    size_t right = left + 1;
    if (left < n && RunLess(heap_[left], heap_[least])) least = left;
    if (right < n && RunLess(heap_[right], heap_[least])) least = right;
    if (least == at) return;
    std::swap(heap_[at], heap_[least]);
    at = least;
  }
}

bool KeySorter::Next(const char** key, uint32_t* recno) {
  if (status_ != Status::kOk) return false;
  if (runs_.empty()) {
    if (next_entry_ >= chunk_size_) return false;
    // Keys are read in sorted order, so scattered over the chunk: fetch
    // ahead to overlap the cache misses.
    if (next_entry_ + kPrefetchAhead < chunk_size_) {
      Prefetch(keys_.get() + entries_[next_entry_ + kPrefetchAhead].index * key_length_);
    }
    uint32_t index = entries_[next_entry_++].index;
    *key = keys_.get() + index * key_length_;
    *recno = index + 1;
    return true;
  }
  const size_t record = key_length_ + 4;
  if (advance_top_) {
    advance_top_ = false;
    Run& top = runs_[heap_[0]];
    if (++top.pos == top.filled && !Refill(top)) {
      status_ = Status::kNoTempFile;
      return false;
    }
    if (top.filled == 0) {
      heap_[0] = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) SiftDown(0);
  }
  if (heap_.empty()) return false;
  const Run& top = runs_[heap_[0]];
  const char* at = top.buffer.get() + top.pos * record;
  *key = at;
  *recno = ntx::Load32(reinterpret_cast<const unsigned char*>(at + key_length_));
  advance_top_ = true;
  return true;
}

}  // namespace tabrin::data
