// An open dBase III table file: header, fields and read-only access to the
// records.
//
// The file is opened read-write (so that no other program may write it while
// we hold it) under an exclusive non-blocking flock, but nothing is ever
// written: the records are read through a read-only shared mapping, and no
// call that could change the file or its times is made. A table with version
// byte 0x83 also holds its memo file open and locked the same way.
//
// Every record address is checked against the real size of the file: a
// header that counts more records than the file holds yields nullptr for
// those records, never an address outside the mapping.
#ifndef TABRIN_DATA_DBF_TABLE_H_
#define TABRIN_DATA_DBF_TABLE_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/dbf_header.h"
#include "data/failure.h"

namespace tabrin::data {

class DbfTable {
 public:
  // Opens `base_name` + ".dbf" from the current directory (letter case of
  // the name ignored), raising through `failures` with `routine`:
  //   - the open error (os code 2 missing, 32 locked or access denied,
  //     otherwise errno), retried while the answer is retry;
  //   - corruption when the header cannot be read whole or its version is
  //     wrong, and when the descriptors cannot be read whole (retry reads
  //     again);
  //   - for version 0x83, the memo open error for `base_name` + ".dbt";
  //   - corruption once for a refused field, failing whatever the answer.
  // Nothing (and every file closed) on failure.
  static std::unique_ptr<DbfTable> Open(std::string_view base_name, FailureHandler& failures,
                                        std::string_view routine);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const DbfHeader& header() const { return header_; }
  uint32_t record_count() const { return header_.record_count; }
  uint64_t record_length() const { return header_.record_length; }
  int field_count() const { return static_cast<int>(header_.fields.size()); }

  // The bytes of record r (1 <= r <= record_count()), record_length() long,
  // or nullptr when the record does not lie wholly inside the file.
  const char* Record(uint32_t r) const;
  // Whether every record that the header counts lies inside the file.
  bool complete() const { return complete_; }

 private:
  friend class SequentialPass;
  DbfTable() = default;
  bool MapRecords();

  DbfHeader header_;
  int fd_ = -1;
  int memo_fd_ = -1;
  const char* map_ = nullptr;
  uint64_t file_size_ = 0;
  bool complete_ = false;
};

// One front-to-back pass over the records of a table, for the passes that
// read them all (the index build, the contains search). The kernel is told to
// read ahead, and the pages already passed are dropped from this process's
// resident set as the pass moves on: a table of a gigabyte then costs a few
// megabytes of resident memory instead of its whole size. A table of up to
// 128 MiB is left alone: it is cheap to hold, and the next pass finds it
// mapped. Only residency changes: the file's cache keeps the pages, every
// pointer stays valid, and a page touched again is simply mapped again.
class SequentialPass {
 public:
  explicit SequentialPass(const DbfTable& table);
  // Drops what the pass covered (through the record read last), and ends
  // the read-ahead hint.
  ~SequentialPass();
  SequentialPass(const SequentialPass&) = delete;
  SequentialPass& operator=(const SequentialPass&) = delete;

  // Records before `r` have been read and `r` is being read; called with
  // rising `r` >= 1. Cheap: it acts only once a few megabytes have been
  // passed.
  void PassedTo(uint32_t r) {
    reading_ = r;
    if (r >= next_release_) Release(r);
  }

 private:
  void Release(uint32_t r);
  void DropBefore(uint64_t byte);

  const DbfTable& table_;
  bool active_ = true;  // false for a table small enough to stay resident
  uint32_t reading_ = 0;
  uint64_t released_ = 0;      // bytes of the mapping dropped so far
  uint32_t next_release_ = 0;  // the record at which to drop again
  uint32_t records_per_step_ = 0;
};

// The operating-system code reported when opening a file failed with errno
// `err`: 2 for a missing file or folder, 32 for a file in use or access
// denied, otherwise `err` itself.
int OpenFailureCode(int err);

// Opens `path` read-write with an exclusive non-blocking flock. The file
// descriptor, or -1 with *os_code set as OpenFailureCode says.
int OpenExclusive(const std::string& path, int* os_code);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_DBF_TABLE_H_
