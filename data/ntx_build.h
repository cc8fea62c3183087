// Building an NTX index file from the records of a table.
//
// Call order: BuildNtx reads every key once through `key_of` (records 1..n
// in record-number order), sorts the (key, record number) pairs in memory
// within `memory_budget` bytes or, past it, in sorted runs written to
// temporary files and merged, bulk-loads the B-tree bottom-up and writes it
// under a temporary name in the same directory as `path`, renamed to `path`
// only when complete. Whatever way the build ends, no temporary file and no
// partial index file is left behind.
//
// Temporary files (the sort's runs and the index itself until it is
// complete) live in the index's directory and are the seam's scratch and
// pending files (env.h): they have no name at all where the system allows
// it, so even a kill leaves nothing. Where it does not, a hidden name is used
// instead, which a kill in the middle of the build can leave behind; never
// the index's own name.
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
  kCannotCreate,  // the index file (its temporary) cannot be created, or the
                  // arguments cannot be written in the format
  kNoMemory,      // no memory for the key buffer
  kNoTempFile,    // a temporary file for the sort cannot be created or written
  // The index file was created but could not be written whole (nothing of
  // it is left behind):
  kDiskFull,       // no space left on its file system
  kQuotaExceeded,  // the user's quota is used up
  kWriteFailed,    // any other write error
};

struct BuildOptions {
  // Bytes for in-memory sorting: each pair takes key_length + 32 bytes. Past
  // it the sort writes runs and merges them. The default keeps 1,000,000
  // keys of 32 bytes in memory and a build of 10,000,000 well within 256 MiB.
  size_t memory_budget = size_t{64} << 20;
};

// Writes key of record `recno` (exactly key_length bytes) to `out`.
using KeySource = std::function<void(uint32_t recno, char* out)>;

// kCannotCreate, without touching `path`, when key_length is outside 1..256,
// key_expression has 256 bytes or more, or the tree would need page offsets
// beyond 32 bits. No exception leaves BuildNtx except one thrown by key_of
// (and then, too, nothing is left behind).
BuildStatus BuildNtx(const std::string& path, std::string_view key_expression, int key_length,
                     uint32_t record_count, const KeySource& key_of,
                     const BuildOptions& options = {});

}  // namespace tabrin::data

#endif  // TABRIN_DATA_NTX_BUILD_H_
