// The controlling order that positioning walks: record numbers, or the
// entries of an NTX index.
//
// An order is a cursor over entries, each naming a record number in
// 1..record count; index entries naming any other number are passed over
// here, as if they were not in the file. Visibility of the records (the
// deletion mark) is the caller's business.
#ifndef TABRIN_DATA_RECORD_ORDER_H_
#define TABRIN_DATA_RECORD_ORDER_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "data/ntx_index.h"

namespace tabrin::data {

class RecordOrder {
 public:
  virtual ~RecordOrder() = default;
  // Each moves the cursor and returns the record number of the entry it
  // lands on, or 0 when there is none (the cursor is then lost).
  virtual uint32_t First() = 0;
  virtual uint32_t Last() = 0;
  virtual uint32_t Next() = 0;  // REQUIRES: the cursor is on an entry
  virtual uint32_t Prev() = 0;  // REQUIRES: the cursor is on an entry
  // Puts the cursor on the entry of record `recno` whose key is `key` (the
  // key is ignored by the record-number order). False when there is none.
  virtual bool PositionAt(uint32_t recno, std::string_view key) = 0;
  // The key of the entry under the cursor (empty for record numbers).
  virtual std::string_view key() const = 0;
  // Whether the last move stopped at a damaged part of the order (an index
  // page that cannot be used) rather than at its end.
  virtual bool damaged() const { return false; }
};

class RecnoOrder : public RecordOrder {
 public:
  explicit RecnoOrder(uint32_t record_count) : count_(record_count) {}
  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Next() override;
  uint32_t Prev() override;
  bool PositionAt(uint32_t recno, std::string_view key) override;
  std::string_view key() const override { return {}; }

 private:
  uint32_t count_;
  uint32_t at_ = 0;
};

class NtxOrder : public RecordOrder {
 public:
  // `index` must outlive this order.
  NtxOrder(NtxIndex& index, uint32_t record_count) : index_(index), count_(record_count) {}
  uint32_t First() override;
  uint32_t Last() override;
  uint32_t Next() override;
  uint32_t Prev() override;
  bool PositionAt(uint32_t recno, std::string_view key) override;
  std::string_view key() const override;
  bool damaged() const override { return index_.damaged(); }

  // Puts the cursor on the first entry (in index order) whose key is >=
  // `prefix` over prefix.size() bytes, then forward over entries outside
  // 1..record count. The record number, or 0.
  uint32_t SeekAtLeast(std::string_view prefix);

 private:
  // Steps with `step` from the entry the index cursor is on (when `valid`)
  // while the entry's record is out of range.
  template <typename Step>
  uint32_t Settle(bool valid, Step step);

  NtxIndex& index_;
  uint32_t count_;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_RECORD_ORDER_H_
