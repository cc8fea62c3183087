// Sorting one chunk of (key, record number) pairs in memory: the keys are
// read into the chunk's buffer, spread by their first two bytes into
// buckets and each bucket is radix-sorted. The order is the index order:
// keys as unsigned bytes over the whole key length, equal keys by
// ascending record number.
//
// Threads: a chunk is read and sorted a piece at a time by whichever
// threads take part (a ChunkJob), each joining at any moment: the blocks
// are read and counted by bucket, spread into the buckets, then the
// buckets are sorted a few at a time. The order does not depend on which
// thread took which piece, nor on how many took part, and the memory is the
// chunk's alone: the threads share it.
//
// Memory: key_length + 2 * sizeof(SortEntry) bytes per record of capacity
// (the keys, and the radix sort's two buffers of entries).
#ifndef TABRIN_DATA_CHUNK_SORT_H_
#define TABRIN_DATA_CHUNK_SORT_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tabrin::data {

// A pair of a chunk: 8 key bytes as a big-endian number (the prefix the
// radix sort works on), the key's place in the chunk's buffer and its
// record number.
struct SortEntry {
  uint64_t prefix;
  uint32_t index;  // within the chunk
  uint32_t recno;  // in the room the alignment leaves anyway
};

// A sorted chunk as its reader sees it: entry i (in index order) has the
// key at keys + entries[i].index * key_length.
struct SortedPairs {
  const char* keys = nullptr;
  const SortEntry* entries = nullptr;
  size_t size = 0;
  size_t key_length = 0;

  const char* key(size_t i) const { return keys + size_t{entries[i].index} * key_length; }
  uint32_t recno(size_t i) const { return entries[i].recno; }
};

// Writes the keys of entries lo..lo+n-1 of a chunk to out, key_length
// bytes each.
using ChunkFill = std::function<void(size_t lo, size_t n, char* out)>;

class ChunkJob;

class ChunkSorter {
 public:
  // REQUIRES: 1 <= key_length <= 256.
  explicit ChunkSorter(size_t key_length) : key_length_(key_length) {}

  // Room for chunks of up to `records` pairs, replacing any held. False,
  // holding nothing, when memory is refused.
  bool Allocate(size_t records);
  void Release();
  size_t key_length() const { return key_length_; }

  // Reads the keys of entries 0..size-1 through fill (entry i is record
  // recnos[i], or first_recno + i without recnos) and sorts them, on
  // `threads` threads (the calling one among them). An exception from fill
  // is thrown here, every thread joined. REQUIRES: size <= the capacity.
  void ReadAndSort(const ChunkFill& fill, size_t size, uint32_t first_recno, const uint32_t* recnos,
                   unsigned threads);

  // The chunk last sorted; valid until the next read into this sorter.
  SortedPairs sorted() const { return {keys_.get(), entries_.get(), size_, key_length_}; }

  // Exchanges the sorted chunk's keys and entries with `keys` and
  // `entries` (room for as many records): the caller then holds the chunk
  // last sorted, and the sorter reads the next one into the other buffers.
  void HandOver(std::unique_ptr<char[]>& keys, std::unique_ptr<SortEntry[]>& entries);
  // Gives back the radix sort's second buffer while the sorted chunk is
  // read; the sorter reads no chunk after.
  void ReleaseSortBuffer() { scratch_.reset(); }

 private:
  friend class ChunkJob;

  void SortRange(SortEntry* a, SortEntry* scratch, size_t n, size_t depth) const;
  void InsertionSort(SortEntry* a, size_t n, size_t depth) const;

  const size_t key_length_;
  std::unique_ptr<char[]> keys_;  // in record order
  std::unique_ptr<SortEntry[]> entries_;
  std::unique_ptr<SortEntry[]> scratch_;  // the radix sort's second buffer
  size_t size_ = 0;                       // of the chunk last sorted
};

// One chunk being read and sorted into a ChunkSorter by threads that join
// at any moment. Each step is taken a piece at a time; the thread that
// finishes the last piece of a step opens the next. A piece that fails is
// kept for failure(); the pieces after it are counted but not done.
class ChunkJob {
 public:
  // REQUIRES: size <= the sorter's capacity; the sorter, fill and recnos
  // outlive the job.
  ChunkJob(ChunkSorter& sorter, ChunkFill fill, size_t size, uint32_t first_recno,
           const uint32_t* recnos);
  ChunkJob(const ChunkJob&) = delete;
  ChunkJob& operator=(const ChunkJob&) = delete;

  // Takes pieces until the chunk is sorted (or failed): on return, every
  // piece is done, whoever took it.
  void TakePiecesUntilSorted();
  // The first exception of any piece, once TakePiecesUntilSorted returned.
  std::exception_ptr failure() const { return failure_; }

 private:
  enum class Step { kReadAndCount, kSpreadIntoBuckets, kSortBuckets, kSorted };
  static constexpr size_t kStepCount = 3;

  size_t PiecesOf(Step s) const;
  void ReadAndCountBlock(size_t block);
  void SpreadBlock(size_t block);
  void SortBucketsOfPiece(size_t piece);
  void PlaceBuckets();

  ChunkSorter& sorter_;
  const ChunkFill fill_;
  const size_t size_;
  const uint32_t first_recno_;
  const uint32_t* const recnos_;  // entry i is record recnos_[i], or first_recno_ + i
  size_t blocks_ = 1;
  // counts_[b * kBuckets + bucket]: block b's entries in the bucket, then
  // where the block's next entry of the bucket goes.
  std::unique_ptr<uint32_t[]> counts_;
  std::vector<size_t> bucket_start_;
  // The sort's pieces: piece i sorts buckets [sort_from_[i], sort_from_[i + 1]),
  // about as many entries each (a bucket is never cut); sort_pieces_ of them.
  std::vector<size_t> sort_from_;
  size_t sort_pieces_ = 1;
  std::atomic<size_t> next_[kStepCount] = {};  // the next piece of each step
  std::atomic<size_t> done_[kStepCount] = {};  // pieces of each step finished
  std::atomic<Step> step_{Step::kReadAndCount};
  std::mutex mutex_;
  std::condition_variable stepped_;
  std::exception_ptr failure_;  // guarded by mutex_ until sorted
  std::atomic<bool> failed_{false};
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_CHUNK_SORT_H_
