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
// The leaves come from the sorter a block at a time (a part of the sort, or
// all of it in memory); the separators (about one in max item + 1 entries)
// are kept in memory for the levels above.
//
// Threads: since a page's place fixes which entries it holds, the pages of
// a block are formatted on threads of their own, a batch at a time, while
// the calling thread only writes the batches in order; the memory for pages
// is a few batches, whatever the threads. The bytes do not depend on who
// formatted what.
#include "data/tree_writer.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

#include "data/ntx_format.h"
#include "data/on_threads.h"

namespace tabrin::data {
namespace {

using ntx::kPageSize;

// Pages formatted and written at a time, and how many such batches are
// under way at once: the writes stay large, and the pages in memory stay at
// 1 MiB whatever the threads.
constexpr size_t kBatchPages = 128;
constexpr size_t kBatchesUnderWay = 8;
// How far ahead of the entry being placed its key is fetched into the cache.
constexpr uint64_t kPrefetchAhead = 16;
// The last page must have an offset that fits in 32 bits.
constexpr uint64_t kMaxPages = (uint64_t{1} << 32) / kPageSize;

struct Level {
  Level(uint64_t entries, uint64_t pages, uint64_t first_page)
      : entries(entries),
        pages(pages),
        first_page(first_page),
        base((entries - (pages - 1)) / pages),
        extra((entries - (pages - 1)) % pages) {}

  uint64_t entries;
  uint64_t pages;
  uint64_t first_page;  // file position of its first page, in pages
  // Entries on the pages (the rest are separators, one after each page but
  // the last), spread as evenly as possible: page p holds base + 1 of them
  // when p < extra, else base.
  uint64_t base;
  uint64_t extra;

  uint64_t CountOn(uint64_t p) const { return base + (p < extra ? 1 : 0); }
  // The level's entry that is page p's first (each page before it took its
  // entries and one separator). It is also the number of children the
  // pages before p took from the level below.
  uint64_t FirstOn(uint64_t p) const { return p * (base + 1) + std::min(p, extra); }
  // One past the last entry page p needs: its separator's, but for the
  // last page.
  uint64_t NeededBy(uint64_t p) const {
    return p + 1 < pages ? FirstOn(p + 1) : FirstOn(p) + CountOn(p);
  }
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

// Entries kept as records: the u32 record number (little-endian), then the
// key. The separators of a level are kept so for the level above.
class Records {
 public:
  Records(const char* data, size_t key_size) : data_(data), record_(4 + key_size) {}
  const char* key(uint64_t i) const { return data_ + i * record_ + 4; }
  uint32_t recno(uint64_t i) const {
    return ntx::Load32(reinterpret_cast<const unsigned char*>(data_ + i * record_));
  }

 private:
  const char* data_;
  size_t record_;
};

inline void StoreRecord(char* at, const char* key, uint32_t recno, size_t key_size) {
  ntx::Store32(reinterpret_cast<unsigned char*>(at), recno);
  std::memcpy(at + 4, key, key_size);
}

// The leaves' entries of a block from the sorter, the first of them the
// level's `first`.
class BlockEntries {
 public:
  BlockEntries(uint64_t first, const SortedPairs& block) : first_(first), block_(block) {}

  const char* key(uint64_t i) const { return block_.key(size_t(i - first_)); }
  uint32_t recno(uint64_t i) const { return block_.recno(size_t(i - first_)); }
  // The keys of a block lie scattered over its buffer, in sorted order.
  void Prefetch(uint64_t i) const {
    if (i - first_ < block_.size) __builtin_prefetch(key(i));
  }

 private:
  uint64_t first_;
  SortedPairs block_;
};

// The leaves' entries from `first` on: those left over from the blocks
// before (records), then a block from the sorter. Only the first page of
// the block's pages holds carried entries; it alone pays for telling them
// apart.
class LeafEntries {
 public:
  LeafEntries(uint64_t first, const std::vector<char>& carried, const SortedPairs& block,
              size_t key_size)
      : first_(first),
        block_first_(first + carried.size() / (4 + key_size)),
        carried_(carried.data(), key_size),
        block_(block) {}
  uint64_t end() const { return block_first_ + block_.size; }
  uint64_t block_first() const { return block_first_; }
  BlockEntries block() const { return BlockEntries(block_first_, block_); }
  void Prefetch(uint64_t i) const { block().Prefetch(i); }
  const char* key(uint64_t i) const {
    return i < block_first_ ? carried_.key(i - first_) : block_.key(size_t(i - block_first_));
  }
  uint32_t recno(uint64_t i) const {
    return i < block_first_ ? carried_.recno(i - first_) : block_.recno(size_t(i - block_first_));
  }

 private:
  uint64_t first_;
  uint64_t block_first_;
  Records carried_;
  SortedPairs block_;
};

// The entries of a level above the leaves: all of the level below's
// separators, in order.
class SeparatorEntries {
 public:
  SeparatorEntries(const std::vector<char>& separators, size_t key_size)
      : records_(separators.data(), key_size) {}
  const char* key(uint64_t i) const { return records_.key(i); }
  uint32_t recno(uint64_t i) const { return records_.recno(i); }
  void Prefetch(uint64_t) const {}  // in order already

 private:
  Records records_;
};

// Writes the tree's pages front to back. The pages of a level are
// formatted in batches on the build's threads, each batch into one of a few
// buffers in turn, while this thread writes the batches in order: it
// formats one itself only when the next to write is not ready and a buffer
// is free. A page's bytes depend on its place in the level alone, so they
// are the same whoever formats it.
class TreeWriter {
 public:
  // `formatters`: threads that format pages beside the calling one.
  TreeWriter(PendingFile& file, int key_size, unsigned formatters)
      : file_(file),
        key_size_(size_t(key_size)),
        item_size_(key_size_ + ntx::kItemOverhead),
        max_item_(ntx::MaxItemFor(key_size)),
        first_slot_(ntx::FirstSlotOffset(max_item_)),
        formatters_(formatters),
        blank_page_(new unsigned char[kPageSize]()),
        buffer_(new unsigned char[kBatchesUnderWay * kBatchPages * kPageSize]) {
    // Every page has the same offsets: slot s for entry s, the rest zeros.
    for (int slot = 0; slot <= max_item_; ++slot) {
      ntx::Store16(blank_page_.get() + 2 + 2 * slot, uint16_t(first_slot_ + slot * item_size_));
    }
  }

  Status Write(std::string_view key_expression, uint32_t n, KeySorter& sorter) {
    std::vector<Level> levels = PlanLevels(n, max_item_);
    uint64_t total = levels.back().first_page + 1;
    if (total > kMaxPages) return Status::Code::kCannotCreate;
    if (!WriteHeader(key_expression, uint32_t(levels.back().first_page * kPageSize))) {
      return WriteFailure();
    }
    std::vector<char> separators;  // of the level being written
    if (!WriteLeaves(levels[0], sorter, &separators)) {
      if (!written_.ok()) return WriteFailure();
      return sorter.status().ok() ? Status::Code::kCannotCreate : Status::Code::kNoTempFile;
    }
    for (size_t l = 1; l < levels.size(); ++l) {
      const std::vector<char> below = std::move(separators);
      separators.assign((levels[l].pages - 1) * (4 + key_size_), 0);
      const SeparatorEntries entries(below, key_size_);
      if (!WritePages(levels[l], &levels[l - 1], 0, levels[l].pages, entries, &separators)) {
        return WriteFailure();
      }
    }
    return Status::Code::kOk;
  }

 private:
  bool WriteHeader(std::string_view key_expression, uint32_t root) {
    unsigned char* h = buffer_.get();
    std::memset(h, 0, kPageSize);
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
    return (written_ = file_.Append(h, kPageSize)).ok();
  }

  // A write of the file that failed, as the build reports it.
  Status WriteFailure() const { return WriteStatusOf(written_).Of(file_.final_path()); }

  // The leaves, block by block as the sorter gives them: the pages whose
  // entries have all arrived are written, the entries of the next page
  // (fewer than a page's) are carried on to the next block. False when the
  // sorter runs dry early or a write fails.
  bool WriteLeaves(const Level& level, KeySorter& sorter, std::vector<char>* separators) {
    const size_t record = 4 + key_size_;
    separators->assign((level.pages - 1) * record, 0);
    std::vector<char> carried, still_carried;
    uint64_t first = 0;  // the carried entries' first, page p's first
    uint64_t p = 0;
    SortedPairs block;
    bool more = true;
    while (p < level.pages) {
      more = more && sorter.NextBlock(&block);
      if (!more) block = SortedPairs{};
      const LeafEntries entries(first, carried, block, key_size_);
      uint64_t end_page = p;
      while (end_page < level.pages && level.NeededBy(end_page) <= entries.end()) ++end_page;
      if (end_page == p && !more) return false;  // the sorter ran dry
      if (!WritePages(level, nullptr, p, end_page, entries, separators)) return false;
      p = end_page;
      const uint64_t next_first = p < level.pages ? level.FirstOn(p) : entries.end();
      still_carried.resize(size_t(entries.end() - next_first) * record);
      for (uint64_t i = next_first; i < entries.end(); ++i) {
        StoreRecord(still_carried.data() + (i - next_first) * record, entries.key(i),
                    entries.recno(i), key_size_);
      }
      carried.swap(still_carried);
      first = next_first;
    }
    return true;
  }

  // Writes pages [from, to) of `level` with entries from `entries` (by
  // their place in the level) and, above the leaves, children from the
  // pages of `below`. Page p's separator goes to record p of *separators
  // (room for the level's).
  template <typename Entries>
  bool WritePages(const Level& level, const Level* below, uint64_t from, uint64_t to,
                  const Entries& entries, std::vector<char>* separators) {
    if (from == to) return true;
    const uint64_t batches = (to - from + kBatchPages - 1) / kBatchPages;
    auto format = [&](uint64_t b, unsigned char* out) {
      const uint64_t lo = from + b * kBatchPages, hi = std::min(to, lo + kBatchPages);
      for (uint64_t p = lo; p < hi; ++p, out += kPageSize) {
        if constexpr (std::is_same_v<Entries, LeafEntries>) {
          if (level.FirstOn(p) >= entries.block_first()) {
            FormatPage(level, below, p, entries.block(), out, separators->data());
            continue;
          }
        }
        FormatPage(level, below, p, entries, out, separators->data());
      }
      return size_t(hi - lo) * kPageSize;
    };
    Batches run(batches);
    ThreadGroup formatters;
    const unsigned helpers = unsigned(std::min<uint64_t>(formatters_, batches - 1));
    for (unsigned t = 0; t < helpers; ++t) {
      if (!formatters.Start([&] { FormatBatches(run, format); })) break;
    }
    const bool ok = WriteBatches(run, format);
    formatters.Join();
    return ok;
  }

  // Batches of pages under way: which is next to format, how many are
  // written, which batch each buffer holds ready.
  struct Batches {
    explicit Batches(uint64_t count) : count(count) { ready.fill(kNone); }
    static constexpr uint64_t kNone = ~uint64_t{0};
    const uint64_t count;
    std::mutex mutex;
    std::condition_variable formatted;  // a batch is ready
    std::condition_variable written;    // a buffer is free
    uint64_t next = 0;
    uint64_t done = 0;  // batches written
    std::array<uint64_t, kBatchesUnderWay> ready;
    std::array<size_t, kBatchesUnderWay> bytes{};
    bool stop = false;  // a write failed
  };

  unsigned char* BufferOf(uint64_t batch) {
    return buffer_.get() + (batch % kBatchesUnderWay) * kBatchPages * kPageSize;
  }

  // Takes the next batch when a buffer is free for it. REQUIRES: the lock.
  bool TakeBatch(Batches& run, uint64_t* batch) {
    if (run.stop || run.next >= run.count || run.next >= run.done + kBatchesUnderWay) return false;
    *batch = run.next++;
    return true;
  }

  template <typename Format>
  void FormatBatch(Batches& run, std::unique_lock<std::mutex>& lock, uint64_t batch,
                   const Format& format) {
    lock.unlock();
    const size_t bytes = format(batch, BufferOf(batch));
    lock.lock();
    run.ready[batch % kBatchesUnderWay] = batch;
    run.bytes[batch % kBatchesUnderWay] = bytes;
  }

  template <typename Format>
  void FormatBatches(Batches& run, const Format& format) {
    std::unique_lock<std::mutex> lock(run.mutex);
    while (!run.stop && run.next < run.count) {
      uint64_t batch;
      if (TakeBatch(run, &batch)) {
        FormatBatch(run, lock, batch, format);
        run.formatted.notify_one();
      } else {
        run.written.wait(lock);
      }
    }
  }

  template <typename Format>
  bool WriteBatches(Batches& run, const Format& format) {
    std::unique_lock<std::mutex> lock(run.mutex);
    while (run.done < run.count) {
      const size_t slot = run.done % kBatchesUnderWay;
      uint64_t batch;
      if (run.ready[slot] == run.done) {
        const size_t bytes = run.bytes[slot];
        lock.unlock();
        written_ = file_.Append(BufferOf(run.done), bytes);
        lock.lock();
        if (!written_.ok()) {
          run.stop = true;
          run.written.notify_all();
          return false;
        }
        ++run.done;
        run.written.notify_one();
      } else if (TakeBatch(run, &batch)) {
        FormatBatch(run, lock, batch, format);
      } else {
        run.formatted.wait(lock);
      }
    }
    return true;
  }

  // Page p of `level`: its entries, its children and the separator after it.
  template <typename Entries>
  void FormatPage(const Level& level, const Level* below, uint64_t p, const Entries entries,
                  unsigned char* page, char* separators) const {
    // Locals, so that the stores into the page (bytes, which may alias
    // anything) do not make the compiler fetch them again.
    const size_t key_size = key_size_, item_size = item_size_;
    const uint64_t count = level.CountOn(p), first = level.FirstOn(p);
    std::memcpy(page, blank_page_.get(), kPageSize);
    ntx::Store16(page, uint16_t(count));
    unsigned char* item = page + first_slot_;
    // A leaf's children stay 0; above, entry i's child is page first + i of
    // the level below, and the rightmost child the one after.
    uint32_t child = below ? uint32_t((below->first_page + first) * kPageSize) : 0;
    const uint32_t child_step = below ? uint32_t(kPageSize) : 0;
    for (uint64_t i = first; i < first + count; ++i, item += item_size, child += child_step) {
      entries.Prefetch(i + kPrefetchAhead);
      ntx::Store32(item, child);
      ntx::Store32(item + 4, entries.recno(i));
      std::memcpy(item + 8, entries.key(i), key_size);
    }
    ntx::Store32(item, child);  // the rightmost child; record 0, zero key
    if (p + 1 < level.pages) {
      const uint64_t s = first + count;
      StoreRecord(separators + p * (4 + key_size), entries.key(s), entries.recno(s), key_size);
    }
  }

  PendingFile& file_;
  Status written_;  // the file's answer to the last write (only the writing thread's)
  const size_t key_size_;
  const size_t item_size_;
  const int max_item_;
  const size_t first_slot_;
  const unsigned formatters_;                    // threads beside this one that format pages
  std::unique_ptr<unsigned char[]> blank_page_;  // a page of no entries
  std::unique_ptr<unsigned char[]> buffer_;      // kBatchesUnderWay batches
};

}  // namespace

// With nothing beside the tree, two formatters keep ahead of the writes (a
// page takes less to format than to write). While the sort reads its next
// part beside the tree, that reading is the longer of the two: one
// formatter, and the writing thread formats a batch itself when the next is
// not ready; below four threads, none, which leaves the reading a core of
// its own.
unsigned TreeFormattersFor(unsigned threads, bool sort_beside) {
  threads = std::max(threads, 1u);
  if (sort_beside) return threads >= 4 ? 1 : 0;
  return std::min(2u, threads - 1);
}

Status WriteTree(PendingFile& file, std::string_view key_expression, int key_length, uint32_t n,
                 KeySorter& sorter, unsigned formatters) {
  TreeWriter tree(file, key_length, formatters);
  return tree.Write(key_expression, n, sorter);
}

}  // namespace tabrin::data
