// The index build: sort (external_sort.h), then bulk-load the B-tree
// (tree_writer.h) into a pending file that gets the index's name only when
// complete.
#include "data/ntx_build.h"

#include <algorithm>
#include <memory>
#include <new>

#include "data/env.h"
#include "data/external_sort.h"
#include "data/file_names.h"
#include "data/ntx_format.h"
#include "data/tree_writer.h"

namespace tabrin::data {
namespace {

// Why a created index file could not be written whole.
BuildStatus FromWriteStatus(const IoStatus& s) {
  switch (s.kind) {
    case IoStatus::Kind::kNoSpace:
      return BuildStatus::kDiskFull;
    case IoStatus::Kind::kQuota:
      return BuildStatus::kQuotaExceeded;
    default:
      return BuildStatus::kWriteFailed;
  }
}

BuildStatus FromSortStatus(KeySorter::Status s) {
  switch (s) {
    case KeySorter::Status::kOk:
      return BuildStatus::kOk;
    case KeySorter::Status::kNoMemory:
      return BuildStatus::kNoMemory;
    case KeySorter::Status::kNoTempFile:
      return BuildStatus::kNoTempFile;
  }
  return BuildStatus::kNoTempFile;
}

}  // namespace

BuildStatus BuildNtx(const std::string& path, std::string_view key_expression, int key_length,
                     uint32_t record_count, const KeySource& key_of, const BuildOptions& options) {
  const size_t k = size_t(std::max(key_length, 0));
  const KeyRangeSource in_order = [&key_of, k](uint32_t first, uint32_t count, char* out) {
    for (uint32_t i = 0; i < count; ++i) key_of(first + i, out + size_t{i} * k);
  };
  BuildOptions one_thread;
  one_thread.memory_budget = options.memory_budget;
  return BuildNtx(path, key_expression, key_length, record_count, in_order, one_thread);
}

BuildStatus BuildNtx(const std::string& path, std::string_view key_expression, int key_length,
                     uint32_t record_count, const KeyRangeSource& keys_of,
                     const BuildOptions& options) {
  if (key_length < 1 || key_length > ntx::kMaxKeySize ||
      key_expression.size() >= ntx::kKeyExpressionSize) {
    return BuildStatus::kCannotCreate;
  }
  // Every resource below is owned by an object on this frame, so any return
  // (or an exception out of keys_of) closes and removes what was made.
  try {
    IoStatus created;
    std::unique_ptr<PendingFile> file = Env::Default().CreatePending(path, &created);
    if (!file) return BuildStatus::kCannotCreate;
    KeySorter sorter(key_length, options.memory_budget, DirectoryOf(path),
                     TreeFormattersFor(options.threads, /*sort_beside=*/true));
    if (BuildStatus s = FromSortStatus(sorter.Sort(record_count, keys_of, options.threads,
                                                   options.read_through, options.keys_of_records));
        s != BuildStatus::kOk) {
      return s;
    }
    if (BuildStatus s = WriteTree(*file, key_expression, key_length, record_count, sorter,
                                  TreeFormattersFor(options.threads, sorter.part_count() > 0));
        s != BuildStatus::kOk) {
      return file->status().ok() ? s : FromWriteStatus(file->status());
    }
    if (file->Commit()) return BuildStatus::kOk;
    // The name cannot be given (a folder in its place, say): the file cannot
    // be created, unless the file system ran out of room for the name.
    const BuildStatus s = FromWriteStatus(file->status());
    return s == BuildStatus::kWriteFailed ? BuildStatus::kCannotCreate : s;
  } catch (const std::bad_alloc&) {
    return BuildStatus::kNoMemory;
  }
}

}  // namespace tabrin::data
