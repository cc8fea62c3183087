// The safe replacement of a rating table and its index in a directory.
//
// The new table and its index are written into pending files of the seam
// (data/env.h): no name at all where the system allows it, a hidden one
// otherwise. Both are flushed to disk, then, in this order:
//   1. the old index is removed (a stale index of the old table must never
//      stand beside the new one);
//   2. the new table takes the table's name, replacing the old;
//   3. the new index takes the index's name.
// A kill before step 1 leaves the old table and index as they were; after
// it, a table without an index, which tabrin indexes at its start. Files a
// killed run left under hidden names are removed by the next (Begin).
//
// An existing table is replaced only when asked. Its exclusive hold (the one
// tabrin takes) is taken first and kept to the end (see
// release_before_commit.h for Windows): a table that tabrin has open is
// never replaced, and tabrin cannot open the old table while it is being
// replaced.
#ifndef TABRIN_IMPORT_TABLE_REPLACEMENT_H_
#define TABRIN_IMPORT_TABLE_REPLACEMENT_H_

#include <memory>
#include <string>
#include <string_view>

#include "data/env.h"
#include "data/status.h"

namespace tabrin::import {

class TableReplacement {
 public:
  // Prepares the replacement of `table_path` and `index_path`. Null with
  // *error set (one line, naming the file) when the table exists and
  // `replace` is false, when another program holds it, or when the new
  // table cannot be started; nothing has been touched then.
  static std::unique_ptr<TableReplacement> Begin(data::Env& env, const std::string& table_path,
                                                 const std::string& index_path, bool replace,
                                                 std::string* error);
  ~TableReplacement();
  TableReplacement(const TableReplacement&) = delete;
  TableReplacement& operator=(const TableReplacement&) = delete;

  // The new table, to be written whole before BuildIndex.
  data::PendingFile& table() { return *table_; }
  // Builds the index of the new table on `key_text` into a pending index,
  // as the program builds it. False with *error set when it cannot.
  bool BuildIndex(std::string_view key_text, std::string* error);
  // The flushes and steps 1-3 above. False with *error set at the first
  // that fails (the steps before it stand).
  bool Commit(std::string* error);

 private:
  TableReplacement(data::Env& env, std::string table_path, std::string index_path)
      : env_(env), table_path_(std::move(table_path)), index_path_(std::move(index_path)) {}

  data::Env& env_;
  std::string table_path_;
  std::string index_path_;
  std::unique_ptr<data::ExclusiveFile> old_table_;  // held while it is replaced
  std::unique_ptr<data::PendingFile> table_;
  std::unique_ptr<data::PendingFile> index_;
};

// Why the system (or the index build) refused, in words for a message
// ("the disk is full").
std::string StatusText(const data::Status& status);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TABLE_REPLACEMENT_H_
