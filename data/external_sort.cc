// In-memory sort: each sort entry carries 8 key bytes as a big-endian
// integer (the prefix) and the pair's index in the chunk. A chunk is sorted
// by a stable LSD radix sort on the prefix (byte positions where every entry
// agrees are skipped); each group of equal prefixes then takes the next 8
// key bytes as its prefix and is sorted the same way, down to the key's end.
// Entries start in record order and every step is stable, so equal keys
// come out by ascending record number with no explicit tie-break. Small
// groups use an insertion sort (also stable). Name keys share long prefixes
// (many players have the same surname), which makes a comparison sort pay a
// memcmp and a cache miss on most comparisons; the radix passes stream.
//
// Run file layout: the runs one after another, each a sequence of records
// of key_length bytes of key followed by the u32 record number
// (little-endian). Runs are cut from consecutive record numbers, so among
// equal keys the lower run holds the lower record number: the merge breaks
// ties by run index.
#include "data/external_sort.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "data/env.h"
#include "data/key_bytes.h"
#include "data/key_parts.h"
#include "data/ntx_format.h"
#include "data/on_threads.h"

namespace tabrin::data {

struct KeySorter::Entry {
  uint64_t prefix;
  uint32_t index;  // within the chunk
  uint32_t recno;  // in the room the alignment leaves anyway
};

struct KeySorter::Run {
  uint64_t file_offset = 0;  // of the next record not yet buffered
  uint64_t left = 0;         // records not yet buffered
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;  // records the buffer holds
  size_t filled = 0;    // records in the buffer
  size_t pos = 0;       // current record in the buffer
  uint64_t head = 0;    // the prefix of the current record's key
};

namespace {

// Fewest records per chunk, so that even a tiny budget makes progress.
constexpr size_t kMinChunk = 16;
// Fewest records per part: below it the parts' bookkeeping outweighs the
// merge they spare.
constexpr size_t kMinPart = 256;
// Records per run read buffer at least.
constexpr size_t kMinRunBuffer = 64;
constexpr size_t kWriteBuffer = size_t{1} << 20;
// Groups up to this size are sorted by insertion rather than radix passes.
constexpr size_t kInsertionSortMax = 32;

// How far ahead in sorted order keys are fetched into the cache.
constexpr size_t kPrefetchAhead = 16;
inline void Prefetch(const char* p) { __builtin_prefetch(p); }

// Buckets of the parallel sort: one per value of the keys' first two bytes.
constexpr size_t kBuckets = size_t{1} << 16;
// Blocks of a chunk read and spread apart at most: enough that a thread
// joining late finds some left, few enough that their counts stay small.
constexpr size_t kMaxBlocks = 16;
// Pieces of the sort step of a chunk: a few per thread, so that the
// threads finish about together.
constexpr size_t kSortPieces = 64;
// The steps of a chunk sorted on threads, in order.
constexpr int kRead = 0, kSpread = 1, kSort = 2, kSteps = 3;

inline size_t BucketOf(uint64_t prefix) { return size_t(prefix >> 48); }

// The sort entry of entry i of a chunk whose keys (k bytes each) are at
// `keys`: record recnos[i], or first_recno + i without recnos.
inline KeySorter::Entry EntryOf(const char* keys, size_t k, size_t i, uint32_t first_recno,
                                const uint32_t* recnos) {
  return KeySorter::Entry{PrefixOf(keys + i * k, k), uint32_t(i),
                          recnos ? recnos[i] : first_recno + uint32_t(i)};
}

}  // namespace

// A chunk being read and sorted by whichever threads take part, each
// joining at any moment: its blocks are read and counted by their keys'
// first two bytes, then spread into those buckets, then the buckets are
// sorted; each step is taken a piece at a time, and the thread that
// finishes the last piece of a step opens the next. The order does not
// depend on which thread took which piece: each block keeps its own counts
// and the blocks are spread in block order, so record order survives
// within a bucket. A piece that fails is kept for the taker; the pieces
// after it are counted but not done.
struct KeySorter::ChunkLoad {
  ChunkFill fill;
  size_t size = 0;
  uint32_t first_recno = 0;
  const uint32_t* recnos = nullptr;  // entry i is record recnos[i], or first_recno + i
  size_t blocks = 1;
  // counts[b * kBuckets + bucket]: block b's entries in the bucket, then
  // where the block's next entry of the bucket goes.
  std::unique_ptr<uint32_t[]> counts;
  std::vector<size_t> bucket_start;
  // The sort's pieces: piece i sorts buckets [sort_from[i], sort_from[i + 1]),
  // about as many entries each (a bucket is never cut); sort_pieces of them.
  std::vector<size_t> sort_from;
  size_t sort_pieces = 1;
  std::atomic<size_t> next[kSteps] = {};  // the next piece of each step
  std::atomic<size_t> done[kSteps] = {};  // pieces of each step finished
  std::atomic<int> step{0};               // kSteps once sorted
  std::mutex mutex;
  std::condition_variable stepped;
  std::exception_ptr failure;  // guarded by mutex
  std::atomic<bool> failed{false};

  size_t Pieces(int s) const { return s == kSort ? sort_pieces : blocks; }
};

KeySorter::KeySorter(Env& env, int key_length, size_t memory_budget, std::string temp_dir)
    : key_length_(size_t(key_length)),
      memory_budget_(memory_budget),
      env_(env),
      temp_dir_(std::move(temp_dir)) {}

// Threads still reading a part (the tree stopped early) finish it first.
KeySorter::~KeySorter() { JoinLoaders(); }

size_t KeySorter::run_count() const { return runs_.size(); }

size_t KeySorter::part_count() const { return parts_ ? parts_->size() : 0; }

bool KeySorter::AllocateChunk(size_t records) {
  keys_.reset(new (std::nothrow) char[records * key_length_]);
  entries_.reset(new (std::nothrow) Entry[records]);
  scratch_.reset(new (std::nothrow) Entry[records]);
  return keys_ && entries_ && scratch_;
}

// Stable LSD radix sort of a[0..n) on the prefix. Kept out of SortRange so
// that its counters are off the stack before SortRange recurses.
[[gnu::noinline]] static void RadixByPrefix(KeySorter::Entry* a, KeySorter::Entry* scratch,
                                            size_t n) {
  uint32_t counts[8][256] = {};
  for (size_t i = 0; i < n; ++i) {
    uint64_t p = a[i].prefix;
    for (int b = 0; b < 8; ++b) ++counts[b][(p >> (8 * b)) & 0xFF];
  }
  KeySorter::Entry* from = a;
  KeySorter::Entry* to = scratch;
  for (int b = 0; b < 8; ++b) {
    uint32_t* count = counts[b];
    if (count[(from[0].prefix >> (8 * b)) & 0xFF] == n) continue;  // all agree
    uint32_t offset = 0;
    for (int v = 0; v < 256; ++v) {
      uint32_t c = count[v];
      count[v] = offset;
      offset += c;
    }
    for (size_t i = 0; i < n; ++i) to[count[(from[i].prefix >> (8 * b)) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != a) std::memcpy(a, from, n * sizeof(KeySorter::Entry));
}

void KeySorter::SortChunk(size_t size) { SortRange(entries_.get(), scratch_.get(), size, 0); }

// REQUIRES: a[0..n) hold the prefix of key bytes [depth, depth + 8) and agree
// on every byte before depth.
void KeySorter::SortRange(Entry* a, Entry* scratch, size_t n, size_t depth) {
  if (n < 2) return;
  if (n <= kInsertionSortMax) return InsertionSort(a, n, depth);
  RadixByPrefix(a, scratch, n);

  const size_t next = depth + 8;
  if (next >= key_length_) return;
  const char* keys = keys_.get();
  for (size_t i = 0; i < n;) {
    size_t j = i + 1;
    while (j < n && a[j].prefix == a[i].prefix) ++j;
    if (j - i > 1) {
      for (size_t e = i; e < j; ++e) {
        if (e + kPrefetchAhead < j)
          Prefetch(keys + a[e + kPrefetchAhead].index * key_length_ + next);
        a[e].prefix = PrefixOf(keys + a[e].index * key_length_ + next, key_length_ - next);
      }
      SortRange(a + i, scratch + i, j - i, next);
    }
    i = j;
  }
}

void KeySorter::InsertionSort(Entry* a, size_t n, size_t depth) {
  const char* keys = keys_.get();
  const size_t k = key_length_;
  const size_t rest = depth + 8 < k ? k - depth - 8 : 0;
  auto less = [&](const Entry& x, const Entry& y) {
    if (x.prefix != y.prefix) return x.prefix < y.prefix;
    return rest > 0 && CompareFrom(keys + x.index * k, keys + y.index * k, depth + 8, k) < 0;
  };
  for (size_t i = 1; i < n; ++i) {
    Entry e = a[i];
    size_t j = i;
    for (; j > 0 && less(e, a[j - 1]); --j) a[j] = a[j - 1];
    a[j] = e;
  }
}

KeySorter::Status KeySorter::Sort(uint32_t count, const KeySource& key_of) {
  const size_t k = key_length_;
  return Sort(
      count,
      [&key_of, k](uint32_t first, uint32_t n, char* out) {
        for (uint32_t i = 0; i < n; ++i) key_of(first + i, out + size_t{i} * k);
      },
      1);
}

KeySorter::Status KeySorter::Sort(uint32_t count, const KeyRangeSource& keys_of, unsigned threads,
                                  const std::function<void(uint32_t)>& read_through,
                                  const KeyListSource& keys_of_records) {
  threads = std::max(threads, 1u);
  const size_t per_record = key_length_ + 2 * sizeof(Entry);
  size_t chunk = std::max(kMinChunk, memory_budget_ / per_record);
  chunk = std::min<size_t>(chunk, count);
  if (chunk < count && keys_of_records &&
      SortInParts(count, keys_of, keys_of_records, threads, read_through)) {
    return status_;
  }
  if (!AllocateChunk(std::max<size_t>(chunk, 1))) return status_ = Status::kNoMemory;

  uint64_t next = 1;  // 64 bits: count may be UINT32_MAX
  while (true) {
    const uint64_t first = next;
    const size_t size = size_t(std::min<uint64_t>(chunk, uint64_t{count} + 1 - next));
    ReadAndSortChunk(
        [&keys_of, first](size_t lo, size_t n, char* out) {
          keys_of(uint32_t(first + lo), uint32_t(n), out);
        },
        size, uint32_t(first), nullptr, threads);
    next += size;
    if (read_through && size > 0) read_through(uint32_t(next - 1));
    const bool more = next <= count;
    if (!more && runs_.empty()) {
      scratch_.reset();
      Show(keys_.get(), entries_.get(), size);
      return status_;
    }
    if (Status s = WriteRun(size, threads); s != Status::kOk) {
      return status_ = s;
    }
    if (!more) break;
  }
  keys_.reset();
  entries_.reset();
  scratch_.reset();
  return status_ = StartMerge();
}

// Parts are taken when the record numbers (four bytes each, five while
// they are placed) leave room in the budget for the keys of a part, and
// the parts are then cut to three quarters of that room, which leaves the
// sample room to stray. A part that strays past the room anyway, or memory
// refused, gives the runs instead (the keys are read once more).
//
// With two threads or more, the next part is read and sorted on all
// threads but one while the tree is written from the part before (which
// takes room for two parts), and the thread writing the tree joins in as
// soon as it has written that part.
bool KeySorter::SortInParts(uint32_t count, const KeyRangeSource& keys_of,
                            const KeyListSource& keys_of_records, unsigned threads,
                            const std::function<void(uint32_t)>& read_through) {
  const uint64_t n = count;
  pipelined_ = threads >= 2;
  // Keys and two sort entries for the part being sorted; keys and entries
  // again for the part being read when pipelined.
  const size_t per_record =
      key_length_ + 2 * sizeof(Entry) + (pipelined_ ? key_length_ + sizeof(Entry) : 0);
  if (5 * n > memory_budget_) return false;
  const size_t room = size_t((memory_budget_ - 4 * n) / per_record);
  const uint64_t target = room / 4 * 3;
  if (target < kMinPart) return false;
  const uint64_t parts = (n + target - 1) / target;
  if (parts > KeyParts::kMaxParts) return false;
  try {
    parts_ = std::make_unique<KeyParts>(int(key_length_), count, unsigned(parts), keys_of,
                                        keys_of_records, threads, read_through);
  } catch (const std::bad_alloc&) {
    parts_.reset();
    return false;
  }
  const size_t largest = std::max<size_t>(parts_->largest(), 1);
  bool allocated = largest <= room && AllocateChunk(largest);
  if (allocated && pipelined_) {
    shown_keys_.reset(new (std::nothrow) char[largest * key_length_]);
    shown_entries_.reset(new (std::nothrow) Entry[largest]);
    allocated = shown_keys_ && shown_entries_;
  }
  if (!allocated) {
    parts_.reset();
    shown_keys_.reset();
    shown_entries_.reset();
    return false;
  }
  keys_of_records_ = keys_of_records;
  read_through_ = read_through;
  count_ = count;
  threads_ = threads;
  StartLoading(0);
  TakeLoadedPart();
  status_ = Status::kOk;
  return true;
}

// Starts reading part p on the threads beside this one (none on one
// thread: the part is then read when it is taken).
void KeySorter::StartLoading(size_t p) {
  const std::span<const uint32_t> recnos = parts_->part(p);
  loading_ = p;
  load_ = NewLoad([this, recnos](size_t lo, size_t n,
                                 char* out) { keys_of_records_(recnos.data() + lo, n, out); },
                  recnos.size(), 0, recnos.data());
  const unsigned helpers = ThreadsFor(recnos.size(), threads_) - 1;
  for (unsigned t = 0; t < helpers; ++t) {
    try {
      loaders_.emplace_back([this, load = load_.get()] { Help(*load); });
    } catch (const std::system_error&) {
      break;  // fewer threads: this one takes what they would have
    }
  }
}

// Helps the part being read to its end, then makes it the one Next reads,
// says so to read_through_ and, when pipelined, starts reading the next.
void KeySorter::TakeLoadedPart() {
  Help(*load_);
  JoinLoaders();
  if (load_->failure) std::rethrow_exception(load_->failure);
  load_.reset();
  part_ = loading_;
  if (pipelined_) {
    shown_keys_.swap(keys_);
    shown_entries_.swap(entries_);
    Show(shown_keys_.get(), shown_entries_.get(), parts_->part(part_).size());
  } else {
    Show(keys_.get(), entries_.get(), parts_->part(part_).size());
  }
  if (read_through_) read_through_(count_);
  if (pipelined_ && part_ + 1 < parts_->size()) StartLoading(part_ + 1);
}

void KeySorter::JoinLoaders() {
  for (std::thread& t : loaders_) t.join();
  loaders_.clear();
}

void KeySorter::Show(const char* keys, const Entry* entries, size_t size) {
  read_keys_ = keys;
  read_entries_ = entries;
  chunk_size_ = size;
  next_entry_ = 0;
}

std::unique_ptr<KeySorter::ChunkLoad> KeySorter::NewLoad(ChunkFill fill, size_t size,
                                                         uint32_t first_recno,
                                                         const uint32_t* recnos) {
  auto load = std::make_unique<ChunkLoad>();
  load->fill = std::move(fill);
  load->size = size;
  load->first_recno = first_recno;
  load->recnos = recnos;
  load->blocks = std::clamp<size_t>(size / kRecordsPerThreadMin, 1, kMaxBlocks);
  load->counts.reset(new uint32_t[load->blocks * kBuckets]);
  load->bucket_start.resize(kBuckets + 1);
  load->sort_from.assign(kSortPieces + 2, 0);
  load->sort_from[1] = kBuckets;  // one piece, until the buckets are placed
  return load;
}

// Takes pieces of `load` until it is sorted (into entries_).
void KeySorter::Help(ChunkLoad& load) {
  for (;;) {
    const int s = load.step.load(std::memory_order_acquire);
    if (s == kSteps) return;
    const size_t pieces = load.Pieces(s);
    const size_t piece = load.next[s].fetch_add(1, std::memory_order_relaxed);
    if (piece >= pieces) {  // the step's pieces are all taken: wait for its end
      std::unique_lock<std::mutex> lock(load.mutex);
      load.stepped.wait(lock, [&] { return load.step.load(std::memory_order_relaxed) != s; });
      continue;
    }
    if (!load.failed.load(std::memory_order_relaxed)) {
      try {
        DoPiece(load, s, piece);
      } catch (...) {
        std::lock_guard<std::mutex> lock(load.mutex);
        if (!load.failure) load.failure = std::current_exception();
        load.failed = true;
      }
    }
    if (load.done[s].fetch_add(1, std::memory_order_acq_rel) + 1 < pieces) continue;
    // The last piece of the step: what lies between it and the next.
    if (!load.failed.load(std::memory_order_relaxed)) {
      if (s == kRead) PlaceBuckets(load);
      if (s == kSort) entries_.swap(scratch_);
    }
    {
      std::lock_guard<std::mutex> lock(load.mutex);
      load.step.store(s + 1, std::memory_order_release);
    }
    load.stepped.notify_all();
  }
}

void KeySorter::DoPiece(ChunkLoad& load, int step, size_t piece) {
  const size_t k = key_length_;
  char* keys = keys_.get();
  Entry* entries = entries_.get();
  Entry* scratch = scratch_.get();
  if (step == kSort) {  // one bucket, with entries_ as its second buffer
    for (size_t b = load.sort_from[piece]; b < load.sort_from[piece + 1]; ++b) {
      const size_t lo = load.bucket_start[b], n = load.bucket_start[b + 1] - lo;
      SortRange(scratch + lo, entries + lo, n, 0);
    }
    return;
  }
  const size_t lo = load.size * piece / load.blocks;
  const size_t hi = load.size * (piece + 1) / load.blocks;
  uint32_t* count = load.counts.get() + piece * kBuckets;
  if (step == kRead) {
    std::fill(count, count + kBuckets, 0u);
    if (hi > lo) load.fill(lo, hi - lo, keys + lo * k);
    for (size_t i = lo; i < hi; ++i) {
      entries[i] = EntryOf(keys, k, i, load.first_recno, load.recnos);
      ++count[BucketOf(entries[i].prefix)];
    }
  } else {
    for (size_t i = lo; i < hi; ++i) scratch[count[BucketOf(entries[i].prefix)]++] = entries[i];
  }
}

// Bucket b holds the entries of block 0, then block 1, ...: record order.
void KeySorter::PlaceBuckets(ChunkLoad& load) {
  size_t offset = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    load.bucket_start[b] = offset;
    for (size_t block = 0; block < load.blocks; ++block) {
      uint32_t& c = load.counts[block * kBuckets + b];
      const uint32_t n = c;
      c = uint32_t(offset);
      offset += n;
    }
  }
  load.bucket_start[kBuckets] = offset;
  // Where the sort's pieces begin: a new one once a piece holds its share
  // (so there are at most kSortPieces + 1).
  const size_t share = load.size / kSortPieces + 1;
  size_t pieces = 0;
  for (size_t b = 0; b < kBuckets; ++b) {
    if (load.bucket_start[b + 1] - load.bucket_start[load.sort_from[pieces]] >= share) {
      load.sort_from[++pieces] = b + 1;
    }
  }
  if (load.sort_from[pieces] != kBuckets) load.sort_from[++pieces] = kBuckets;
  load.sort_pieces = pieces;
}

// Reads the keys of entries 0..size-1 through fill into keys_ and leaves
// their entries in entries_, sorted. Entry i is record recnos[i], or
// first_recno + i without recnos.
void KeySorter::ReadAndSortChunk(const ChunkFill& fill, size_t size, uint32_t first_recno,
                                 const uint32_t* recnos, unsigned threads) {
  threads = ThreadsFor(size, threads);
  if (threads == 1) {
    const size_t k = key_length_;
    char* keys = keys_.get();
    if (size > 0) fill(0, size, keys);
    for (size_t i = 0; i < size; ++i) {
      entries_[i] = EntryOf(keys, k, i, first_recno, recnos);
    }
    SortChunk(size);
    return;
  }
  std::unique_ptr<ChunkLoad> load = NewLoad(fill, size, first_recno, recnos);
  OnThreads(threads, [&](unsigned) { Help(*load); });
  if (load->failure) std::rethrow_exception(load->failure);
}

KeySorter::Status KeySorter::WriteRun(size_t size, unsigned threads) {
  if (!scratch_file_) {
    data::Status status;
    scratch_file_ = env_.CreateScratch(temp_dir_, &status);
    if (!scratch_file_) return Status::kNoTempFile;
  }
  const size_t record = key_length_ + 4;
  threads = ThreadsFor(size, threads);
  // The run is gathered in rounds: each thread fills its piece of the round
  // (the next per_piece records in order), then the round is appended.
  const size_t per_piece = std::max<size_t>(1, kWriteBuffer / record);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[per_piece * threads * record]);
  if (!buffer) return Status::kNoMemory;
  Run run;
  run.file_offset = file_size_;
  run.left = size;
  for (size_t done = 0; done < size;) {
    const size_t round = std::min(per_piece * threads, size - done);
    auto gather = [&](unsigned t) {
      const size_t lo = done + std::min(round, per_piece * t);
      const size_t hi = done + std::min(round, per_piece * (t + 1));
      char* out = buffer.get() + (lo - done) * record;
      for (size_t i = lo; i < hi; ++i, out += record) {
        if (i + kPrefetchAhead < hi) {
          Prefetch(keys_.get() + entries_[i + kPrefetchAhead].index * key_length_);
        }
        std::memcpy(out, keys_.get() + entries_[i].index * key_length_, key_length_);
        ntx::Store32(reinterpret_cast<unsigned char*>(out + key_length_), entries_[i].recno);
      }
    };
    if (threads == 1) {
      gather(0);
    } else {
      OnThreads(threads, gather);
    }
    if (!scratch_file_->Append(buffer.get(), round * record)) return Status::kNoTempFile;
    done += round;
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
  }
  tree_.assign(std::max<size_t>(runs_.size(), 1), 0);
  tree_[0] = runs_.empty() ? 0 : Play(1);
  return Status::kOk;
}

// The tournament: run r is the leaf numbered runs_.size() + r, node n's children are 2n
// and 2n + 1, each node below the top keeps the loser of the match played
// there and tree_[0] the overall winner. A run that is done loses every
// match. One match per level when the winner moves on, against the two per
// level of a heap.
bool KeySorter::Beats(size_t a, size_t b) const {
  if (runs_[a].filled == 0) return false;
  if (runs_[b].filled == 0) return true;
  return RunLess(a, b);
}

size_t KeySorter::Play(size_t node) {
  const size_t k = runs_.size();
  if (node >= k) return node - k;
  const size_t left = Play(2 * node), right = Play(2 * node + 1);
  if (Beats(left, right)) {
    tree_[node] = right;
    return left;
  }
  tree_[node] = left;
  return right;
}

void KeySorter::Replay() {
  size_t winner = tree_[0];
  for (size_t node = (winner + runs_.size()) / 2; node >= 1; node /= 2) {
    if (Beats(tree_[node], winner)) std::swap(tree_[node], winner);
  }
  tree_[0] = winner;
}

bool KeySorter::Refill(Run& run) {
  const size_t record = key_length_ + 4;
  size_t n = std::min<uint64_t>(run.capacity, run.left);
  run.pos = 0;
  run.filled = n;
  if (n == 0) return true;
  const size_t bytes = n * record;
  if (scratch_file_->ReadAt(run.file_offset, run.buffer.get(), bytes) != bytes) {
    run.filled = 0;
    return false;
  }
  run.file_offset += uint64_t(n) * record;
  run.left -= n;
  run.head = PrefixOf(run.buffer.get(), key_length_);
  return true;
}

inline bool KeySorter::RunLess(size_t a, size_t b) const {
  const Run& ra = runs_[a];
  const Run& rb = runs_[b];
  // Most keys differ in their first eight bytes, which each run keeps as a
  // number; the rest is compared only when those agree.
  if (ra.head != rb.head) return ra.head < rb.head;
  if (key_length_ > 8) {
    const size_t record = key_length_ + 4;
    const int c = CompareFrom(ra.buffer.get() + ra.pos * record, rb.buffer.get() + rb.pos * record,
                              8, key_length_);
    if (c != 0) return c < 0;
  }
  return a < b;
}

bool KeySorter::Next(const char** key, uint32_t* recno) {
  if (status_ != Status::kOk) return false;
  if (runs_.empty()) {
    while (next_entry_ >= chunk_size_) {
      if (!parts_ || part_ + 1 >= parts_->size()) return false;
      if (!pipelined_) StartLoading(part_ + 1);
      TakeLoadedPart();
    }
    // Keys are read in sorted order, so scattered over the chunk: fetch
    // ahead to overlap the cache misses.
    if (next_entry_ + kPrefetchAhead < chunk_size_) {
      Prefetch(read_keys_ + read_entries_[next_entry_ + kPrefetchAhead].index * key_length_);
    }
    const Entry& e = read_entries_[next_entry_++];
    *key = read_keys_ + e.index * key_length_;
    *recno = e.recno;
    return true;
  }
  const size_t record = key_length_ + 4;
  if (advance_top_) {
    advance_top_ = false;
    Run& top = runs_[tree_[0]];
    if (++top.pos < top.filled) {
      top.head = PrefixOf(top.buffer.get() + top.pos * record, key_length_);
    } else if (!Refill(top)) {
      status_ = Status::kNoTempFile;
      return false;
    }
    Replay();
  }
  const Run& top = runs_[tree_[0]];
  if (top.filled == 0) return false;
  const char* at = top.buffer.get() + top.pos * record;
  *key = at;
  *recno = ntx::Load32(reinterpret_cast<const unsigned char*>(at + key_length_));
  advance_top_ = true;
  return true;
}

}  // namespace tabrin::data
