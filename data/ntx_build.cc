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
namespace {}  // namespace

Status WriteStatusOf(const Status& status, Status::Code otherwise) {
  const Status::Code code =
      status.code() == Status::Code::kNoSpace || status.code() == Status::Code::kQuota
          ? status.code()
          : otherwise;
  return Status(code, status.system_code(), status.file());
}

Status BuildNtx(Env& env, const std::string& path, std::string_view key_expression, int key_length,
                uint32_t record_count, const KeySource& key_of, const BuildOptions& options) {
  const size_t k = size_t(std::max(key_length, 0));
  const KeyRangeSource in_order = [&key_of, k](uint32_t first, uint32_t count, char* out) {
    for (uint32_t i = 0; i < count; ++i) key_of(first + i, out + size_t{i} * k);
  };
  BuildOptions one_thread;
  one_thread.memory_budget = options.memory_budget;
  return BuildNtx(env, path, key_expression, key_length, record_count, in_order, one_thread);
}

Status BuildNtx(Env& env, const std::string& path, std::string_view key_expression, int key_length,
                uint32_t record_count, const KeyRangeSource& keys_of, const BuildOptions& options) {
  if (key_length < 1 || key_length > ntx::kMaxKeySize ||
      key_expression.size() >= ntx::kKeyExpressionSize) {
    return Status::Code::kCannotCreate;
  }
  // The pending file is owned by this frame, so any return (or an exception
  // out of keys_of) removes what was made.
  try {
    Status created;
    std::unique_ptr<PendingFile> file = env.CreatePending(path, &created);
    if (!file) return Status(Status::Code::kCannotCreate, created.system_code(), path);
    if (Status s = BuildNtx(env, *file, key_expression, key_length, record_count, keys_of, options);
        s != Status::Code::kOk) {
      return s;
    }
    const Status committed = file->Commit();
    if (committed.ok()) return committed;
    // The name cannot be given (a folder in its place, say): the file cannot
    // be created, unless the file system ran out of room for the name.
    return WriteStatusOf(committed, Status::Code::kCannotCreate).Of(path);
  } catch (const std::bad_alloc&) {
    return Status::Code::kNoMemory;
  }
}

Status BuildNtx(Env& env, PendingFile& out, std::string_view key_expression, int key_length,
                uint32_t record_count, const KeyRangeSource& keys_of, const BuildOptions& options) {
  if (key_length < 1 || key_length > ntx::kMaxKeySize ||
      key_expression.size() >= ntx::kKeyExpressionSize) {
    return Status::Code::kCannotCreate;
  }
  // Every resource below is owned by an object on this frame, so any return
  // (or an exception out of keys_of) closes and removes what was made.
  try {
    KeySorter sorter(env, key_length, options.memory_budget, DirectoryOf(out.final_path()),
                     TreeFormattersFor(options.threads, /*sort_beside=*/true));
    if (Status s = sorter.Sort(record_count, keys_of, options.threads, options.read_through,
                               options.keys_of_records);
        !s.ok()) {
      return s;
    }
    if (Status s = WriteTree(out, key_expression, key_length, record_count, sorter,
                             TreeFormattersFor(options.threads, sorter.part_count() > 0));
        !s.ok()) {
      return s;
    }
    // On disk before it is named: a flush that fails is a write error, not
    // a name that cannot be given.
    const Status flushed = out.Flush();
    return flushed.ok() ? flushed : WriteStatusOf(flushed).Of(out.final_path());
  } catch (const std::bad_alloc&) {
    return Status::Code::kNoMemory;
  }
}

}  // namespace tabrin::data
