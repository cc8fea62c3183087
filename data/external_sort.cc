#include "data/external_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tabrin::data {
namespace {

// Fewest records per chunk, so that even a tiny budget makes progress.
constexpr size_t kMinChunk = 16;
// How far ahead in sorted order keys are fetched into the cache.
constexpr size_t kPrefetchAhead = 16;
// Pairs of a block of the merge: few enough to take no room worth counting
// beside the runs' buffers, enough that a block's readers pay little to
// start on it.
constexpr size_t kMergedBlock = 1024;

}  // namespace

KeySorter::KeySorter(Env& env, int key_length, size_t memory_budget, std::string temp_dir,
                     unsigned reader_threads)
    : key_length_(size_t(key_length)),
      memory_budget_(memory_budget),
      env_(env),
      temp_dir_(std::move(temp_dir)),
      reader_threads_(reader_threads) {}

KeySorter::~KeySorter() = default;

Status KeySorter::Sort(uint32_t count, const KeySource& key_of) {
  const size_t k = key_length_;
  return Sort(
      count,
      [&key_of, k](uint32_t first, uint32_t n, char* out) {
        for (uint32_t i = 0; i < n; ++i) key_of(first + i, out + size_t{i} * k);
      },
      1);
}

Status KeySorter::Sort(uint32_t count, const KeyRangeSource& keys_of, unsigned threads,
                       const std::function<void(uint32_t)>& read_through,
                       const KeyListSource& keys_of_records) {
  threads = std::max(threads, 1u);
  const size_t per_record = key_length_ + 2 * sizeof(SortEntry);
  size_t chunk = std::max(kMinChunk, memory_budget_ / per_record);
  chunk = std::min<size_t>(chunk, count);
  if (chunk < count && keys_of_records) {
    parts_ = PartPipeline::Start(key_length_, memory_budget_, count, keys_of, keys_of_records,
                                 threads, reader_threads_, read_through);
    if (parts_) return status_ = Status();
  }
  chunk_ = std::make_unique<ChunkSorter>(key_length_);
  if (!chunk_->Allocate(std::max<size_t>(chunk, 1))) return status_ = Status::Code::kNoMemory;

  uint64_t next = 1;  // 64 bits: count may be UINT32_MAX
  while (true) {
    const uint64_t first = next;
    const size_t size = size_t(std::min<uint64_t>(chunk, uint64_t{count} + 1 - next));
    chunk_->ReadAndSort(
        [&keys_of, first](size_t lo, size_t n, char* out) {
          keys_of(uint32_t(first + lo), uint32_t(n), out);
        },
        size, uint32_t(first), nullptr, threads);
    next += size;
    if (read_through && size > 0) read_through(uint32_t(next - 1));
    const bool more = next <= count;
    if (!more && !runs_) {  // all in one chunk: Next reads it
      chunk_->ReleaseSortBuffer();
      return status_ = Status();
    }
    if (!runs_) runs_ = std::make_unique<RunMerger>(env_, key_length_, temp_dir_);
    if (Status s = runs_->AppendRun(chunk_->sorted(), threads); !s.ok()) {
      return status_ = s;
    }
    if (!more) break;
  }
  chunk_.reset();
  return status_ = runs_->StartMerge(memory_budget_);
}

bool KeySorter::Next(const char** key, uint32_t* recno) {
  while (next_ >= reading_.size) {
    if (!NextBlock(&reading_)) return false;
    next_ = 0;
  }
  // Keys are read in sorted order, so scattered over the chunk: fetch ahead
  // to overlap the cache misses.
  if (next_ + kPrefetchAhead < reading_.size) {
    __builtin_prefetch(reading_.key(next_ + kPrefetchAhead));
  }
  *key = reading_.key(next_);
  *recno = reading_.recno(next_);
  ++next_;
  return true;
}

bool KeySorter::NextBlock(SortedPairs* block) {
  if (!status_.ok()) return false;
  if (parts_) return parts_->NextPart(block);
  if (chunk_) {
    if (chunk_given_) return false;
    chunk_given_ = true;
    *block = chunk_->sorted();
    return true;
  }
  if (!merged_keys_) {
    merged_keys_ = std::make_unique<char[]>(kMergedBlock * key_length_);
    merged_entries_ = std::make_unique<SortEntry[]>(kMergedBlock);
  }
  size_t size = 0;
  const char* key;
  uint32_t recno;
  while (size < kMergedBlock && runs_->Next(&key, &recno)) {
    std::memcpy(merged_keys_.get() + size * key_length_, key, key_length_);
    merged_entries_[size] = SortEntry{0, uint32_t(size), recno};
    ++size;
  }
  status_ = runs_->status();
  if (size == 0 || !status_.ok()) return false;
  *block = SortedPairs{merged_keys_.get(), merged_entries_.get(), size, key_length_};
  return true;
}

}  // namespace tabrin::data
