#include "data/records_ahead.h"

#include <algorithm>
#include <utility>

namespace tabrin::data {
namespace {

// Each thread reads at least this many records: fewer would cost more in
// handing it its share than its reads spare.
constexpr size_t kRecordsPerReader = 64;
// How many records of the first batch are asked whether they lie in large
// pages.
constexpr size_t kProbes = 8;
// From this many threads on, records read through the mapping side by side
// cost less than reads of a file whose reads take turns.
constexpr unsigned kThreadsOverTurns = 3;

}  // namespace

const char* RecordsAhead::Take(uint32_t r) {
  while (next_ < recnos_.size() && recnos_[next_] != r) ++next_;
  if (next_ == recnos_.size()) return nullptr;
  const size_t i = next_++;
  return read_[i] ? bytes_.data() + i * table_.record_length() : nullptr;
}

void RecordsAhead::Read(std::vector<uint32_t> recnos) {
  recnos_ = std::move(recnos);
  next_ = 0;
  const size_t count = recnos_.size();
  const size_t length = table_.record_length();
  bytes_.resize(count * length);
  read_.assign(count, 0);
  unsigned readers =
      unsigned(std::clamp<size_t>(count / kRecordsPerReader, 1, std::max(threads_, 1u)));
  uint64_t mapped_end = 0;
  if (mapped_.value_or(true) && count > 0) {
    // Records spread over the first batch say whether the table is in
    // large pages: enough of them that one partly so is seldom taken for
    // one wholly so.
    uint32_t probes[kProbes];
    size_t probed = 0;
    // Where reads of the file take turns, the mapping read on several
    // threads costs less even in small pages: a first touch of a page
    // costs some times a read, and the reads would all wait for one
    // another.
    const bool turns = !table_.reads_side_by_side() && threads_ >= kThreadsOverTurns;
    if (!mapped_ && !turns) {
      for (; probed < kProbes && probed < count; ++probed) {
        probes[probed] = recnos_[probed * count / std::min(count, kProbes)];
      }
    }
    mapped_end = table_.AsideMappedEnd(probes, probed);
    if (!mapped_) mapped_ = mapped_end != 0;
  }
  // Where reads of the file take turns, other threads would only wait for
  // them.
  if (mapped_end == 0 && !table_.reads_side_by_side()) readers = 1;
  if (mapped_end == 0) {
    while (readers_.size() + 1 < readers) readers_.push_back(table_.OpenReader());
  }
  workers_.Run(readers, [&](unsigned t) {
    ExclusiveFile* reader = t == 0 || mapped_end != 0 ? nullptr : readers_[t - 1].get();
    for (size_t i = count * t / readers; i < count * (t + 1) / readers; ++i) {
      read_[i] = table_.ReadAside(recnos_[i], bytes_.data() + i * length, mapped_end, reader);
    }
  });
}

}  // namespace tabrin::data
