// Sorted runs on disk and their merge, for a sort whose pairs do not fit in
// memory: each sorted chunk is appended as a run to one scratch file in
// `temp_dir` (env.h), and the runs are then merged in one pass through a
// tournament tree, with a read buffer per run taken from the budget. The
// scratch file disappears with the merger, whatever way it ends.
//
// Order: runs must be appended in record-number order (run r's records
// before run r + 1's), each sorted in the index order; among equal keys
// the lower run then holds the lower record number, and the merge breaks
// ties by run.
//
// File layout: the runs one after another, each a sequence of records of
// key_length bytes of key followed by the u32 record number (little-endian).
#ifndef TABRIN_DATA_RUN_MERGE_H_
#define TABRIN_DATA_RUN_MERGE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/chunk_sort.h"
#include "data/env.h"
#include "data/status.h"

namespace tabrin::data {

class RunMerger {
 public:
  // REQUIRES: 1 <= key_length <= 256. The scratch file is made through
  // `env`.
  RunMerger(Env& env, size_t key_length, std::string temp_dir);
  ~RunMerger();
  RunMerger(const RunMerger&) = delete;
  RunMerger& operator=(const RunMerger&) = delete;

  // Writes `chunk` as the next run, its records gathered on `threads`
  // threads. The first call creates the scratch file. kNoMemory when a
  // buffer cannot be allocated; kNoTempFile, with the system's code, when
  // the scratch file cannot be created or written.
  Status AppendRun(const SortedPairs& chunk, unsigned threads);
  // After the last run: gives each run its read buffer from
  // `memory_budget` and plays the first tournament. Fails as AppendRun
  // (kNoTempFile for a run that cannot be read back).
  Status StartMerge(size_t memory_budget);

  // REQUIRES: StartMerge returned kOk. The next pair in order: *key points
  // at key_length bytes valid until the next call. False at the end, or
  // when a run cannot be read back (status() is then kNoTempFile).
  bool Next(const char** key, uint32_t* recno);
  Status status() const { return status_; }

  size_t run_count() const;

 private:
  struct Run;

  bool Refill(Run& run);
  bool RunLess(size_t a, size_t b) const;
  bool Beats(size_t a, size_t b) const;
  size_t BuildTournamentBelow(size_t node);
  void RematchTopRun();

  Env& env_;
  const size_t key_length_;
  const size_t record_;  // bytes of a run record
  const std::string temp_dir_;
  Status status_;
  std::unique_ptr<ScratchFile> file_;
  uint64_t file_size_ = 0;
  std::vector<Run> runs_;
  // The tournament: run r is leaf runs_.size() + r, node n's children are
  // 2n and 2n + 1, each node below the top keeps the loser of the match
  // played there and tree_[0] the overall winner.
  std::vector<size_t> tree_;
  bool advance_top_ = false;  // the record last returned is still at the top
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_RUN_MERGE_H_
