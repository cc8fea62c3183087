// The index build: sort, then bulk-load the B-tree bottom-up.
//
// File layout: see the table at the top of ntx_format.h. The file is written
// front to back in one pass: the header (the page count of every level, and
// so the root's offset, follows from n alone), then the leaves, then each
// level above, the root last.
//
// Level shape. A level of L entries (L = n for the leaves) gets
// P = max(1, ceil((L + 1) / (m + 1))) pages and P - 1 separators: a page's
// worth of entries, one separator, the next page, and so on, the L - (P - 1)
// page entries spread as evenly as possible. That keeps every page of a
// level with two or more pages between half page and max item entries. The
// separators, in order, are the entries of the level above; a page of c
// entries there takes the next c + 1 pages below as its children. The level
// with one page is the root.
//
// The leaves stream straight from the sorter; the separators (about one in
// max item + 1 entries) are kept in memory for the levels above.
#include "data/ntx_build.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "data/env.h"
#include "data/external_sort.h"
#include "data/file_names.h"
#include "data/ntx_format.h"

namespace tabrin::data {
namespace {

using ntx::kPageSize;

// Pages gathered before each write(2).
constexpr size_t kPagesPerWrite = 1024;
// The last page must have an offset that fits in 32 bits.
constexpr uint64_t kMaxPages = (uint64_t{1} << 32) / kPageSize;

struct Level {
  uint64_t entries;
  uint64_t pages;
  uint64_t first_page;  // file position of its first page, in pages
};

std::vector<Level> PlanLevels(uint64_t n, int max_item) {
  std::vector<Level> levels;
  uint64_t entries = n;
  uint64_t next_page = 1;  // page 0 is the header
  while (true) {
    uint64_t pages = std::max<uint64_t>(1, (entries + 1 + max_item) / (max_item + 1));
    levels.push_back(Level{entries, pages, next_page});
    next_page += pages;
    if (pages == 1) return levels;
    entries = pages - 1;
  }
}

// Collects pages in a buffer and writes them out in large sequential writes.
class PageWriter {
 public:
  explicit PageWriter(PendingFile& file)
      : file_(file), buffer_(new unsigned char[kPagesPerWrite * kPageSize]) {}

  // A zeroed page to fill; it is written on a later call or by Flush.
  unsigned char* NewPage() {
    if (used_ == kPagesPerWrite) Flush();  // a failure is kept in ok_
    unsigned char* page = buffer_.get() + used_++ * kPageSize;
    std::memset(page, 0, kPageSize);
    return page;
  }
  bool Flush() {
    const size_t size = used_ * kPageSize;
    used_ = 0;
    ok_ = ok_ && file_.Append(buffer_.get(), size);
    return ok_;
  }
  bool ok() const { return ok_; }

 private:
  PendingFile& file_;
  std::unique_ptr<unsigned char[]> buffer_;
  size_t used_ = 0;
  bool ok_ = true;
};

class TreeWriter {
 public:
  TreeWriter(PendingFile& file, int key_size)
      : out_(file),
        key_size_(size_t(key_size)),
        item_size_(key_size_ + ntx::kItemOverhead),
        max_item_(ntx::MaxItemFor(key_size)),
        first_slot_(ntx::FirstSlotOffset(max_item_)) {}

  Status Write(std::string_view key_expression, uint32_t n, KeySorter& sorter) {
    std::vector<Level> levels = PlanLevels(n, max_item_);
    uint64_t total = levels.back().first_page + 1;
    if (total > kMaxPages) return Status::Code::kCannotCreate;
    WriteHeader(key_expression, uint32_t(levels.back().first_page * kPageSize));

    std::vector<char> above;  // separators of the level being written
    auto from_sorter = [&sorter](const char** key, uint32_t* recno) {
      return sorter.Next(key, recno);
    };
    if (!WriteLevel(levels[0], nullptr, from_sorter, &above)) {
      return sorter.status() != KeySorter::Status::kOk ? Status::Code::kNoTempFile
                                                       : Status::Code::kCannotCreate;
    }
    for (size_t l = 1; l < levels.size(); ++l) {
      std::vector<char> run = std::move(above);
      above.clear();
      size_t at = 0;
      const size_t record = 4 + key_size_;
      auto from_run = [&](const char** key, uint32_t* recno) {
        if (at + record > run.size()) return false;
        *recno = ntx::Load32(reinterpret_cast<const unsigned char*>(run.data() + at));
        *key = run.data() + at + 4;
        at += record;
        return true;
      };
      if (!WriteLevel(levels[l], &levels[l - 1], from_run, &above)) {
        return Status::Code::kCannotCreate;
      }
    }
    return out_.Flush() ? Status::Code::kOk : Status::Code::kCannotCreate;
  }

 private:
  void WriteHeader(std::string_view key_expression, uint32_t root) {
    unsigned char* h = out_.NewPage();
    ntx::Store16(h + ntx::kSignatureAt, ntx::kWrittenSignature);
    ntx::Store16(h + ntx::kVersionAt, ntx::kWrittenVersion);
    ntx::Store32(h + ntx::kRootAt, root);
    ntx::Store32(h + ntx::kFreeListAt, 0);
    ntx::Store16(h + ntx::kItemSizeAt, uint16_t(item_size_));
    ntx::Store16(h + ntx::kKeySizeAt, uint16_t(key_size_));
    ntx::Store16(h + ntx::kDecimalsAt, 0);
    ntx::Store16(h + ntx::kMaxItemAt, uint16_t(max_item_));
    ntx::Store16(h + ntx::kHalfPageAt, uint16_t(max_item_ / 2));
    std::memcpy(h + ntx::kKeyExpressionAt, key_expression.data(), key_expression.size());
    h[ntx::kUniqueAt] = 0;
  }

  // Writes the pages of `level`, taking entries from `next` and, above the
  // leaves, children from the pages of `below`. Separators go to `above`.
  // False when `next` runs dry early or a write fails.
  template <typename Next>
  bool WriteLevel(const Level& level, const Level* below, Next&& next, std::vector<char>* above) {
    const uint64_t page_entries = level.entries - (level.pages - 1);
    const uint64_t base = page_entries / level.pages;
    const uint64_t extra = page_entries % level.pages;
    uint64_t child = below ? below->first_page : 0;
    auto next_child = [&]() { return below ? uint32_t(child++ * kPageSize) : 0u; };
    const char* key;
    uint32_t recno;
    if (level.pages > 1) above->reserve((level.pages - 1) * (4 + key_size_));
    for (uint64_t p = 0; p < level.pages; ++p) {
      const int count = int(base + (p < extra ? 1 : 0));
      unsigned char* page = out_.NewPage();
      ntx::Store16(page, uint16_t(count));
      for (int s = 0; s <= max_item_; ++s) {
        ntx::Store16(page + 2 + 2 * s, uint16_t(first_slot_ + s * item_size_));
      }
      unsigned char* item = page + first_slot_;
      for (int i = 0; i < count; ++i, item += item_size_) {
        if (!next(&key, &recno)) return false;
        ntx::Store32(item, next_child());
        ntx::Store32(item + 4, recno);
        std::memcpy(item + 8, key, key_size_);
      }
      ntx::Store32(item, next_child());  // the rightmost child; record 0, zero key
      if (p + 1 < level.pages) {
        if (!next(&key, &recno)) return false;
        size_t at = above->size();
        above->resize(at + 4 + key_size_);
        ntx::Store32(reinterpret_cast<unsigned char*>(above->data() + at), recno);
        std::memcpy(above->data() + at + 4, key, key_size_);
      }
    }
    return out_.ok();
  }

  PageWriter out_;
  const size_t key_size_;
  const size_t item_size_;
  const int max_item_;
  const size_t first_slot_;
};

Status FromSortStatus(KeySorter::Status s) {
  switch (s) {
    case KeySorter::Status::kOk:
      return Status::Code::kOk;
    case KeySorter::Status::kNoMemory:
      return Status::Code::kNoMemory;
    case KeySorter::Status::kNoTempFile:
      return Status::Code::kNoTempFile;
  }
  return Status::Code::kNoTempFile;
}

}  // namespace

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
    if (file->Commit()) return Status::Code::kOk;
    // The name cannot be given (a folder in its place, say): the file cannot
    // be created, unless the file system ran out of room for the name.
    return WriteStatusOf(file->status(), Status::Code::kCannotCreate).Of(path);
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
    KeySorter sorter(env, key_length, options.memory_budget, DirectoryOf(out.final_path()));
    if (Status s = FromSortStatus(sorter.Sort(record_count, keys_of, options.threads,
                                              options.read_through, options.keys_of_records));
        s != Status::Code::kOk) {
      return s;
    }
    TreeWriter tree(out, key_length);
    if (Status s = tree.Write(key_expression, record_count, sorter); s != Status::Code::kOk) {
      return out.status().ok() ? s : WriteStatusOf(out.status()).Of(out.final_path());
    }
    // On disk before it is named: a flush that fails is a write error, not
    // a name that cannot be given.
    return out.Flush() ? Status() : WriteStatusOf(out.status()).Of(out.final_path());
  } catch (const std::bad_alloc&) {
    return Status::Code::kNoMemory;
  }
}

}  // namespace tabrin::data
