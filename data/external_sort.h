// Sorting the (key, record number) pairs of an index build.
//
// Call order: construct, Sort once (it reads the key of every record
// 1..count through key_of, in record-number order; in parts, each once
// more through keys_of_records, part by part), then Next (a pair at a
// time) or NextBlock (a block of pairs at a time) until it returns false,
// then status() to learn whether the end was the true end.
//
// The order is the index order: keys compared as unsigned bytes over the
// whole key length, equal keys by ascending record number.
//
// Three ways, one order, chosen by the budget:
// - All pairs in memory, while keys and sort entries (two per pair, for the
//   radix sort) fit in `memory_budget` bytes: one chunk (chunk_sort.h).
// - In parts of the index order (part_pipeline.h), given the keys of chosen
//   records and room in the budget for the record numbers beside a part:
//   each part sorted in memory when Next reaches it (on two threads or
//   more, the next read beside); a part is a block.
// - Otherwise in runs (run_merge.h): chunks of the budget's size sorted and
//   written to one scratch file in `temp_dir`, merged in one pass; the
//   merged pairs come 1024 to a block.
//
// Threads: every chunk and part is read and sorted by all `threads`
// threads together (chunk_sort.h), so the order is the same whatever the
// number of threads, and the memory too: the threads share the chunk. Only
// the next part, read beside the reader, leaves out the reader's own
// threads.
#ifndef TABRIN_DATA_EXTERNAL_SORT_H_
#define TABRIN_DATA_EXTERNAL_SORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "data/chunk_sort.h"
#include "data/env.h"
#include "data/ntx_build.h"
#include "data/part_pipeline.h"
#include "data/run_merge.h"
#include "data/status.h"

namespace tabrin::data {

class KeySorter {
 public:
  // REQUIRES: 1 <= key_length <= 256.
  // The scratch files of the runs are made through `env` in `temp_dir`.
  // The reader of the sorted pairs keeps `reader_threads` threads of its
  // own busy beside the calling one while it reads a block (the tree
  // writer's page formatters): in parts, the next part is read beside it on
  // that many fewer.
  KeySorter(Env& env, int key_length, size_t memory_budget, std::string temp_dir,
            unsigned reader_threads = 0);
  ~KeySorter();
  KeySorter(const KeySorter&) = delete;
  KeySorter& operator=(const KeySorter&) = delete;

  // Reads and sorts the keys of records 1..count. Call once. kNoMemory
  // when the chunk's buffers cannot be allocated; kNoTempFile (with the
  // system's code) when the runs' scratch file cannot be made or written.
  Status Sort(uint32_t count, const KeySource& key_of);
  // The same, reading the keys a range at a time; the keys of each chunk
  // are read and sorted on `threads` threads (the calling one among them),
  // all joined before it returns or throws. An exception thrown by keys_of
  // on any thread is thrown here. `read_through`, when set, is called on
  // this thread after each chunk with the last record read so far.
  //
  // With keys_of_records, and the budget room for four bytes per record
  // beside the keys of a part, the records are split by key range into
  // parts (key_parts.h) instead of runs, and each part is read again
  // through keys_of_records and sorted in memory when Next reaches it:
  // read_through is then called once more after each part, with `count`.
  Status Sort(uint32_t count, const KeyRangeSource& keys_of, unsigned threads,
              const std::function<void(uint32_t)>& read_through = {},
              const KeyListSource& keys_of_records = {});

  // REQUIRES: Sort returned kOk. The next pair in order: *key points at
  // key_length bytes that stay valid until the next call. False at the end,
  // or when a run cannot be read back (status() is then kNoTempFile).
  // With parts, the call that reaches a part reads and sorts it: an
  // exception from keys_of_records or read_through leaves Next, every
  // thread joined.
  bool Next(const char** key, uint32_t* recno);
  // The same a block at a time, for a reader that takes the pairs of a
  // block in any order or on several threads: *block (the pairs in order)
  // stays valid until the next call. Use Next or NextBlock, not both.
  bool NextBlock(SortedPairs* block);
  Status status() const { return status_; }

  // Whether the pairs went through runs on disk, and how many runs.
  size_t run_count() const { return runs_ ? runs_->run_count() : 0; }
  // Whether they were sorted in parts (and how many), not through runs.
  size_t part_count() const { return parts_ ? parts_->part_count() : 0; }

 private:
  const size_t key_length_;
  const size_t memory_budget_;
  Env& env_;
  const std::string temp_dir_;
  const unsigned reader_threads_;
  Status status_;

  // Exactly one of these holds the sorted pairs after Sort.
  std::unique_ptr<ChunkSorter> chunk_;
  std::unique_ptr<PartPipeline> parts_;
  std::unique_ptr<RunMerger> runs_;

  bool chunk_given_ = false;  // the one chunk, by NextBlock
  // Through runs: the block of merged pairs NextBlock gives.
  std::unique_ptr<char[]> merged_keys_;
  std::unique_ptr<SortEntry[]> merged_entries_;

  // The block Next reads, and its reading position.
  SortedPairs reading_;
  size_t next_ = 0;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_EXTERNAL_SORT_H_
