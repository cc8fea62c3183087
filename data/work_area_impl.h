// The state behind WorkArea, shared by the files that implement it:
// work_area.cc (table, positioning, fields), work_area_index.cc (index list,
// build, seek) and work_area_locate.cc (locate and continue).
//
// Invariants while a table is open:
//  1. `order_` is the controlling order: an NtxOrder over indexes_[0] when
//     the index list is not empty, record numbers otherwise.
//  2. Off the end-of-file record, `recno_` is a record the order stopped on
//     and `record_` its bytes, copied out of the table into `current_`
//     (nullptr for a record that could not be read, read as blank). When `synced_`, the order's
//     cursor is on its entry; otherwise `current_key_` and `recno_` find it again.
//  3. The found flag is true only right after a successful seek, locate or
//     continue.
#ifndef TABRIN_DATA_WORK_AREA_IMPL_H_
#define TABRIN_DATA_WORK_AREA_IMPL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/dbf_table.h"
#include "data/engine_reports.h"
#include "data/locate_contains.h"
#include "data/ntx_index.h"
#include "data/on_threads.h"
#include "data/record_order.h"
#include "data/records_ahead.h"
#include "data/work_area.h"

namespace tabrin::data {

class WorkArea::Impl {
 public:
  Impl(FailureHandler& failures, Env& env) : failures_(failures), env_(env) {}

  // The name of the engine operation running, for the reports it raises.
  class Routine {
   public:
    Routine(Impl& impl, const char* name) : impl_(impl), saved_(impl.routine_) {
      impl.routine_ = name;
    }
    ~Routine() { impl_.routine_ = saved_; }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

   private:
    Impl& impl_;
    const char* saved_;
  };

  // ---- Positioning (work_area.cc) ----
  // Each false when a damaged index made the user give the move up.
  bool GoTop();
  bool GoBottom();
  // GoTop (`top`) or GoBottom: the first visible record from that end of
  // the order, or the end-of-file record with both eof and bof when the
  // order shows none. Given up, the record stays (bof for GoTop).
  bool GoEnd(bool top);
  // Runs `move`, a walk of the controlling order, again while it stops at a
  // damaged index page and the answer to the corruption report is retry
  // (the index's pages are then read from the file anew). False, with
  // walk_given_up_ set, when the answer is default: the move is given up.
  template <typename Move>
  bool Walk(Move move);
  void Skip(int n);
  // Reads the record `r` the order is on: whether it is visible, and its
  // bytes in *bytes (a copy, kept until the next read). A record beyond the
  // end of the file, or gone from it, raises the read error and then reads
  // as a blank, visible record (*bytes null).
  bool Visible(uint32_t r, const char** bytes);
  // Walks from `r` (the order's current entry) with Next or Prev to the
  // first visible record; 0 when there is none.
  uint32_t WalkToVisible(uint32_t r, bool forward, const char** bytes);
  // Makes the record the order is on current; `bytes` as Visible gave them.
  void Land(uint32_t r, const char* bytes);
  // Right after a move that puts the index's cursor somewhere new (go top,
  // go bottom, a seek that matches; never a skip), before any record is
  // read: tells the table which records the screen drawn from there is
  // about to read, in the direction it reads them.
  void AnnounceScreen(bool forward);
  // Makes record `r` current without moving the order's cursor.
  void LandAside(uint32_t r);
  // After a pass over the mapped records: true, with the read error raised,
  // when it found records gone from the file.
  bool PassLost();
  void LandEof();
  // Puts the order's cursor back on the current record.
  void Sync();
  void Reset();  // the closed state
  void UseRecordOrder();

  // ---- Locate (work_area_locate.cc) ----
  // Tests `condition` on the current record and on each one Skip(1) reaches
  // until it holds (found) or the end-of-file record is reached. A record
  // beyond the end of the file (the read error raised, and the handler
  // returned) ends the walk there as if nothing matched: a header counting
  // billions of missing records must not keep it going.
  // `errors` is read_errors_ when the operation began.
  bool WalkWhileFalse(const Condition& condition, uint64_t errors);
  // Whether the contains search can stand in for the walk: the table holds
  // every record it counts and the field is one of its fields.
  bool ContainsApplies(const ContainsSearch& search) const;
  // Whether the contains search can answer from the whole table for the
  // controlling order, and with which ranks (null: record numbers, or no
  // match at all). REQUIRES: ContainsApplies.
  bool FastOrder(ContainsSearch& search, const std::vector<uint32_t>** ranks);
  void LandOnMatch(uint32_t r);
  // The walk of the contains search (contains_), from the order's entry of
  // record `r` (0: none) on: the first visible record that holds the text
  // becomes current (found, flags false), unless `limit` entries went by
  // without one first (kUndecided), or a record is gone from the file (the
  // read error raised, kLost). *saw_visible, when given, tells whether the
  // walk met a visible record. Run it inside Walk.
  enum class Walked { kFound, kEnd, kUndecided, kLost };
  // Visible(r, bytes), with r's bytes taken from `ahead` (null: none) when
  // they were read ahead; when all read ahead are taken, the next `batch`
  // entries from the index's cursor (on r's entry) are read first.
  bool VisibleAhead(uint32_t r, RecordsAhead* ahead, size_t batch, const char** bytes);
  Walked WalkContains(uint32_t r, uint64_t limit, bool* saw_visible);
  // How many entries the walk tests before it leaves the search to the
  // whole table: enough to cost a small part of that pass.
  uint64_t ContainsWalkLimit() const;
  // How many entries the walk tries again, from the top, once the pass has
  // found matches and before the ranks are first needed (RankIndexEntries).
  uint64_t ContainsRewalkLimit() const;
  // How many threads test the records when the whole table answers: as
  // many as share its records to some gain (ThreadsFor), no more than the
  // processors.
  unsigned ContainsThreads() const;
  // Lands on the end-of-file record as a walk from the top that found
  // nothing ends: bof true when it met no visible record.
  bool LandEofAfterWalkFromTop(bool saw_visible);
  // Ends a locate or continue whose walk was given up: not found, at the
  // end-of-file record. Returns false.
  bool GiveUpLocate();

  // ---- Index (work_area_index.cc) ----
  void CloseIndexes();
  // Makes `index`, read from `file_name`, the one, controlling index (the
  // index list is empty).
  void UseIndexOrder(std::unique_ptr<NtxIndex> index, std::string file_name);
  // Goes to top in the index just put in use. False when damage in it made
  // the user give up: no index is then in use.
  bool TopOfNewIndex();
  bool NotInUse(const char* step);
  // The place of each record in the walk of the controlling index (see
  // rank_), found once per index on first use; null when the walk visits
  // some record twice, and the contains search cannot stand in for it.
  const std::vector<uint32_t>* IndexRanks();
  bool RankIndexEntries();

  FailureHandler& failures_;
  Env& env_;
  // The threads of the searches, kept from one to the next.
  Workers workers_;
  const char* routine_ = "";
  bool hide_deleted_ = true;
  std::string date_format_ = "dd-mm-yy";
  uint64_t read_errors_ = 0;  // raised so far, for walks that must stop
  std::unique_ptr<DbfTable> table_;
  std::string alias_;

  std::vector<std::unique_ptr<NtxIndex>> indexes_;
  std::string index_file_;  // the controlling index's file name, for reports
  bool walk_given_up_ = false;
  std::unique_ptr<RecordOrder> order_;
  NtxOrder* ntx_order_ = nullptr;  // order_ when it is an index order
  // How the controlling index computes a record's key, when its expression
  // names a field: the key its entry for that record has when the index
  // fits the table, which lets Sync find the entry of a record landed on
  // aside by a seek rather than a walk. (An entry whose key differs is still
  // found, by the slower walk in NtxOrder::PositionAt.)
  std::optional<KeySpec> index_key_;
  // rank_[r]: how many entries for records in 1..record count the walk of
  // the controlling order (First, then Next) visits before the entry of
  // record r; kNoRank when r has none. Every entry is visited once, so the
  // first record of a set that the walk meets is the one of least rank.
  enum class Ranked { kUnknown, kYes, kNo } ranked_ = Ranked::kUnknown;
  std::vector<uint32_t> rank_;

  uint32_t recno_ = 0;
  bool at_eof_ = true;
  const char* record_ = nullptr;
  std::vector<char> current_;  // the current record's bytes
  std::vector<char> probe_;    // the record read last
  bool synced_ = false;
  std::string current_key_;
  bool eof_ = true;
  bool bof_ = true;
  bool found_ = false;

  Condition condition_;
  std::unique_ptr<ContainsSearch> contains_;
  std::optional<uint64_t> contains_walk_limit_;  // set by tests; else ContainsWalkLimit's own
  std::optional<unsigned> contains_threads_;     // set by tests; else ContainsThreads' own
};

template <typename Move>
bool WorkArea::Impl::Walk(Move move) {
  if (ntx_order_ == nullptr) {
    move();
    return true;
  }
  bool again = false;
  const bool walked = RetryWhileAsked(
      failures_,
      [&] {
        if (again) indexes_.front()->Forget();
        again = true;
        move();
        if (!ntx_order_->damaged()) return true;
        synced_ = false;
        return false;
      },
      [&] { return CorruptionReport(routine_, index_file_, Corruption::kIndexPage); });
  if (!walked) walk_given_up_ = true;
  return walked;
}

}  // namespace tabrin::data

#endif  // TABRIN_DATA_WORK_AREA_IMPL_H_
