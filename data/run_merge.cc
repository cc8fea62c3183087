#include "data/run_merge.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "data/key_bytes.h"
#include "data/ntx_format.h"
#include "data/on_threads.h"

namespace tabrin::data {

struct RunMerger::Run {
  uint64_t file_offset = 0;  // of the next record not yet buffered
  uint64_t left = 0;         // records not yet buffered
  std::unique_ptr<char[]> buffer;
  size_t capacity = 0;  // records the buffer holds
  size_t filled = 0;    // records in the buffer
  size_t pos = 0;       // current record in the buffer
  uint64_t head = 0;    // the prefix of the current record's key
};

namespace {

// Records per run read buffer at least.
constexpr size_t kMinRunBuffer = 64;
// Bytes of each thread's piece of a round of a run's write.
constexpr size_t kWriteBuffer = size_t{1} << 20;
// How far ahead in sorted order keys are fetched into the cache.
constexpr size_t kPrefetchAhead = 16;

// The scratch file's failure as the sort reports it, with the system's
// code.
Status NoTempFile(const Status& status) {
  return Status(Status::Code::kNoTempFile, status.system_code());
}

}  // namespace

RunMerger::RunMerger(Env& env, size_t key_length, std::string temp_dir)
    : env_(env), key_length_(key_length), record_(key_length + 4), temp_dir_(std::move(temp_dir)) {}

RunMerger::~RunMerger() = default;

size_t RunMerger::run_count() const { return runs_.size(); }

Status RunMerger::AppendRun(const SortedPairs& chunk, unsigned threads) {
  if (!file_) {
    Status status;
    file_ = env_.CreateScratch(temp_dir_, &status);
    if (!file_) return NoTempFile(status);
  }
  const size_t size = chunk.size;
  threads = ThreadsFor(size, threads);
  // The run is gathered in rounds: each thread fills its piece of the round
  // (the next per_piece records in order), then the round is appended.
  const size_t per_piece = std::max<size_t>(1, kWriteBuffer / record_);
  std::unique_ptr<char[]> buffer(new (std::nothrow) char[per_piece * threads * record_]);
  if (!buffer) return Status::Code::kNoMemory;
  Run run;
  run.file_offset = file_size_;
  run.left = size;
  for (size_t done = 0; done < size;) {
    const size_t round = std::min(per_piece * threads, size - done);
    auto gather = [&](unsigned t) {
      const size_t lo = done + std::min(round, per_piece * t);
      const size_t hi = done + std::min(round, per_piece * (t + 1));
      char* out = buffer.get() + (lo - done) * record_;
      for (size_t i = lo; i < hi; ++i, out += record_) {
        if (i + kPrefetchAhead < hi) __builtin_prefetch(chunk.key(i + kPrefetchAhead));
        std::memcpy(out, chunk.key(i), key_length_);
        ntx::Store32(reinterpret_cast<unsigned char*>(out + key_length_), chunk.recno(i));
      }
    };
    if (threads == 1) {
      gather(0);
    } else {
      OnThreads(threads, gather);
    }
    if (Status s = file_->Append(buffer.get(), round * record_); !s.ok()) return NoTempFile(s);
    done += round;
  }
  file_size_ += uint64_t(size) * record_;
  runs_.push_back(std::move(run));
  return Status();
}

Status RunMerger::StartMerge(size_t memory_budget) {
  size_t per_run = std::max(kMinRunBuffer, memory_budget / record_ / (runs_.size() + 1));
  for (Run& run : runs_) {
    run.capacity = std::min<uint64_t>(per_run, std::max<uint64_t>(run.left, 1));
    run.buffer.reset(new (std::nothrow) char[run.capacity * record_]);
    if (!run.buffer) return status_ = Status::Code::kNoMemory;
    if (!Refill(run)) return status_ = Status::Code::kNoTempFile;
  }
  tree_.assign(std::max<size_t>(runs_.size(), 1), 0);
  tree_[0] = runs_.empty() ? 0 : BuildTournamentBelow(1);
  return status_ = Status();
}

// A run that is done loses every match. One match per level when the
// winner moves on, against the two per level of a heap.
bool RunMerger::Beats(size_t a, size_t b) const {
  if (runs_[a].filled == 0) return false;
  if (runs_[b].filled == 0) return true;
  return RunLess(a, b);
}

// Plays the matches of the subtree at `node`, keeping each loser there;
// returns the subtree's winner.
size_t RunMerger::BuildTournamentBelow(size_t node) {
  const size_t k = runs_.size();
  if (node >= k) return node - k;
  const size_t left = BuildTournamentBelow(2 * node), right = BuildTournamentBelow(2 * node + 1);
  if (Beats(left, right)) {
    tree_[node] = right;
    return left;
  }
  tree_[node] = left;
  return right;
}

// The winner's run has moved on: its matches on the way to the top again.
void RunMerger::RematchTopRun() {
  size_t winner = tree_[0];
  for (size_t node = (winner + runs_.size()) / 2; node >= 1; node /= 2) {
    if (Beats(tree_[node], winner)) std::swap(tree_[node], winner);
  }
  tree_[0] = winner;
}

bool RunMerger::Refill(Run& run) {
  size_t n = std::min<uint64_t>(run.capacity, run.left);
  run.pos = 0;
  run.filled = n;
  if (n == 0) return true;
  const size_t bytes = n * record_;
  if (file_->ReadAt(run.file_offset, run.buffer.get(), bytes) != bytes) {
    run.filled = 0;
    return false;
  }
  run.file_offset += uint64_t(n) * record_;
  run.left -= n;
  run.head = PrefixOf(run.buffer.get(), key_length_);
  return true;
}

inline bool RunMerger::RunLess(size_t a, size_t b) const {
  const Run& ra = runs_[a];
  const Run& rb = runs_[b];
  // Most keys differ in their first eight bytes, which each run keeps as a
  // number; the rest is compared only when those agree.
  if (ra.head != rb.head) return ra.head < rb.head;
  if (key_length_ > 8) {
    const int c = CompareFrom(ra.buffer.get() + ra.pos * record_,
                              rb.buffer.get() + rb.pos * record_, 8, key_length_);
    if (c != 0) return c < 0;
  }
  return a < b;
}

bool RunMerger::Next(const char** key, uint32_t* recno) {
  if (!status_.ok() || runs_.empty()) return false;
  if (advance_top_) {
    advance_top_ = false;
    Run& top = runs_[tree_[0]];
    if (++top.pos < top.filled) {
      top.head = PrefixOf(top.buffer.get() + top.pos * record_, key_length_);
    } else if (!Refill(top)) {
      status_ = Status::Code::kNoTempFile;
      return false;
    }
    RematchTopRun();
  }
  const Run& top = runs_[tree_[0]];
  if (top.filled == 0) return false;
  const char* at = top.buffer.get() + top.pos * record_;
  *key = at;
  *recno = ntx::Load32(reinterpret_cast<const unsigned char*>(at + key_length_));
  advance_top_ = true;
  return true;
}

}  // namespace tabrin::data
