// Locate and continue: the generic walk with a condition, and the contains
// search that finds the same records by a quicker walk and, when that walk
// goes on too long, from one pass over the table (locate_contains.h).
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "base/upper_ascii.h"
#include "data/env.h"
#include "data/locate_contains.h"
#include "data/on_threads.h"
#include "data/records_ahead.h"
#include "data/work_area.h"
#include "data/work_area_impl.h"

namespace tabrin::data {
namespace {

// Past this many threads a pass over the names gains nothing more: it is
// bound by the memory's speed.
constexpr unsigned kMaxSearchThreads = 8;

}  // namespace

// Walks on from the current record with `condition` while it fails.
bool WorkArea::Impl::WalkWhileFalse(const Condition& condition, uint64_t errors) {
  while (!eof_) {
    if (read_errors_ != errors) {
      LandEof();
      eof_ = true;
      bof_ = false;
      return false;
    }
    if (condition()) {
      found_ = true;
      return true;
    }
    Skip(1);
  }
  return false;
}

bool WorkArea::Impl::ContainsApplies(const ContainsSearch& search) const {
  return table_->complete() && search.field() >= 1 && search.field() <= table_->field_count();
}

bool WorkArea::Impl::FastOrder(ContainsSearch& search, const std::vector<uint32_t>** ranks) {
  // Without a match every order gives the same answer, and the index need
  // not be walked.
  if (ntx_order_ == nullptr || !search.AnyMatch(*table_)) {
    *ranks = nullptr;
    return true;
  }
  *ranks = IndexRanks();
  return *ranks != nullptr;
}

bool WorkArea::Impl::GiveUpLocate() {
  LandEof();
  eof_ = true;
  bof_ = false;
  found_ = false;
  return false;
}

void WorkArea::Impl::LandOnMatch(uint32_t r) {
  LandAside(r);
  eof_ = bof_ = false;
  found_ = true;
}

bool WorkArea::Impl::VisibleAhead(uint32_t r, RecordsAhead* ahead, size_t batch,
                                  const char** bytes) {
  if (ahead == nullptr) return Visible(r, bytes);
  if (ahead->empty()) {
    // The index's cursor is on r's entry: the batch starts with r.
    std::vector<uint32_t> recnos;
    recnos.reserve(batch);
    indexes_.front()->Peek(true, batch, [&recnos](uint32_t next) { recnos.push_back(next); });
    ahead->Read(std::move(recnos));
  }
  const char* read = ahead->Take(r);
  if (read == nullptr || table_->lost()) return Visible(r, bytes);
  probe_.assign(read, read + table_->record_length());
  *bytes = probe_.data();
  return RecordVisible(probe_[0], hide_deleted_);
}

WorkArea::Impl::Walked WorkArea::Impl::WalkContains(uint32_t r, uint64_t limit, bool* saw_visible) {
  ContainsSearch& search = *contains_;
  // Records read one at a time from the file are read ahead in batches,
  // once the walk has gone some way (a common text is answered within a
  // few entries, as each continue is), small at first, then larger, so
  // that their reads run side by side.
  constexpr uint64_t kWalkedAlone = 32;
  constexpr size_t kLargestBatch = 1024;
  const bool read_ahead = ntx_order_ != nullptr && table_->copies_from_file();
  std::optional<RecordsAhead> ahead;
  size_t batch = kWalkedAlone;
  for (uint64_t walked = 0; r != 0; r = order_->Next(), ++walked) {
    if (walked == limit) return Walked::kUndecided;
    if (walked == kWalkedAlone) {
      // A walk this long may well end in the pass: its threads start
      // meanwhile (once a session), beside the walk rather than before
      // the pass.
      workers_.StartAhead(ContainsThreads());
      // On one thread, reading ahead gains nothing.
      if (const unsigned threads = ContainsThreads(); read_ahead && threads > 1) {
        ahead.emplace(*table_, workers_, threads);
      }
    }
    if (ahead && ahead->empty()) {
      batch = static_cast<size_t>(std::min<uint64_t>({batch * 2, kLargestBatch, limit - walked}));
    }
    const char* bytes = nullptr;
    const bool visible = VisibleAhead(r, ahead ? &*ahead : nullptr, batch, &bytes);
    // Where reading ahead gains nothing (its first batch tells), the walk
    // reads on alone.
    if (ahead && !ahead->gains()) ahead.reset();
    if (bytes == nullptr) return Walked::kLost;
    if (!visible) continue;
    if (saw_visible != nullptr) *saw_visible = true;
    if (search.Holds(*table_, bytes)) {
      Land(r, bytes);
      eof_ = bof_ = false;
      found_ = true;
      return Walked::kFound;
    }
  }
  return Walked::kEnd;
}

uint64_t WorkArea::Impl::ContainsWalkLimit() const {
  if (contains_walk_limit_) return *contains_walk_limit_;
  // A record read on its own from the file costs some three hundred times
  // one tested in the pass, from the mapping some thirty times: a walk of
  // a 512th of the entries costs a part of the pass it may spare (and the
  // first pass of a session costs some times a later one). A common text
  // is answered after a few entries.
  constexpr uint64_t kLeast = 1024;
  return std::max<uint64_t>(kLeast, table_->record_count() / 512);
}

uint64_t WorkArea::Impl::ContainsRewalkLimit() const {
  // Once the pass has entered the mapping a record costs far less than
  // one read from the file, and the ranks cost a walk of the whole index:
  // the walk tried again may go eight times as far.
  constexpr uint64_t kFurther = 8;
  return ContainsWalkLimit() * kFurther;
}

unsigned WorkArea::Impl::ContainsThreads() const {
  if (contains_threads_) return *contains_threads_;
  return ThreadsFor(table_->record_count(), std::min(env_.Processors(), kMaxSearchThreads));
}

bool WorkArea::Impl::LandEofAfterWalkFromTop(bool saw_visible) {
  LandEof();
  eof_ = true;
  bof_ = !saw_visible;
  found_ = false;
  return false;
}

bool WorkArea::Locate(Condition condition) {
  if (!used()) return false;
  Impl::Routine routine(*impl_, "LOCATE");
  Impl& s = *impl_;
  s.condition_ = std::move(condition);
  s.contains_.reset();
  const uint64_t errors = s.read_errors_;
  s.GoTop();
  const Condition c = s.condition_;  // the condition may itself locate anew
  return c ? s.WalkWhileFalse(c, errors) : false;
}

bool WorkArea::LocateContains(int field, std::string text) {
  if (!used()) return false;
  Impl::Routine routine(*impl_, "LOCATE");
  Impl& s = *impl_;
  s.condition_ = [this, field, text] {
    if (text.empty()) return false;
    std::string value(FieldBytes(field));
    UpperAsciiInPlace(value);
    return value.find(text) != std::string::npos;
  };
  s.contains_ = std::make_unique<ContainsSearch>(field, std::move(text), s.hide_deleted_,
                                                 s.workers_, s.ContainsThreads());
  auto walk_all = [&s] {
    const uint64_t errors = s.read_errors_;
    s.GoTop();
    const Condition c = s.condition_;
    return s.WalkWhileFalse(c, errors);
  };
  if (!s.ContainsApplies(*s.contains_)) {
    s.contains_.reset();
    return walk_all();
  }
  s.found_ = false;
  s.walk_given_up_ = false;
  Impl::Walked walked = Impl::Walked::kEnd;
  bool saw_visible = false;
  if (!s.Walk([&] {
        walked = s.WalkContains(s.order_->First(), s.ContainsWalkLimit(), &saw_visible);
      })) {
    return s.GiveUpLocate();
  }
  switch (walked) {
    case Impl::Walked::kFound:
      return true;
    case Impl::Walked::kLost:
      return s.GiveUpLocate();
    case Impl::Walked::kEnd:
      return s.LandEofAfterWalkFromTop(saw_visible);
    case Impl::Walked::kUndecided:
      s.contains_->StopWalking();
      break;
  }
  // In an index order the matches of the whole table need the ranks of its
  // entries: a walk of the whole index, once per index. Before that, when
  // the pass finds matches, the walk is tried again from the top, through
  // the mapping the pass has just entered, and further: a common text whose
  // first match lies far down is answered without the ranks. A walk that
  // finds the match leaves the search walking, as at first.
  // (A table shrunk under the pass is left to the way below, which says so.)
  if (s.ntx_order_ != nullptr && s.ranked_ == Impl::Ranked::kUnknown &&
      s.contains_->AnyMatch(*s.table_) && !s.table_->Shrunk()) {
    if (!s.Walk([&] {
          walked = s.WalkContains(s.order_->First(), s.ContainsRewalkLimit(), &saw_visible);
        })) {
      return s.GiveUpLocate();
    }
    if (walked == Impl::Walked::kLost) return s.GiveUpLocate();
    if (walked == Impl::Walked::kFound) {
      s.contains_->ResumeWalking();
      return true;
    }
    // Still undecided, or the order holds none of the matches: the ranks
    // say which.
  }
  const std::vector<uint32_t>* ranks = nullptr;
  const bool fast = s.FastOrder(*s.contains_, &ranks);
  if (s.walk_given_up_) return s.GiveUpLocate();
  // Without ranks the index names some record twice: only the walk itself
  // can say.
  if (!fast) return walk_all();
  const uint32_t r = s.contains_->First(*s.table_, ranks);
  // As the walk would end: past the last visible record, or on the
  // end-of-file record of a table without one.
  const bool any_visible = saw_visible || r != 0 || AnyVisible(*s.table_, s.hide_deleted_);
  if (s.PassLost()) return s.GiveUpLocate();
  if (r != 0) {
    s.LandOnMatch(r);
    return true;
  }
  return s.LandEofAfterWalkFromTop(any_visible);
}

bool WorkArea::Continue() {
  if (!used()) return false;
  Impl& s = *impl_;
  if (!s.condition_) return s.found_;
  Impl::Routine routine(*impl_, "CONTINUE");
  if (s.contains_ && s.contains_->walking()) {
    s.found_ = false;
    if (s.at_eof_) {
      s.eof_ = true;
      s.bof_ = false;
      return false;
    }
    s.walk_given_up_ = false;
    Impl::Walked walked = Impl::Walked::kEnd;
    // As Skip(1) steps on.
    if (!s.Walk([&] {
          s.Sync();
          walked = s.WalkContains(s.order_->Next(), s.ContainsWalkLimit(), nullptr);
        })) {
      return s.GiveUpLocate();
    }
    switch (walked) {
      case Impl::Walked::kFound:
        return true;
      case Impl::Walked::kLost:
      case Impl::Walked::kEnd:
        return s.GiveUpLocate();
      case Impl::Walked::kUndecided:
        s.contains_->StopWalking();
        break;
    }
  }
  const std::vector<uint32_t>* ranks = nullptr;
  s.walk_given_up_ = false;
  const bool fast = s.contains_ && s.FastOrder(*s.contains_, &ranks);
  if (s.walk_given_up_) return s.GiveUpLocate();
  if (fast) {
    s.found_ = false;
    const uint32_t r = s.at_eof_ ? 0 : s.contains_->After(*s.table_, ranks, s.recno_);
    if (r != 0 && !s.PassLost()) {
      s.LandOnMatch(r);
      return true;
    }
    s.LandEof();
    s.eof_ = true;
    s.bof_ = false;
    return false;
  }
  const uint64_t errors = s.read_errors_;
  s.Skip(1);
  const Condition c = s.condition_;
  return s.WalkWhileFalse(c, errors);
}

void WorkArea::SetContainsWalkLimit(std::optional<uint64_t> entries) {
  impl_->contains_walk_limit_ = entries;
}

void WorkArea::SetContainsThreads(std::optional<unsigned> threads) {
  impl_->contains_threads_ = threads;
}

}  // namespace tabrin::data
