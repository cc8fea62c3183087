// Sorting the (key, record number) pairs of an index build.
//
// Call order: construct, Sort once (it reads the key of every record
// 1..count through key_of, in record-number order; in parts, each once
// more through keys_of_records, part by part), then Next until it returns
// false, then status() to learn whether the end was the true end.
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
// disappears with the sorter, whatever way it ends. Given the keys of chosen
// records, and room in the budget for the record numbers, the sorter cuts
// the index order into parts instead (key_parts.h) and sorts them in
// memory one after another: no scratch file, no merge.
#ifndef TABRIN_DATA_EXTERNAL_SORT_H_
#define TABRIN_DATA_EXTERNAL_SORT_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/env.h"
#include "data/key_parts.h"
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
  // The scratch files of the runs are made through `env` in `temp_dir`.
  KeySorter(Env& env, int key_length, size_t memory_budget, std::string temp_dir);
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
  Status status() const { return status_; }

  // Whether the pairs went through runs on disk, and how many runs.
  size_t run_count() const;
  // Whether they were sorted in parts (and how many), not through runs.
  size_t part_count() const;

  struct Entry;  // a sort entry (external_sort.cc)

 private:
  struct Run;

  // Writes the keys of entries lo..lo+n-1 of a chunk to out.
  using ChunkFill = std::function<void(size_t lo, size_t n, char* out)>;

  bool AllocateChunk(size_t records);
  void ReadAndSortChunk(const ChunkFill& fill, size_t size, uint32_t first_recno,
                        const uint32_t* recnos, unsigned threads);
  bool SortInParts(uint32_t count, const KeyRangeSource& keys_of,
                   const KeyListSource& keys_of_records, unsigned threads,
                   const std::function<void(uint32_t)>& read_through);
  struct ChunkLoad;
  std::unique_ptr<ChunkLoad> NewLoad(ChunkFill fill, size_t size, uint32_t first_recno,
                                     const uint32_t* recnos);
  void Help(ChunkLoad& load);
  void DoPiece(ChunkLoad& load, int step, size_t piece);
  void PlaceBuckets(ChunkLoad& load);
  void StartLoading(size_t part);
  void TakeLoadedPart();
  void JoinLoaders();
  void SortChunk(size_t size);
  void SortRange(Entry* a, Entry* scratch, size_t n, size_t depth);
  void InsertionSort(Entry* a, size_t n, size_t depth);
  Status WriteRun(size_t size, unsigned threads);
  Status StartMerge();
  bool Refill(Run& run);
  bool RunLess(size_t a, size_t b) const;
  bool Beats(size_t a, size_t b) const;
  size_t Play(size_t node);
  void Replay();

  const size_t key_length_;
  const size_t memory_budget_;
  Env& env_;
  const std::string temp_dir_;
  Status status_ = Status::kOk;

  // In memory: the keys of one chunk in record order and their sort entries.
  std::unique_ptr<char[]> keys_;
  std::unique_ptr<Entry[]> entries_;
  std::unique_ptr<Entry[]> scratch_;  // the radix sort's second buffer
  size_t chunk_size_ = 0;             // entries sorted in the chunk
  size_t next_entry_ = 0;             // in-memory reading position

  // What Next reads: the whole chunk in memory, or the part part_.
  void Show(const char* keys, const Entry* entries, size_t size);
  const char* read_keys_ = nullptr;
  const Entry* read_entries_ = nullptr;

  // In parts: the split; the next part is read and sorted into keys_ and
  // entries_ on a thread of its own while Next reads the one before.
  std::unique_ptr<KeyParts> parts_;
  size_t part_ = 0;
  size_t loading_ = 0;
  bool pipelined_ = false;  // loading beside Next, not in it
  std::unique_ptr<ChunkLoad> load_;
  std::vector<std::thread> loaders_;
  std::unique_ptr<char[]> shown_keys_;  // when pipelined, the part Next reads
  std::unique_ptr<Entry[]> shown_entries_;
  KeyListSource keys_of_records_;
  std::function<void(uint32_t)> read_through_;
  unsigned threads_ = 1;
  uint32_t count_ = 0;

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
