// Locate and continue: the generic walk with a condition, and the contains
// search that finds the same records from one pass over the table when the
// controlling order allows it (locate_contains.h).
#include <algorithm>

#include "data/locate_contains.h"
#include "data/work_area.h"
#include "data/work_area_impl.h"

namespace tabrin::data {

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

bool WorkArea::Impl::FastOrder(ContainsSearch& search, const std::vector<uint32_t>** ranks) {
  if (!table_->complete() || search.field() < 1 || search.field() > table_->field_count()) {
    return false;
  }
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
    for (char& ch : value) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return value.find(text) != std::string::npos;
  };
  s.contains_ = std::make_unique<ContainsSearch>(field, std::move(text), s.hide_deleted_);
  const std::vector<uint32_t>* ranks = nullptr;
  s.walk_given_up_ = false;
  const bool fast = s.FastOrder(*s.contains_, &ranks);
  if (s.walk_given_up_) return s.GiveUpLocate();
  if (!fast) {
    const uint64_t errors = s.read_errors_;
    s.GoTop();
    const Condition c = s.condition_;
    return s.WalkWhileFalse(c, errors);
  }
  s.found_ = false;
  const uint32_t r = s.contains_->First(*s.table_, ranks);
  // As the walk would end: past the last visible record, or on the
  // end-of-file record of a table without one.
  const bool any_visible = r != 0 || AnyVisible(*s.table_, s.hide_deleted_);
  if (s.PassLost()) {
    s.LandEof();
    s.eof_ = true;
    s.bof_ = false;
    return false;
  }
  if (r != 0) {
    s.LandOnMatch(r);
    return true;
  }
  s.LandEof();
  s.eof_ = true;
  s.bof_ = !any_visible;
  return false;
}

bool WorkArea::Continue() {
  if (!used()) return false;
  Impl& s = *impl_;
  if (!s.condition_) return s.found_;
  Impl::Routine routine(*impl_, "CONTINUE");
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

}  // namespace tabrin::data
