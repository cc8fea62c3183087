// Building an NTX index file from the records of a table.
//
// Call order: BuildNtx reads every key once through `key_of` (records 1..n
// in record-number order), sorts the (key, record number) pairs in memory
// within `memory_budget` bytes or, past it, in sorted runs written to
// temporary files and merged (or, given the keys of chosen records, in
// parts of the index order sorted one after another), bulk-loads the
// B-tree bottom-up and writes it under a temporary name in the same
// directory as `path`, renamed to `path` only when complete. Whatever way
// the build ends, no temporary file and no partial index file is left
// behind. The form that takes a PendingFile writes into it and leaves the
// Commit to its caller (the importer commits a table and its index
// together).
//
// Temporary files (the sort's runs and the index itself until it is
// complete) live in the index's directory and are the scratch and pending
// files of the Env given (env.h): they have no name at all where the system allows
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

#include "data/env.h"

namespace tabrin::data {

// The answers of a build (status.h): kOk; kCannotCreate when the index file
// cannot be made or named, or the arguments cannot be written in the
// format; kNoMemory for the key buffer; kNoTempFile when a scratch file of
// the sort cannot be made or written; kNoSpace, kQuota or kIoError when
// the index file was made but could not be written or flushed whole
// (nothing of it is left behind), with the system's code and the file.

// A failure to write or flush a file of the build, from the seam's answer:
// kNoSpace and kQuota kept, any other code becomes `otherwise`; the
// system's code and the file kept.
Status WriteStatusOf(const Status& status, Status::Code otherwise = Status::Code::kIoError);

// Writes key of record `recno` (exactly key_length bytes) to `out`.
using KeySource = std::function<void(uint32_t recno, char* out)>;

// Writes the keys of records first..first+count-1 to `out`, key_length
// bytes each, one after another. With more than one thread it is called
// from several threads at once, for ranges that do not overlap.
using KeyRangeSource = std::function<void(uint32_t first, uint32_t count, char* out)>;

// Writes the keys of records recnos[0..n) (ascending, each in 1..count) to
// `out`, key_length bytes each, in that order. Called from several threads
// at once, for lists that do not overlap.
using KeyListSource = std::function<void(const uint32_t* recnos, size_t n, char* out)>;

struct BuildOptions {
  // Bytes for in-memory sorting: each pair takes key_length + 32 bytes. Past
  // it the sort writes runs and merges them, or sorts in parts (below). The
  // default keeps 1,500,000 keys of 32 bytes in memory, and a build of
  // 10,000,000 in parts within 128 MiB (up to 20,000,000 go in parts).
  size_t memory_budget = size_t{96} << 20;
  // Threads of the build (the caller's own among them), for the builds
  // that take a KeyRangeSource. They read and sort the keys: the keys of
  // one chunk of the budget are read and sorted by all of them together,
  // so the memory bound does not change with the number. While the tree is
  // written, some of them format its pages beside the one that writes them
  // (TreeFormattersFor, tree_writer.h), and in parts the rest read the next
  // part beside. The bytes written are the same whatever the number.
  unsigned threads = 1;
  // For a KeyRangeSource: called on the calling thread, with numbers that
  // never fall, once every key of records 1..recno has been read (and the
  // threads that read them joined). An exception it throws leaves BuildNtx
  // as one from keys_of does.
  std::function<void(uint32_t recno)> read_through = nullptr;
  // For a KeyRangeSource: the keys of chosen records.
  // When set, and four bytes per record fit in the budget beside the keys
  // of one part, the records are first split by key range into parts, each
  // then read again and sorted in memory as the tree is written: no runs on
  // disk and no merge, for every key read twice. read_through is then also
  // called after each part's reads, with the record count.
  KeyListSource keys_of_records = nullptr;
};

// kCannotCreate, without touching `path`, when key_length is outside 1..256,
// key_expression has 256 bytes or more, or the tree would need page offsets
// beyond 32 bits. No exception leaves BuildNtx except one thrown by key_of
// (and then, too, nothing is left behind). This form reads the keys one at a
// time, in record-number order, on the calling thread; options.threads and
// options.read_through are not used.
Status BuildNtx(Env& env, const std::string& path, std::string_view key_expression, int key_length,
                uint32_t record_count, const KeySource& key_of, const BuildOptions& options = {});

// The same with keys read a range at a time, on options.threads threads.
// Every thread is joined before it returns, whatever way the build ends; an
// exception thrown by keys_of on any thread leaves BuildNtx on the calling
// thread (nothing left behind).
Status BuildNtx(Env& env, const std::string& path, std::string_view key_expression, int key_length,
                uint32_t record_count, const KeyRangeSource& keys_of, const BuildOptions& options);

// The same written into `out`, which must be empty, and flushed (env.h) but
// not committed: the caller commits it (or drops it) when kOk. The sort's
// scratch files go in the directory of out.final_path(). kCannotCreate for
// the arguments above (nothing written); kNoSpace, kQuota or kIoError when
// `out` cannot be written or flushed, with the system's code and
// out.final_path().
Status BuildNtx(Env& env, PendingFile& out, std::string_view key_expression, int key_length,
                uint32_t record_count, const KeyRangeSource& keys_of, const BuildOptions& options);

}  // namespace tabrin::data

#endif  // TABRIN_DATA_NTX_BUILD_H_
