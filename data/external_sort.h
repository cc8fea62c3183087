// Sorting the (key, record number) pairs of an index build.
//
// Call order: construct, Sort once (it reads the key of every record
// 1..count through key_of, in record-number order), then Next until it
// returns false, then status() to learn whether the end was the true end.
//
// The order is the index order: keys compared as unsigned bytes over the
// whole key length, equal keys by ascending record number.
//
// Threads: the keys of a chunk are read in slices, one per thread, and
// spread by their first two bytes into buckets (each thread counts its own
// slice, so the spreading keeps record order within a bucket); the threads
// then take the buckets one by one and sort each as a chunk alone is
// sorted. The order is the same whatever the number of threads, and the
// memory too: the threads share the chunk.
//
// Memory: the pairs are sorted in memory while keys and sort entries (two
// per pair, for the radix sort) fit in `memory_budget` bytes. Past it, chunks of that size are
// sorted and written as runs to one scratch file in `temp_dir` (env.h) and then
// merged in one pass with a read buffer per run taken from the same budget. The scratch file
// disappears with the sorter, whatever way it ends.
#ifndef TABRIN_DATA_EXTERNAL_SORT_H_
#define TABRIN_DATA_EXTERNAL_SORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/env.h"
#include "data/ntx_build.h"

namespace tabrin::data {

class KeySorter {
 public:
  enum class Status {
    kOk,
    kNoMemory,    // the key buffer could not be allocated
    kNoTempFile,  // the scratch file could not be created, written or read
  };

  // REQUIRES: 1 <= key_length <= 256.
  KeySorter(int key_length, size_t memory_budget, std::string temp_dir);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Reads and sorts the keys of records 1..count. Call once.
  Status Sort(uint32_t count, const KeySource& key_of);
  // The same, reading the keys a range at a time; the keys of each chunk
  // are read and sorted on `threads` threads (the calling one among them),
  // all joined before it returns or throws. An exception thrown by keys_of
  // on any thread is thrown here. `read_through`, when set, is called on
  // this thread after each chunk with the last record read so far.
  Status Sort(uint32_t count, const KeyRangeSource& keys_of, unsigned threads,
              const std::function<void(uint32_t)>& read_through = {});

  // REQUIRES: Sort returned kOk. The next pair in order: *key points at
  // key_length bytes that stay valid until the next call. False at the end,
  // or when a run cannot be read back (status() is then kNoTempFile).
  bool Next(const char** key, uint32_t* recno);
  Status status() const { return status_; }

  // Whether the pairs went through runs on disk, and how many runs.
  size_t run_count() const;

  struct Entry;  // a sort entry (external_sort.cc)

 private:
  struct Run;

  bool AllocateChunk(size_t records);
  void ReadAndSortChunk(const KeyRangeSource& keys_of, uint32_t first, size_t size,
                        unsigned threads);
  void SortChunk(size_t size);
  void SortRange(Entry* a, Entry* scratch, size_t n, size_t depth);
  void InsertionSort(Entry* a, size_t n, size_t depth);
  Status WriteRun(size_t size, uint32_t first_recno, unsigned threads);
  Status StartMerge();
  bool Refill(Run& run);
  bool RunLess(size_t a, size_t b) const;
  bool Beats(size_t a, size_t b) const;
  size_t Play(size_t node);
  void Replay();

  const size_t key_length_;
  const size_t memory_budget_;
  const std::string temp_dir_;
  Status status_ = Status::kOk;

  // In memory: the keys of one chunk in record order and their sort entries.
  std::unique_ptr<char[]> keys_;
  std::unique_ptr<Entry[]> entries_;
  std::unique_ptr<Entry[]> scratch_;  // the radix sort's second buffer
  size_t chunk_size_ = 0;             // entries sorted in the chunk
  size_t next_entry_ = 0;             // in-memory reading position

  // On disk: the runs in one scratch file, and the merge's tournament tree
  // of run indices.
  std::unique_ptr<ScratchFile> scratch_file_;
  uint64_t file_size_ = 0;
  std::vector<Run> runs_;
  std::vector<size_t> tree_;
  bool advance_top_ = false;  // the record last returned is still at the top
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_EXTERNAL_SORT_H_
