// An open dBase III table file: header, fields and read-only access to the
// records.
//
// The file is held for exclusive use (env.h): opened read-write so that no
// other program may write it while we hold it, or read-only where write
// access is refused, but nothing is ever written: the records are read
// through a read-only mapping, and no call that could change the file or its
// times is made. A table with version byte 0x83 also holds its memo file the
// same way.
//
// Every record address is checked against the size of the file at the open:
// a header that counts more records than the file holds gives no bytes for
// those records, never an address outside the mapping. The passes over the
// whole table read the mapping. Single records (CopyRecord) are read from
// the mapping too, without a system call each, once a pass has read them
// all, and from the file until then: the system's entry of a page at its
// first read costs some times a read of the file (on Linux, and under Wine
// as well). A mapping that nothing guards against the loss of its file
// (FileMapping::guarded: every slot of the guard taken) is left to the
// passes, and single records are read from the file. A file that another
// program shrinks while it is open is noticed when a read finds its bytes
// gone (lost(), Shrunk()), through the mapping as through the file;
// records read from then on are refused.
#ifndef TABRIN_DATA_DBF_TABLE_H_
#define TABRIN_DATA_DBF_TABLE_H_

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "data/dbf_header.h"
#include "data/env.h"
#include "data/failure.h"

namespace tabrin::data {

class DbfTable {
 public:
  // Opens `base_name` + ".dbf" from the current directory (letter case of
  // the name ignored) through `env`, raising through `failures` with
  // `routine`:
  //   - the open error (os code 2 missing, 32 locked or access denied,
  //     otherwise errno), retried while the answer is retry;
  //   - corruption when the header cannot be read whole or its version is
  //     wrong, and when the descriptors cannot be read whole (retry reads
  //     again);
  //   - for version 0x83, the memo open error for `base_name` + ".dbt";
  //   - corruption once for a refused field, failing whatever the answer.
  // Nothing (and every file closed) on failure.
  static std::unique_ptr<DbfTable> Open(Env& env, std::string_view base_name,
                                        FailureHandler& failures, std::string_view routine);
  // The same checks and reports for a table file already open (a pending
  // file read back before it has a name: env.h), named `file_name` in the
  // reports. There is no open error to raise, and a memo file is not looked
  // for: the table is read from `file` alone, which it keeps.
  static std::unique_ptr<DbfTable> OpenFile(std::unique_ptr<ExclusiveFile> file,
                                            std::string_view file_name, FailureHandler& failures,
                                            std::string_view routine);
  ~DbfTable();
  DbfTable(const DbfTable&) = delete;
  DbfTable& operator=(const DbfTable&) = delete;

  const DbfHeader& header() const { return header_; }
  uint32_t record_count() const { return header_.record_count; }
  uint64_t record_length() const { return header_.record_length; }
  int field_count() const { return static_cast<int>(header_.fields.size()); }

  // Copies record r (1 <= r <= record_count()), record_length() bytes, to
  // `out`. False when the record does not lie wholly inside the file, or is
  // found gone (lost() is then true); the mapping and the file give the
  // same answer.
  bool CopyRecord(uint32_t r, char* out) const;
  // The same read, for reading records ahead of a walk, on any thread:
  // false on any failure, which it leaves to CopyRecord to find and report.
  // Through the mapping when the record ends before `mapped_end`
  // (AsideMappedEnd), else from the file; a record whose last byte reads
  // zero is read from the file too, as in CopyRecord. lost() stays as it
  // was, but for a read of the mapping that finds the record's bytes gone
  // (the file cut after AsideMappedEnd found it whole), which counts the
  // table lost as any read of the mapping does.
  // `reader`, when given, is a handle of the reading thread's own
  // (OpenReader) for the reads of the file.
  bool ReadAside(uint32_t r, char* out, uint64_t mapped_end, ExclusiveFile* reader) const;
  // A handle of its own on the table file for a thread that reads ahead
  // (ReadAside); null where the system gives none.
  std::unique_ptr<ExclusiveFile> OpenReader() const { return file_->OpenReader(); }
  // For a batch of records read ahead (ReadAside): the end of the bytes to
  // read through the mapping, 0 to read them from the file. Through the
  // mapping where it is guarded and where reading it costs less than
  // reading the file: each of the `count` records `probes` (records to be
  // read ahead), read through it first, had its page entered as part of a
  // large page (FileMapping::InLargePage); with no probes that is taken as
  // known. A table only partly in large pages is read from the file: a
  // small page entered through the mapping costs some times a read of the
  // file. The end is the file's end now, so that a record already cut from
  // the file is read from the file, which refuses it without counting the
  // table lost: a walk meets the loss only where it meets the record, as
  // when every record is read from the file. Asks the system for the size.
  uint64_t AsideMappedEnd(const uint32_t* probes, size_t count) const;
  // Whether CopyRecord reads the file, a system call each, rather than the
  // mapping.
  bool copies_from_file() const { return !reads_mapped(); }
  // Whether reads of the file from several threads at once (ReadAside)
  // run side by side (ExclusiveFile::reads_side_by_side).
  bool reads_side_by_side() const { return file_->reads_side_by_side(); }
  // Tells the system that record r is about to be copied (a hint for its
  // disk reads; nothing for a record outside the file).
  void WillCopy(uint32_t r) const;
  // Whether record r is in memory now, so that copying it would not wait for
  // the disk; false for a record outside the file, and where the system
  // cannot tell.
  bool InMemory(uint32_t r) const;
  // For the passes over the whole table (SequentialPass): record r's bytes
  // in the mapping, or nullptr when the record does not lie wholly inside
  // the file as it was at the open. Bytes gone from the file since then read
  // as zeros: a pass checks Shrunk() after its reads and then takes what it
  // read as lost.
  const char* Record(uint32_t r) const;
  // Whether every record that the header counts lay inside the file at the
  // open.
  bool complete() const { return complete_; }
  // Whether a read has found records gone from the file since the open (it
  // was truncated, or replaced by a shorter file). Cheap; sees the reads made
  // before it on this thread, and by threads joined since.
  bool lost() const {
    return lost_.load(std::memory_order_relaxed) || (map_ != nullptr && map_->faulted());
  }
  // lost(), or the file is now shorter than at the open (which a read of the
  // last, partly kept page cannot notice). Asks the system for the size.
  bool Shrunk() const;
  // Whether the table was opened without write access.
  bool read_only() const { return file_->read_only(); }

 private:
  friend class SequentialPass;
  DbfTable() = default;
  // Reads and checks the header and the descriptors of file_ (with the
  // memo file opened between them when `env` is given), then maps
  // the records. False (a report raised) when the table cannot be used.
  // `env` is null when there is no memo file to open.
  bool ReadStructure(Env* env, const std::string& table_name, const std::string& memo_name,
                     FailureHandler& failures, std::string_view routine);
  void MapRecords();
  // Whether single records are read from the mapping: it is guarded, and
  // a pass has read every record (SequentialPass::ReadAll).
  bool reads_mapped() const { return map_guarded_ && entered_.load(std::memory_order_relaxed); }

  DbfHeader header_;
  std::unique_ptr<ExclusiveFile> file_;
  std::unique_ptr<ExclusiveFile> memo_;
  std::unique_ptr<FileMapping> map_;
  uint64_t file_size_ = 0;
  bool complete_ = false;
  mutable std::atomic<bool> lost_{false};  // set by any thread of a pass
  // Whether a pass has read every record, and so entered every page into
  // the mapping.
  mutable std::atomic<bool> entered_{false};
  bool map_guarded_ = false;  // the mapping's guarded()
};

// One front-to-back pass over the records of a table, for the passes that
// read them all (the index build, the contains search): the system is told
// to read ahead for its time (the mapping and the file), and to read no
// more than is touched again afterwards, for the single records of the
// browse and the seek. The pages stay mapped: the next pass finds them in
// memory.
class SequentialPass {
 public:
  explicit SequentialPass(const DbfTable& table);
  ~SequentialPass();
  SequentialPass(const SequentialPass&) = delete;
  SequentialPass& operator=(const SequentialPass&) = delete;

  // Enters the pages of records first..first+count-1 (those inside the
  // file) into the mapping in bulk (FileMapping::Populate), unless a pass
  // that read every record came before: its pages are there. For a share
  // of the pass, before it is read; any of the pass's threads may call it.
  void Enter(uint32_t first, uint32_t count) const;
  // Says that the pass has read every record: from now on single records
  // are read from the mapping too.
  void ReadAll();

 private:
  const DbfTable& table_;
  const bool enter_;  // no pass that read every record came before
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_DBF_TABLE_H_
