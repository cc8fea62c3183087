// The NTX reader: header checks, a page cache and an ordered cursor.
//
// File layout: see the table at the top of ntx_format.h.
//
// The cursor keeps the path from the root to the page that holds the current
// entry as (page, position) frames. An ancestor frame's position is the child
// the path went down through (0..count); the last frame's position is the
// current entry (0..count-1). Next and Prev move along that path, so a walk
// over all entries reads each page once per visit and each step is O(1)
// amortised; a seek is one descent.
//
// Nothing on disk is trusted. A child offset of 0 means no child (a leaf).
// Any other page is used only when its offset is a multiple of 1024 that
// lies inside the file, it can be read whole, it is not already on the path
// (a cycle), the path is not already kMaxDepth deep, its count is at most
// max item and its offset array names slots that neither overlap the array
// nor run past the page. A page that fails any of these is damage: the walk
// stops there, the cursor becomes invalid and damaged() reports it, so that
// the caller can say so instead of showing a shorter list. Damaged pages are
// never cached: after a report the same walk reads the file again. Pages
// that are reachable twice without a cycle (a damaged file that shares a
// subtree) are walked twice: every step still ends, and so does every walk.
//
// The file is held for exclusive use for the whole run (env.h), read-write
// where that is allowed, but nothing here ever writes to it.
#include "data/ntx_index.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "data/env.h"
#include "data/key_expression.h"
#include "data/ntx_format.h"

namespace tabrin::data {
namespace {

using ntx::kPageSize;
using ntx::Load16;
using ntx::Load32;

// Deeper than any real tree: 2^32 bytes of pages of two children each give
// at most 22 levels.
constexpr size_t kMaxDepth = 48;
// Pages kept in memory: the upper levels of the tree stay cached, so a seek
// after the first reads only a page or two.
constexpr size_t kCacheSlots = 64;
// Pages read at once when the pages asked for follow one another in the
// file, as the leaves of a walk over a bulk-built index do.
constexpr size_t kReadAheadPages = 64;

struct Page {
  uint32_t offset = 0;
  int count = 0;  // checked entry count
  unsigned char bytes[kPageSize];
};
using PagePtr = std::shared_ptr<const Page>;

struct Frame {
  PagePtr page;
  int pos = 0;
};

// A NUL-terminated text of at most `size` bytes.
std::string CString(const unsigned char* p, size_t size) {
  size_t n = 0;
  while (n < size && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

bool IsBlankText(const std::string& text) {
  return text.find_first_not_of(" \t") == std::string::npos;
}

class NtxFile final : public NtxIndex {
 public:
  NtxFile(std::unique_ptr<ExclusiveFile> file, uint64_t file_size, NtxHeader header)
      : file_(std::move(file)), file_size_(file_size), header_(std::move(header)) {}
  NtxFile(const NtxFile&) = delete;
  NtxFile& operator=(const NtxFile&) = delete;

  const NtxHeader& header() const override { return header_; }

  bool First() override {
    Begin();
    if (!Push(header_.root, [](const Page&) { return 0; })) return Invalidate();
    return Forward();
  }

  bool Last() override {
    Begin();
    if (!Push(header_.root, [](const Page& p) { return p.count; })) return Invalidate();
    return Backward();
  }

  bool Next() override {
    damaged_ = false;
    if (path_.empty()) return false;
    ++path_.back().pos;
    return Forward();
  }

  bool Prev() override {
    damaged_ = false;
    if (path_.empty()) return false;
    return Backward();
  }

  bool damaged() const override { return damaged_; }
  void Forget() override {
    path_.clear();
    cache_ = {};
    ahead_size_ = 0;
    damaged_ = false;
  }
  bool RootUsable() {
    Begin();
    return Reachable(header_.root) != nullptr;
  }

  bool SeekFirstAtLeast(std::string_view prefix) override;

  void Peek(bool forward, size_t count, const std::function<void(uint32_t)>& visit) override {
    if (path_.empty() || count == 0) return;
    const std::vector<Frame> saved = path_;
    const bool was_damaged = damaged_;
    visit(recno());
    for (size_t i = 1; i < count && (forward ? Next() : Prev()); ++i) visit(recno());
    path_ = saved;
    damaged_ = was_damaged;
  }

  bool valid() const override { return !path_.empty(); }
  uint32_t recno() const override { return Load32(Item(*path_.back().page, path_.back().pos) + 4); }
  std::string_view key() const override {
    const unsigned char* item = Item(*path_.back().page, path_.back().pos);
    return std::string_view(reinterpret_cast<const char*>(item) + 8, header_.key_size);
  }

 private:
  const unsigned char* Item(const Page& page, int pos) const {
    return page.bytes + Load16(page.bytes + 2 + 2 * size_t(pos));
  }
  uint32_t Child(const Page& page, int pos) const { return Load32(Item(page, pos)); }

  void Begin() {
    path_.clear();
    damaged_ = false;
  }
  bool Invalidate() {
    path_.clear();
    return false;
  }

  // The checked page at `offset`, or null (damaged_ set) when it cannot be
  // used.
  PagePtr Load(uint32_t offset);
  // The kPageSize bytes at `offset`, from the pages read ahead or the file.
  bool ReadPage(uint64_t offset, unsigned char* out);
  // Null for offset 0 (no child), and, with damaged_ set, for a page that
  // cannot be used from the current path.
  PagePtr Reachable(uint32_t offset);

  // Pushes page `offset` with the position `pos_of(page)`, if it may be
  // visited from the current path.
  template <typename PosOf>
  bool Push(uint32_t offset, PosOf pos_of) {
    PagePtr page = Reachable(offset);
    if (!page) return false;
    int pos = pos_of(*page);
    path_.push_back(Frame{std::move(page), pos});
    return true;
  }

  // From a frame whose child `pos` is still to be visited before entry
  // `pos`: settles on the next entry in order.
  bool Forward() {
    while (!path_.empty()) {
      Frame& top = path_.back();
      if (Push(Child(*top.page, top.pos), [](const Page&) { return 0; })) continue;
      if (damaged_) return Invalidate();
      // Whether this page was entered or its child walked, entry pos follows.
      while (!path_.empty() && path_.back().pos >= path_.back().page->count) {
        path_.pop_back();
      }
      return !path_.empty() || Invalidate();
    }
    return false;
  }

  // From a frame whose child `pos` is still to be visited (from its right
  // end) before entry pos - 1: settles on the previous entry in order.
  bool Backward() {
    while (!path_.empty()) {
      Frame& top = path_.back();
      if (Push(Child(*top.page, top.pos), [](const Page& p) { return p.count; })) continue;
      if (damaged_) return Invalidate();
      while (!path_.empty() && path_.back().pos == 0) path_.pop_back();
      if (path_.empty()) return Invalidate();
      --path_.back().pos;
      return true;
    }
    return false;
  }

  // Compares the first prefix.size() bytes of entry `pos` with `prefix` in
  // the index's order.
  int ComparePrefix(const Page& page, int pos, std::string_view prefix) const {
    int c = std::memcmp(Item(page, pos) + 8, prefix.data(), prefix.size());
    return header_.descending ? -c : c;
  }

  std::unique_ptr<ExclusiveFile> file_;
  uint64_t file_size_;
  NtxHeader header_;
  std::vector<Frame> path_;
  std::array<PagePtr, kCacheSlots> cache_;
  // Pages read ahead: ahead_size_ bytes from offset ahead_at_.
  std::unique_ptr<unsigned char[]> ahead_;
  uint64_t ahead_at_ = 0;
  size_t ahead_size_ = 0;
  uint64_t last_read_ = 0;  // offset of the last page read from the file
  bool damaged_ = false;    // the last operation met a page it cannot use
};

PagePtr NtxFile::Load(uint32_t offset) {
  PagePtr& slot = cache_[(offset / kPageSize) % kCacheSlots];
  if (slot && slot->offset == offset) return slot;
  auto page = std::make_shared<Page>();
  page->offset = offset;
  bool usable = ReadPage(offset, page->bytes);
  const int count = Load16(page->bytes);
  usable = usable && count <= header_.max_item;
  // Positions 0..count are used: the entries and the rightmost child.
  const size_t first_slot = ntx::FirstSlotOffset(header_.max_item);
  for (int pos = 0; usable && pos <= count; ++pos) {
    const size_t at = Load16(page->bytes + 2 + 2 * size_t(pos));
    usable = at >= first_slot && at + header_.item_size <= kPageSize;
  }
  if (!usable) {
    damaged_ = true;
    return nullptr;
  }
  page->count = count;
  slot = page;
  return page;
}

bool NtxFile::ReadPage(uint64_t offset, unsigned char* out) {
  if (ahead_size_ >= kPageSize && offset >= ahead_at_ &&
      offset - ahead_at_ <= ahead_size_ - kPageSize) {
    std::memcpy(out, ahead_.get() + (offset - ahead_at_), kPageSize);
    return true;
  }
  const bool sequential = offset == last_read_ + kPageSize;
  last_read_ = offset;
  if (!sequential) return file_->ReadExactly(offset, out, kPageSize);
  // A short read near the end of the file still serves the pages it got
  // whole; a page it did not get is read alone, as any other.
  if (!ahead_) ahead_ = std::make_unique<unsigned char[]>(kReadAheadPages * kPageSize);
  ahead_size_ = file_->ReadAt(offset, ahead_.get(), kReadAheadPages * kPageSize);
  ahead_at_ = offset;
  if (ahead_size_ < kPageSize) {
    ahead_size_ = 0;
    return file_->ReadExactly(offset, out, kPageSize);
  }
  std::memcpy(out, ahead_.get(), kPageSize);
  return true;
}

PagePtr NtxFile::Reachable(uint32_t offset) {
  if (offset == 0) return nullptr;
  bool usable = offset % kPageSize == 0 && uint64_t(offset) + kPageSize <= file_size_ &&
                path_.size() < kMaxDepth;
  for (const Frame& frame : path_) usable = usable && frame.page->offset != offset;
  if (!usable) {
    damaged_ = true;
    return nullptr;
  }
  return Load(offset);
}

bool NtxFile::SeekFirstAtLeast(std::string_view prefix) {
  if (prefix.size() > header_.key_size) prefix = prefix.substr(0, header_.key_size);
  Begin();
  size_t candidate = 0;  // path depth + 1 of the best entry so far; 0 none
  uint32_t offset = header_.root;
  for (PagePtr page = Reachable(offset); page; page = Reachable(offset)) {
    // The first position whose entry is >= prefix; count if none.
    int lo = 0;
    int hi = page->count;
    while (lo < hi) {
      int mid = lo + (hi - lo) / 2;
      if (ComparePrefix(*page, mid, prefix) < 0) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    offset = Child(*page, lo);
    bool has_entry = lo < page->count;
    path_.push_back(Frame{std::move(page), lo});
    if (has_entry) candidate = path_.size();
  }
  if (damaged_) return Invalidate();
  path_.resize(candidate);
  return !path_.empty();
}

}  // namespace

Status NtxIndex::Open(Env& env, const std::string& path, std::unique_ptr<NtxIndex>* out) {
  out->reset();
  Status status;
  std::unique_ptr<ExclusiveFile> file = env.OpenExclusive(path, &status);
  if (!file) return status.Of(path);
  const std::optional<uint64_t> size = file->Size();
  if (!size) return Status(Status::Code::kIoError, 0, path);

  unsigned char page[kPageSize];
  if (!file->ReadExactly(0, page, kPageSize)) return Status(Status::Code::kUnusable, 0, path);
  NtxHeader h;
  h.signature = Load16(page + ntx::kSignatureAt);
  h.version = Load16(page + ntx::kVersionAt);
  h.root = Load32(page + ntx::kRootAt);
  h.free_list = Load32(page + ntx::kFreeListAt);
  h.item_size = Load16(page + ntx::kItemSizeAt);
  h.key_size = Load16(page + ntx::kKeySizeAt);
  h.decimals = Load16(page + ntx::kDecimalsAt);
  h.max_item = Load16(page + ntx::kMaxItemAt);
  h.half_page = Load16(page + ntx::kHalfPageAt);
  h.key_expression = CString(page + ntx::kKeyExpressionAt, ntx::kKeyExpressionSize);
  h.unique = page[ntx::kUniqueAt] != 0;
  h.descending = page[ntx::kDescendingAt] != 0;
  h.condition = CString(page + ntx::kConditionAt, ntx::kConditionSize);

  bool usable = h.key_size >= 1 && h.key_size <= ntx::kMaxKeySize &&
                h.item_size == h.key_size + ntx::kItemOverhead && h.max_item >= 1 &&
                ntx::PageHolds(h.max_item, h.item_size) &&
                ParseKeyExpression(h.key_expression).has_value() &&
                // Conditions are never evaluated, so any is not understood.
                IsBlankText(h.condition);
  if (!usable) return Status(Status::Code::kUnusable, 0, path);
  // A file of whole pages whose root page can be used; the rest is checked
  // as the walks meet it.
  // Seeks and the browse read a page here and there: the system is to read
  // no more than that (a walk over the leaves reads ahead by itself).
  file->Advise(Advice::kRandom);
  auto index = std::make_unique<NtxFile>(std::move(file), *size, std::move(h));
  if (*size % kPageSize != 0 || !index->RootUsable())
    return Status(Status::Code::kCorrupt, 0, path);
  *out = std::move(index);
  return Status();
}

}  // namespace tabrin::data
