// Sorting in parts of the index order (key_parts.h): the records are split
// by key range, and each part is then read again through keys_of_records
// and sorted in memory when its reader reaches it. No scratch file and no
// merge, for every key read twice.
//
// Threads: the first part is read and sorted on all threads. With two
// threads or more, each next part is read and sorted beside the reader of
// the part before (which takes room for two parts), on all threads but the
// reader's own and those it keeps busy, and the reader joins in as soon as
// it asks for the next part. On one thread a part is read when it is asked
// for.
//
// Memory: four bytes per record (five while the parts are cut), the keys
// and two sort entries per record of the largest part, and its keys and
// entries once more when reading beside.
#ifndef TABRIN_DATA_PART_PIPELINE_H_
#define TABRIN_DATA_PART_PIPELINE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "data/chunk_sort.h"
#include "data/key_parts.h"
#include "data/ntx_build.h"
#include "data/on_threads.h"

namespace tabrin::data {

class PartPipeline {
 public:
  // Cuts records 1..count into parts that fit `memory_budget` and sorts the
  // first. Null when they do not fit: the record numbers leave no room for
  // a part, or a part strays past its room, or memory is refused (the
  // caller then sorts another way, and nothing of this one is left).
  // Exceptions from the sources or read_through leave it with every thread
  // joined. read_through is called after each round of the cut and after
  // each part is read, with `count`. The reader of the parts keeps
  // `reader_threads` threads of its own busy while it reads a part: the next
  // part is then read beside it on that many fewer (one at least).
  static std::unique_ptr<PartPipeline> Start(size_t key_length, size_t memory_budget,
                                             uint32_t count, const KeyRangeSource& keys_of,
                                             const KeyListSource& keys_of_records, unsigned threads,
                                             unsigned reader_threads,
                                             const std::function<void(uint32_t)>& read_through);
  // Threads still reading a part (the reader stopped early) finish it first.
  ~PartPipeline();
  PartPipeline(const PartPipeline&) = delete;
  PartPipeline& operator=(const PartPipeline&) = delete;

  size_t part_count() const { return parts_.size(); }

  // The next part, sorted: the first on the first call. *part stays valid
  // until the next call. False after the last. An exception from
  // keys_of_records or read_through leaves it, every thread joined.
  bool NextPart(SortedPairs* part);

 private:
  PartPipeline(size_t key_length, uint32_t count, unsigned threads, unsigned beside_threads,
               KeyParts parts, const KeyListSource& keys_of_records,
               const std::function<void(uint32_t)>& read_through);

  void StartReading(size_t p);
  void FinishReading();

  const size_t key_length_;
  const uint32_t count_;
  const unsigned threads_;
  // Threads reading the next part beside its reader; 0: read when asked for.
  const unsigned beside_threads_;
  const KeyParts parts_;
  const KeyListSource keys_of_records_;
  const std::function<void(uint32_t)> read_through_;

  ChunkSorter sorter_;            // the part being read and sorted
  std::unique_ptr<char[]> keys_;  // beside: the part its reader has
  std::unique_ptr<SortEntry[]> entries_;
  SortedPairs taken_;   // the part its reader has
  size_t next_ = 0;     // the part NextPart gives next
  size_t reading_ = 0;  // the part sorter_ holds or reads
  std::unique_ptr<ChunkJob> job_;
  ThreadGroup readers_;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_PART_PIPELINE_H_
