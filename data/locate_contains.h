// The fast form of "the upper-cased field contains this text" over a whole
// table, for locate and continue.
//
// One sequential pass over the mapped records collects every visible record
// whose upper-cased field holds the text. In record-number order the first
// match is then the lowest number; in an index order whose entries are known
// to be exactly (key of each record, record number) ascending, with the key
// computed from the record (`KeySpec`), the first match is the least (key,
// record number) pair among the matches and the next match after a record
// the least pair above that record's. That gives the same records, in the
// same sequence, as walking the order and testing each record, without
// touching the index.
#ifndef TABRIN_DATA_LOCATE_CONTAINS_H_
#define TABRIN_DATA_LOCATE_CONTAINS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/dbf_table.h"

namespace tabrin::data {

// How an index key is computed from a record: the field's bytes, cut to (or
// padded with blanks to) key_length, upper-cased when `upper`.
struct KeySpec {
  uint64_t offset = 0;  // of the field within the record
  uint64_t width = 0;   // of the field
  size_t key_length = 0;
  bool upper = false;

  // The key of the record at `record`.
  std::string KeyOf(const char* record) const;
  // Whether `key` is the key of the record at `record`.
  bool Matches(const char* record, std::string_view key) const;
  // <0, 0, >0 as the key of record a sorts before, with, after that of b.
  int Compare(const char* a, const char* b) const;
};

// Record numbers, ascending, of the visible records of `table` whose field
// `field` (1-based), upper-cased, contains `text` byte for byte. An empty
// text, or one holding a lower-case letter a-z, is contained in nothing.
// REQUIRES: table.complete() and 1 <= field <= table.field_count().
std::vector<uint32_t> FindContaining(const DbfTable& table, int field, std::string_view text);

// Whether some record of `table` is not deleted. REQUIRES: table.complete().
bool AnyVisible(const DbfTable& table);

// The matches of one search and the answers locate and continue need.
class ContainsSearch {
 public:
  ContainsSearch(int field, std::string text) : field_(field), text_(std::move(text)) {}
  int field() const { return field_; }
  const std::string& text() const { return text_; }

  // The first match in the order given by `key` (record numbers when null),
  // or 0. REQUIRES as for FindContaining.
  uint32_t First(const DbfTable& table, const KeySpec* key);
  // The first match after record `after` in that order, or 0.
  uint32_t After(const DbfTable& table, const KeySpec* key, uint32_t after);
  // Forgets the sorted matches (the order changed).
  void OrderChanged() { sorted_valid_ = false; }

 private:
  void Scan(const DbfTable& table);
  void SortByKey(const DbfTable& table, const KeySpec& key);

  int field_;
  std::string text_;
  bool scanned_ = false;
  std::vector<uint32_t> matches_;  // ascending record numbers
  bool sorted_valid_ = false;
  std::vector<uint32_t> sorted_;   // matches_ by (key, record number)
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_LOCATE_CONTAINS_H_
