// Splitting the records of an index build into parts of the index order,
// each small enough to be sorted in memory alone: the build then sorts the
// parts one after another and writes their entries straight into the tree,
// with no runs on disk and no merge.
//
// The parts are cut at splitters, (key, record number) pairs of a sample of
// the records: record r is in part p when splitter p - 1 <= (key of r, r) <
// splitter p in the index order (keys as unsigned bytes, then record
// numbers). Pairs are all different, so a name that many players share
// spreads over parts as any other does. The sample is stratified over the
// record numbers with a fixed seed: the same table gives the same parts on
// every run. How far a part strays from count / parts is up to the sample
// (a few per cent at a thousand samples a part); the caller checks the
// largest against what it can sort.
//
// Memory: five bytes per record while the records are placed (a part
// number each, and the record numbers), four bytes per record after.
#ifndef TABRIN_DATA_KEY_PARTS_H_
#define TABRIN_DATA_KEY_PARTS_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "data/ntx_build.h"

namespace tabrin::data {

class KeyParts {
 public:
  // The most parts a split gives.
  static constexpr unsigned kMaxParts = 255;

  // Splits records 1..count into `parts` parts (1 <= parts <= kMaxParts;
  // parts <= count). The sample's keys are read through keys_of_records on
  // the calling thread; then every key through keys_of, in rounds of
  // consecutive records shared among `threads` threads, with
  // read_through(last record read) on this thread after each round.
  // Exceptions from the sources or read_through leave it with every thread
  // joined; std::bad_alloc when memory is short.
  KeyParts(int key_length, uint32_t count, unsigned parts, const KeyRangeSource& keys_of,
           const KeyListSource& keys_of_records, unsigned threads,
           const std::function<void(uint32_t)>& read_through);

  size_t size() const { return starts_.size() - 1; }
  // The record numbers of part p, ascending.
  std::span<const uint32_t> part(size_t p) const {
    return {recnos_.get() + starts_[p], starts_[p + 1] - starts_[p]};
  }
  // The number of records in the largest part.
  size_t largest() const;

 private:
  std::unique_ptr<uint32_t[]> recnos_;  // part 0's, then part 1's, ...
  std::vector<size_t> starts_;          // part p is recnos_[starts_[p], starts_[p + 1])
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_KEY_PARTS_H_
