// Building an NTX index file from the records of a table.
//
// Call order: BuildNtx reads every key once through `key_of` (records 1..n
// in record-number order), sorts the (key, record number) pairs in memory
// within `memory_budget` bytes or, past it, in sorted runs written to
// temporary files and merged, bulk-loads the B-tree bottom-up and writes it
// under a temporary name in the same directory as `path`, renamed to `path`
// only when complete. Whatever way the build ends, no temporary file and no
// partial index file is left behind.
#ifndef TABRIN_DATA_NTX_BUILD_H_
#define TABRIN_DATA_NTX_BUILD_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tabrin::data {

enum class BuildStatus {
  kOk,
  kCannotCreate,  // the index file (or its temporary) cannot be created
  kNoMemory,      // no memory for the key buffer
  kNoTempFile,    // a temporary file for the sort cannot be created or written
};

struct BuildOptions {
  size_t memory_budget = size_t{64} << 20;  // bytes for in-memory sorting
};

// Writes key of record `recno` (exactly key_length bytes) to `out`.
using KeySource = std::function<void(uint32_t recno, char* out)>;

BuildStatus BuildNtx(const std::string& path, std::string_view key_expression,
                     int key_length, uint32_t record_count, const KeySource& key_of,
                     const BuildOptions& options = {});

}  // namespace tabrin::data

#endif  // TABRIN_DATA_NTX_BUILD_H_
