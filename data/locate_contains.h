// The fast forms of "the upper-cased field contains this text", for locate
// and continue.
//
// A search first walks the controlling order as the plain walk does, testing
// each record's bytes with the vector name test (contains_matcher.h): a
// common text is answered after a few entries. When the walk has gone a
// while without a match, the search turns to the whole table: one sequential
// pass over the mapped records collects every visible record
// whose upper-cased field holds the text. In record-number order the first
// match is then the lowest number. In an index order, the walk's own
// sequence is given as a rank per record (the place of the record's entry in
// the walk, each record met at most once): the first match is the one of
// least rank, and the next match after a record the one of least rank above
// that record's. That gives the same records, in the same sequence, as
// walking the order and testing each record, whatever the index holds, and
// without reading a record at random.
#ifndef TABRIN_DATA_LOCATE_CONTAINS_H_
#define TABRIN_DATA_LOCATE_CONTAINS_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/dbf_table.h"
#include "data/on_threads.h"

namespace tabrin::data {

class ContainsMatcher;

// How an index key is computed from a record: the field's bytes, cut to (or
// padded with blanks to) key_length, upper-cased when `upper`.
struct KeySpec {
  uint64_t offset = 0;  // of the field within the record
  uint64_t width = 0;   // of the field
  size_t key_length = 0;
  bool upper = false;

  // The key of the record at `record`.
  std::string KeyOf(const char* record) const;
  // The same, written to key_length bytes at `out`.
  void CopyKey(const char* record, char* out) const;
};

// Record numbers, ascending, of the visible records of `table` whose field
// `field` (1-based), upper-cased, contains `text` byte for byte. An empty
// text, or one holding a lower-case letter a-z, is contained in nothing.
// The records are tested on `threads` threads of `workers` (the calling one
// among them; no more than there are records), each taking consecutive
// parts of them in turn; the answer is the same whatever their number. REQUIRES:
// table.complete() and 1 <= field <= table.field_count().
std::vector<uint32_t> FindContaining(const DbfTable& table, int field, std::string_view text,
                                     bool hide_deleted, Workers& workers, unsigned threads);

// Whether some record of `table` is visible. REQUIRES: table.complete().
bool AnyVisible(const DbfTable& table, bool hide_deleted);

// The rank of a record that the walk of an index order never meets.
inline constexpr uint32_t kNoRank = UINT32_MAX;

// The matches of one search and the answers locate and continue need.
class ContainsSearch {
 public:
  // `threads`: how many threads of `workers` (which must outlive the
  // search) test the records when the whole table answers (FindContaining).
  ContainsSearch(int field, std::string text, bool hide_deleted, Workers& workers,
                 unsigned threads);
  ~ContainsSearch();
  ContainsSearch(const ContainsSearch&) = delete;
  ContainsSearch& operator=(const ContainsSearch&) = delete;
  int field() const { return field_; }
  const std::string& text() const { return text_; }

  // Whether the record at `record` (record_length() bytes of `table`) holds
  // the text. REQUIRES as for FindContaining.
  bool Holds(const DbfTable& table, const char* record);

  // Whether locate and continue still walk the order. A walk that went too
  // far without a match ends it for the rest of the search: from then on
  // the matches of the whole table answer.
  bool walking() const { return walking_; }
  void StopWalking() { walking_ = false; }
  // A walk tried again answered after all: locate and continue walk on.
  void ResumeWalking() { walking_ = true; }

  // Whether any record matches. REQUIRES as for FindContaining.
  bool AnyMatch(const DbfTable& table) {
    Scan(table);
    return !matches_.empty();
  }
  // The first match in the order given by `ranks` (record numbers when
  // null; otherwise ranks[r] is record r's place in the order, kNoRank for
  // a record the order does not hold), or 0. REQUIRES as for
  // FindContaining, and ranks->size() > table.record_count(). Null ranks
  // serve any order while nothing matches.
  uint32_t First(const DbfTable& table, const std::vector<uint32_t>* ranks);
  // The first match after record `after` in that order, or 0 (also when
  // the order does not hold `after`).
  uint32_t After(const DbfTable& table, const std::vector<uint32_t>* ranks, uint32_t after);
  // Forgets the matches put in rank order (the order changed).
  void OrderChanged() { ranked_valid_ = false; }

 private:
  void Scan(const DbfTable& table);
  void SortByRank(const std::vector<uint32_t>& ranks);

  int field_;
  std::string text_;
  bool hide_deleted_;
  Workers& workers_;
  unsigned threads_;
  std::unique_ptr<ContainsMatcher> matcher_;
  uint64_t offset_ = 0;  // of the field within a record
  bool walking_ = true;
  bool scanned_ = false;
  std::vector<uint32_t> matches_;  // ascending record numbers
  bool ranked_valid_ = false;
  // The ranks of the matches the order holds, ascending, and beside each
  // its record.
  std::vector<std::pair<uint32_t, uint32_t>> ranked_;
};

}  // namespace tabrin::data

#endif  // TABRIN_DATA_LOCATE_CONTAINS_H_
