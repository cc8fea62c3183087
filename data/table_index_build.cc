#include "data/table_index_build.h"

#include <algorithm>

namespace tabrin::data {

std::optional<KeySpec> KeySpecFor(const DbfTable& table, const KeyExpression& expression,
                                  size_t key_length) {
  const auto& fields = table.header().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != expression.field) continue;
    KeySpec spec;
    spec.offset = table.header().field_offsets[i];
    spec.width = static_cast<uint64_t>(fields[i].width);
    spec.key_length = key_length;
    spec.upper = expression.upper;
    return spec;
  }
  return std::nullopt;
}

namespace {

// The key of the index of `table` on `key_text`, or why there is none.
Status KeyOfIndex(const DbfTable& table, std::string_view key_text, KeySpec* key) {
  std::optional<KeyExpression> expression = ParseKeyExpression(key_text);
  if (!expression) return Status::Code::kUnusableKey;
  std::optional<KeySpec> spec = KeySpecFor(table, *expression, 0);
  if (!spec) return Status::Code::kUnusableKey;
  spec->key_length = static_cast<size_t>(std::min<uint64_t>(spec->width, kMaxIndexKeyLength));
  if (spec->key_length == 0) return Status::Code::kKeyWidth;
  // The build reads every record the header counts; those beyond the end
  // of the file cannot be read.
  if (!table.complete()) return Status::Code::kTableIncomplete;
  *key = *spec;
  return Status::Code::kOk;
}

}  // namespace

Status CheckTableIndex(const DbfTable& table, std::string_view key_text) {
  KeySpec key;
  return KeyOfIndex(table, key_text, &key);
}

Status BuildTableIndex(Env& env, const DbfTable& table, std::string_view key_text,
                       PendingFile& out) {
  KeySpec key;
  if (Status s = KeyOfIndex(table, key_text, &key); s != Status::Code::kOk) return s;

  // The keys are read front to back, a chunk at a time, each chunk by all
  // cores: one pass over the table. A table shrunk under the pass ends the
  // build (BuildNtx leaves nothing behind when read_through throws); the
  // threads' reads are seen here once each chunk's threads are joined.
  //
  // It ends it by an exception, not a status: read_through is called from
  // deep inside the sort (after each round of the parts' cut, which is a
  // constructor, and as the tree writer reaches each part), where a status
  // would have to be carried up through the sorter's parts and the tree
  // writer for this one caller. Each of them already leaves cleanly on an
  // exception from the key sources, every thread joined; it is turned into
  // the status here, and goes no further.
  struct TableLost {};
  SequentialPass pass(table);
  const uint32_t count = table.record_count();
  const KeyRangeSource keys_of = [&table, &key](uint32_t first, uint32_t n, char* out_keys) {
    for (uint32_t i = 0; i < n; ++i, out_keys += key.key_length) {
      key.CopyKey(table.Record(first + i), out_keys);
    }
  };
  BuildOptions options;
  options.threads = std::clamp(env.Processors(), 1u, kMaxIndexBuildThreads);
  // The table's pages stay in memory after the first pass, so reading the
  // keys of chosen records again is cheaper than runs on disk and a merge.
  // The records are far apart: their fields are fetched ahead, so that
  // the waits for memory overlap.
  options.keys_of_records = [&table, &key](const uint32_t* recnos, size_t n, char* out_keys) {
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < n; ++i, out_keys += key.key_length) {
      if (i + kAhead < n) {
        if (const char* ahead = table.Record(recnos[i + kAhead])) {
          __builtin_prefetch(ahead + key.offset);
          __builtin_prefetch(ahead + key.offset + key.key_length - 1);
        }
      }
      key.CopyKey(table.Record(recnos[i]), out_keys);
    }
  };
  options.read_through = [&table, count](uint32_t recno) {
    if (table.lost() || (recno == count && table.Shrunk())) throw TableLost{};
  };
  try {
    const Status status =
        BuildNtx(env, out, key_text, static_cast<int>(key.key_length), count, keys_of, options);
    // Every key was read: every page of the table is in the mapping.
    if (status.ok()) pass.ReadAll();
    return status;
  } catch (const TableLost&) {
    return Status::Code::kTableLost;
  }
}

}  // namespace tabrin::data
