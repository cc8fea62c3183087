/*
 * Walks a table by record number or through an index cursor, handing back record numbers with 0
 * for no entry. The record-number order keeps its place in a counter, where 0 means lost. The
 * index order stores no place of its own: the index cursor is its position, and its moves pass
 * through one filter for out-of-range record numbers.
 */
#include "data/record_order.h"

namespace tabrin::data {

uint32_t RecnoOrder::First() { return at_ = count_ > 0 ? 1 : 0; }
uint32_t RecnoOrder::Last() { return at_ = count_; }
uint32_t RecnoOrder::Next() { return at_ = (at_ != 0 && at_ < count_) ? at_ + 1 : 0; }
uint32_t RecnoOrder::Prev() { return at_ = at_ > 1 ? at_ - 1 : 0; }

bool RecnoOrder::PositionAt(uint32_t recno, std::string_view) {
  // A refused number leaves the cursor where it was.
  if (recno == 0 || recno > count_) return false;
  at_ = recno;
  return true;
}

template <typename Step>
uint32_t NtxOrder::Settle(bool valid, Step step) {
  // With count_ 10, entries naming 12, 0 and 7 settle on 7.
  while (valid) {
    const uint32_t r = index_.recno();
    if (r >= 1 && r <= count_) return r;
    valid = step();
  }
  return 0;
}

uint32_t NtxOrder::First() {
  return Settle(index_.First(), [this] { return index_.Next(); });
}

uint32_t NtxOrder::Last() {
  return Settle(index_.Last(), [this] { return index_.Prev(); });
}

uint32_t NtxOrder::Next() {
  // A lost cursor stays lost until First, Last or a seek.
  if (!index_.valid()) return 0;
  return Settle(index_.Next(), [this] { return index_.Next(); });
}

uint32_t NtxOrder::Prev() {
  if (!index_.valid()) return 0;
  return Settle(index_.Prev(), [this] { return index_.Prev(); });
}

uint32_t NtxOrder::SeekAtLeast(std::string_view prefix) {
  if (prefix.size() > static_cast<size_t>(index_.key_length())) {
    prefix = prefix.substr(0, static_cast<size_t>(index_.key_length()));
  }
  return Settle(index_.SeekFirstAtLeast(prefix), [this] { return index_.Next(); });
}

bool NtxOrder::PositionAt(uint32_t recno, std::string_view key) {
  // The entry is normally found where its key sorts; an index whose entries
  // are out of order is searched from the start.
  for (uint32_t r = SeekAtLeast(key); r != 0 && index_.key() == key; r = Next()) {
    if (r == recno) return true;
  }
  // Damage ends the search without the full walk below, which goes by record number alone.
  if (index_.damaged()) return false;
  for (uint32_t r = First(); r != 0; r = Next()) {
    if (r == recno) return true;
  }
  return false;
}

std::string_view NtxOrder::key() const {
  return index_.valid() ? index_.key() : std::string_view();
}

}  // namespace tabrin::data
