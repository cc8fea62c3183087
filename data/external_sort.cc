// Sort entries carry the first 8 key bytes as a big-endian integer, so most
// comparisons are one integer compare and touch no key bytes; only equal
// prefixes look at the rest of the key and then at the record number.
//
// Run file layout: the runs one after another, each a sequence of records
// of key_length bytes of key followed by the u32 record number
// (little-endian). Runs are cut from consecutive record numbers, so among
// equal keys the lower run holds the lower record number: the merge breaks
// ties by run index.
#include "data/external_sort.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "data/ntx_format.h"
#include "data/temp_file.h"

namespace tabrin::data {

struct KeySorter::Entry {
  uint64_t prefix;
  uint32_t index;  // within the chunk
};

struct KeySorter::Run {
  uint64_t file_offset = 0;  // of the next record not yet buffered
  uint64_t left = 0;         // records not yet buffered
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;       // records the buffer holds
  size_t filled = 0;         // records in the buffer
  size_t pos = 0;            // current record in the buffer
};

namespace {

// Fewest records per chunk, so that even a tiny budget makes progress.
constexpr size_t kMinChunk = 16;
// Records per run read buffer at least.
constexpr size_t kMinRunBuffer = 64;
constexpr size_t kWriteBuffer = size_t{1} << 20;

uint64_t PrefixOf(const char* key, size_t length) {
  unsigned char bytes[8] = {};
  std::memcpy(bytes, key, std::min<size_t>(length, 8));
  uint64_t v = 0;
  for (unsigned char b : bytes) v = (v << 8) | b;
  return v;
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t put = write(fd, data, size);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    size -= size_t(put);
  }
  return true;
}

bool ReadAll(int fd, uint64_t offset, char* out, size_t size) {
  while (size > 0) {
    ssize_t got = pread(fd, out, size, off_t(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    offset += uint64_t(got);
    size -= size_t(got);
  }
  return true;
}

}  // namespace

KeySorter::KeySorter(int key_length, size_t memory_budget, std::string temp_dir)
    : key_length_(size_t(key_length)),
      memory_budget_(memory_budget),
      temp_dir_(std::move(temp_dir)) {}

KeySorter::~KeySorter() {
  if (fd_ >= 0) close(fd_);
}

size_t KeySorter::run_count() const { return runs_.size(); }

bool KeySorter::AllocateChunk(size_t records) {
  keys_.reset(new (std::nothrow) char[records * key_length_]);
  entries_.reset(new (std::nothrow) Entry[records]);
  return keys_ && entries_;
}

void KeySorter::SortChunk(size_t size) {
  const char* keys = keys_.get();
  const size_t k = key_length_;
  Entry* entries = entries_.get();
  if (k <= 8) {
    // The prefix is the whole key.
    std::sort(entries, entries + size, [](const Entry& a, const Entry& b) {
      return a.prefix != b.prefix ? a.prefix < b.prefix : a.index < b.index;
    });
    return;
  }
  std::sort(entries, entries + size, [keys, k](const Entry& a, const Entry& b) {
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    int c = std::memcmp(keys + a.index * k + 8, keys + b.index * k + 8, k - 8);
    return c != 0 ? c < 0 : a.index < b.index;
  });
}

KeySorter::Status KeySorter::Sort(uint32_t count, const KeySource& key_of) {
  const size_t per_record = key_length_ + sizeof(Entry);
  size_t chunk = std::max(kMinChunk, memory_budget_ / per_record);
  chunk = std::min<size_t>(chunk, count);
  if (!AllocateChunk(std::max<size_t>(chunk, 1))) return status_ = Status::kNoMemory;

  uint64_t next = 1;  // 64 bits: count may be UINT32_MAX
  while (true) {
    const uint64_t first = next;
    size_t size = 0;
    for (; size < chunk && next <= count; ++size, ++next) {
      char* key = keys_.get() + size * key_length_;
      key_of(uint32_t(next), key);
      entries_[size] = Entry{PrefixOf(key, key_length_), uint32_t(size)};
    }
    SortChunk(size);
    const bool more = next <= count;
    if (!more && runs_.empty()) {
      chunk_size_ = size;
      return status_;
    }
    if (Status s = WriteRun(size, uint32_t(first)); s != Status::kOk) return status_ = s;
    if (!more) break;
  }
  keys_.reset();
  entries_.reset();
  return status_ = StartMerge();
}

KeySorter::Status KeySorter::WriteRun(size_t size, uint32_t first_recno) {
  if (fd_ < 0) {
    fd_ = OpenScratchFile(temp_dir_);
    if (fd_ < 0) return Status::kNoTempFile;
  }
  const size_t record = key_length_ + 4;
  size_t per_write = std::max<size_t>(1, kWriteBuffer / record);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[per_write * record]);
  if (!buffer) return Status::kNoMemory;
  Run run;
  run.file_offset = file_size_;
  run.left = size;
  for (size_t done = 0; done < size;) {
    size_t n = std::min(per_write, size - done);
    char* out = buffer.get();
    for (size_t i = 0; i < n; ++i, out += record) {
      uint32_t index = entries_[done + i].index;
      std::memcpy(out, keys_.get() + index * key_length_, key_length_);
      ntx::Store32(reinterpret_cast<unsigned char*>(out + key_length_), first_recno + index);
    }
    if (!WriteAll(fd_, buffer.get(), n * record)) return Status::kNoTempFile;
    done += n;
  }
  file_size_ += uint64_t(size) * record;
  runs_.push_back(std::move(run));
  return Status::kOk;
}

KeySorter::Status KeySorter::StartMerge() {
  const size_t record = key_length_ + 4;
  size_t per_run = std::max(kMinRunBuffer, memory_budget_ / record / (runs_.size() + 1));
  for (size_t i = 0; i < runs_.size(); ++i) {
    Run& run = runs_[i];
    run.capacity = std::min<uint64_t>(per_run, std::max<uint64_t>(run.left, 1));
    run.buffer.reset(new (std::nothrow) char[run.capacity * record]);
    if (!run.buffer) return Status::kNoMemory;
    if (!Refill(run)) return Status::kNoTempFile;
    if (run.filled > 0) heap_.push_back(i);
  }
  for (size_t i = heap_.size() / 2; i-- > 0;) SiftDown(i);
  return Status::kOk;
}

bool KeySorter::Refill(Run& run) {
  const size_t record = key_length_ + 4;
  size_t n = std::min<uint64_t>(run.capacity, run.left);
  run.pos = 0;
  run.filled = n;
  if (n == 0) return true;
  if (!ReadAll(fd_, run.file_offset, run.buffer.get(), n * record)) {
    run.filled = 0;
    return false;
  }
  run.file_offset += uint64_t(n) * record;
  run.left -= n;
  return true;
}

bool KeySorter::RunLess(size_t a, size_t b) const {
  const size_t record = key_length_ + 4;
  const Run& ra = runs_[a];
  const Run& rb = runs_[b];
  int c = std::memcmp(ra.buffer.get() + ra.pos * record, rb.buffer.get() + rb.pos * record,
                      key_length_);
  return c != 0 ? c < 0 : a < b;
}

void KeySorter::SiftDown(size_t at) {
  const size_t n = heap_.size();
  while (true) {
    size_t least = at;
    size_t left = 2 * at + 1;
    size_t right = left + 1;
    if (left < n && RunLess(heap_[left], heap_[least])) least = left;
    if (right < n && RunLess(heap_[right], heap_[least])) least = right;
    if (least == at) return;
    std::swap(heap_[at], heap_[least]);
    at = least;
  }
}

bool KeySorter::Next(const char** key, uint32_t* recno) {
  if (status_ != Status::kOk) return false;
  if (runs_.empty()) {
    if (next_entry_ >= chunk_size_) return false;
    uint32_t index = entries_[next_entry_++].index;
    *key = keys_.get() + index * key_length_;
    *recno = index + 1;
    return true;
  }
  const size_t record = key_length_ + 4;
  if (advance_top_) {
    advance_top_ = false;
    Run& top = runs_[heap_[0]];
    if (++top.pos == top.filled && !Refill(top)) {
      status_ = Status::kNoTempFile;
      return false;
    }
    if (top.filled == 0) {
      heap_[0] = heap_.back();
      heap_.pop_back();
    }
    if (!heap_.empty()) SiftDown(0);
  }
  if (heap_.empty()) return false;
  const Run& top = runs_[heap_[0]];
  const char* at = top.buffer.get() + top.pos * record;
  *key = at;
  *recno = ntx::Load32(reinterpret_cast<const unsigned char*>(at + key_length_));
  advance_top_ = true;
  return true;
}

}  // namespace tabrin::data
