// Building the name index of a table: the one build that both the program
// (WorkArea::BuildIndex) and the importer make, so that the index of a
// table is the same bytes whoever builds it.
//
// The key expression's field is read from every record the header counts,
// front to back in one pass on all cores (as many as the system gives the
// process, up to kMaxIndexBuildThreads), sorted and written as an NTX file
// (ntx_build.h) into a pending file that the caller commits. A key is the
// field's first kMaxIndexKeyLength bytes at most.
#ifndef TABRIN_DATA_TABLE_INDEX_BUILD_H_
#define TABRIN_DATA_TABLE_INDEX_BUILD_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "data/dbf_table.h"
#include "data/env.h"
#include "data/key_expression.h"
#include "data/locate_contains.h"
#include "data/ntx_build.h"

namespace tabrin::data {

inline constexpr size_t kMaxIndexKeyLength = 256;
// Past this many, more threads for the index build only add overhead: the
// tree is written on one thread, and the passes over the table are bound
// by memory.
inline constexpr unsigned kMaxIndexBuildThreads = 16;

// The key computation that `expression` describes over the fields of
// `table`, keys of `key_length` bytes, or nothing when the expression names
// no field of it.
std::optional<KeySpec> KeySpecFor(const DbfTable& table, const KeyExpression& expression,
                                  size_t key_length);

// Whether the index of `table` on `key_text` can be built: kOk, or
// kUnusableKey, kKeyWidth or kTableIncomplete as below. Reads nothing but
// the header.
Status CheckTableIndex(const DbfTable& table, std::string_view key_text);

// Builds the index of `table` on `key_text` (a key expression) into `out`,
// which must be empty, and flushes it without committing it. kOk, or why
// not:
//   - kUnusableKey, kKeyWidth, kTableIncomplete before anything is read or
//     written;
//   - kTableLost when the table shrank under the pass (the records read
//     since are zeros: table.Shrunk() is then true);
//   - the BuildNtx answers (kNoMemory, kNoTempFile, kDiskFull, ...).
// `env` gives the processor count and the sort's scratch files.
Status BuildTableIndex(Env& env, const DbfTable& table, std::string_view key_text,
                       PendingFile& out);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_TABLE_INDEX_BUILD_H_
