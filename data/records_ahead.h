// The records a walk of the controlling order is about to meet, read ahead
// of it side by side.
//
// Until a pass has entered the table's pages, each record a walk meets is
// read from the file with a system call of its own (dbf_table.h), and a
// walk of thousands of entries waits for them one after another. The
// index's next entries are known ahead of the walk (NtxIndex::Peek): their
// records are read here on several threads at once, and the walk takes
// their bytes as it meets them, from the mapping where that costs less
// than the file (DbfTable::AsideMappedEnd: asked at the first batch, and
// kept for the walk), and otherwise from the file, each thread through a
// handle of its own (DbfTable::OpenReader). Only bytes: the walk itself, what it tests
// and where it stops, is unchanged, and a record read ahead that failed is
// read again by the walk, which then finds and reports the failure as
// always.
#ifndef TABRIN_DATA_RECORDS_AHEAD_H_
#define TABRIN_DATA_RECORDS_AHEAD_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "data/dbf_table.h"
#include "data/on_threads.h"

namespace tabrin::data {

class RecordsAhead {
 public:
  // Reads records of `table` on up to `threads` threads of `workers` (the
  // caller's among them); both must outlive this.
  RecordsAhead(const DbfTable& table, Workers& workers, unsigned threads)
      : table_(table), workers_(workers), threads_(threads) {}

  // Record r's bytes (record_length() of them) when r is among the records
  // read ahead and not yet taken; the records before it are dropped. Null
  // otherwise, and for a record whose read ahead failed.
  const char* Take(uint32_t r);
  // Whether every record read ahead has been taken or dropped.
  bool empty() const { return next_ >= recnos_.size(); }
  // Reads the records `recnos` (in the walk's order) in place of those read
  // before. Numbers outside the table are kept, without bytes.
  void Read(std::vector<uint32_t> recnos);
  // Whether reading ahead gains anything here: the batches are read
  // through the mapping, or reads of the file run side by side
  // (DbfTable::reads_side_by_side). Known once a batch is read; true
  // until then.
  bool gains() const { return mapped_.value_or(true) || table_.reads_side_by_side(); }

 private:
  const DbfTable& table_;
  Workers& workers_;
  unsigned threads_;
  std::vector<uint32_t> recnos_;
  std::vector<char> bytes_;  // record i's at i * record_length()
  std::vector<char> read_;   // whether record i's read ahead succeeded
  size_t next_ = 0;          // the first not yet taken
  // Whether the batches are read through the mapping; unknown before the
  // first.
  std::optional<bool> mapped_;
  // The handles of the threads after the caller's, for the batches read
  // from the file; opened with the first such batch.
  std::vector<std::unique_ptr<ExclusiveFile>> readers_;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_RECORDS_AHEAD_H_
