#include "data/part_pipeline.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

namespace tabrin::data {
namespace {

// Fewest records per part: below it the parts' bookkeeping outweighs the
// merge they spare.
constexpr size_t kMinPart = 256;

}  // namespace

// Parts are taken when the record numbers (four bytes each, five while
// they are placed) leave room in the budget for the keys of a part, and
// the parts are then cut to three quarters of that room, which leaves the
// sample room to stray.
std::unique_ptr<PartPipeline> PartPipeline::Start(
    size_t key_length, size_t memory_budget, uint32_t count, const KeyRangeSource& keys_of,
    const KeyListSource& keys_of_records, unsigned threads, unsigned reader_threads,
    const std::function<void(uint32_t)>& read_through) {
  const uint64_t n = count;
  const bool beside = threads >= 2;
  const unsigned beside_threads =
      beside ? std::max(threads - 1, reader_threads + 1) - reader_threads : 0;
  // Keys and two sort entries for the part being sorted; keys and entries
  // again for the part its reader has when reading beside.
  const size_t per_record =
      key_length + 2 * sizeof(SortEntry) + (beside ? key_length + sizeof(SortEntry) : 0);
  if (5 * n > memory_budget) return nullptr;
  const size_t room = size_t((memory_budget - 4 * n) / per_record);
  const uint64_t target = room / 4 * 3;
  if (target < kMinPart) return nullptr;
  const uint64_t parts = (n + target - 1) / target;
  if (parts > KeyParts::kMaxParts) return nullptr;
  std::unique_ptr<PartPipeline> pipeline;
  try {
    pipeline.reset(new PartPipeline(key_length, count, threads, beside_threads,
                                    KeyParts(int(key_length), count, unsigned(parts), keys_of,
                                             keys_of_records, threads, read_through),
                                    keys_of_records, read_through));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  const size_t largest = std::max<size_t>(pipeline->parts_.largest(), 1);
  if (largest > room || !pipeline->sorter_.Allocate(largest)) return nullptr;
  if (beside) {
    pipeline->keys_.reset(new (std::nothrow) char[largest * key_length]);
    pipeline->entries_.reset(new (std::nothrow) SortEntry[largest]);
    if (!pipeline->keys_ || !pipeline->entries_) return nullptr;
  }
  pipeline->StartReading(0);
  pipeline->FinishReading();
  return pipeline;
}

PartPipeline::PartPipeline(size_t key_length, uint32_t count, unsigned threads,
                           unsigned beside_threads, KeyParts parts,
                           const KeyListSource& keys_of_records,
                           const std::function<void(uint32_t)>& read_through)
    : key_length_(key_length),
      count_(count),
      threads_(threads),
      beside_threads_(beside_threads),
      parts_(std::move(parts)),
      keys_of_records_(keys_of_records),
      read_through_(read_through),
      sorter_(key_length) {}

PartPipeline::~PartPipeline() = default;

bool PartPipeline::NextPart(SortedPairs* part) {
  if (next_ >= parts_.size()) return false;
  if (next_ > reading_) {  // read when asked for
    StartReading(next_);
    FinishReading();
  } else if (next_ > 0) {  // read beside the part before
    FinishReading();
  }
  ++next_;
  *part = taken_;
  return true;
}

// Starts reading part p on the threads beside this one (none on one
// thread: the part is then read by FinishReading).
void PartPipeline::StartReading(size_t p) {
  const std::span<const uint32_t> recnos = parts_.part(p);
  reading_ = p;
  job_ = std::make_unique<ChunkJob>(
      sorter_,
      [this, recnos](size_t lo, size_t n, char* out) {
        keys_of_records_(recnos.data() + lo, n, out);
      },
      recnos.size(), 0, recnos.data());
  // Part 0 is read while nothing else runs, the others beside their reader.
  const unsigned helpers = p == 0
                               ? ThreadsFor(recnos.size(), threads_) - 1
                               : std::min(ThreadsFor(recnos.size(), threads_) - 1, beside_threads_);
  for (unsigned t = 0; t < helpers; ++t) {
    // A thread that cannot start leaves its pieces to the others.
    if (!readers_.Start([job = job_.get()] { job->TakePiecesUntilSorted(); })) break;
  }
}

// Takes pieces of the part being read until it is sorted, hands it to its
// reader, says so to read_through_ and, when reading beside, starts reading
// the next.
void PartPipeline::FinishReading() {
  job_->TakePiecesUntilSorted();
  readers_.Join();
  const std::exception_ptr failure = job_->failure();
  job_.reset();
  if (failure) std::rethrow_exception(failure);
  if (beside_threads_ > 0) {
    const size_t size = sorter_.sorted().size;
    sorter_.HandOver(keys_, entries_);
    taken_ = SortedPairs{keys_.get(), entries_.get(), size, key_length_};
  } else {
    taken_ = sorter_.sorted();
  }
  if (read_through_) read_through_(count_);
  if (beside_threads_ > 0 && reading_ + 1 < parts_.size()) StartReading(reading_ + 1);
}

}  // namespace tabrin::data
