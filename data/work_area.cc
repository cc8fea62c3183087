// The table side of the work area: open and close, positioning, fields.
//
// Positioning rules, in the controlling order (every one clears found):
//   go top / go bottom: the first / last visible record, eof and bof false;
//     with no visible record the end-of-file record, eof and bof true.
//   skip 1: the next visible record (flags false); past the last one, or
//     from the end-of-file record, the end-of-file record with eof true and
//     bof false.
//   skip -1: the previous visible record (flags false); before the first
//     one the same record with bof true; from the end-of-file record the
//     last visible record, or, with none, the end-of-file record with both
//     flags true.
//   skip 0: the same record read again; eof unchanged; in an index order bof
//     becomes false unless eof is true, in record-number order it stays.
#include "data/work_area.h"

#include <algorithm>
#include <array>

#include "base/upper_ascii.h"
#include "data/date_format.h"
#include "data/engine_reports.h"
#include "data/file_names.h"
#include "data/work_area_impl.h"

namespace tabrin::data {
namespace {

// Field bytes of the end-of-file record and of records beyond the file.
const char* Blanks() {
  static const std::array<char, 65536> blanks = [] {
    std::array<char, 65536> b;
    b.fill(' ');
    return b;
  }();
  return blanks.data();
}

const FieldInfo& NoField() {
  static const FieldInfo none{"", 'C', 0, 0};
  return none;
}

}  // namespace

// ---- Impl: positioning -----------------------------------------------------

void WorkArea::Impl::Reset() {
  order_.reset();
  ntx_order_ = nullptr;
  indexes_.clear();
  table_.reset();
  alias_.clear();
  recno_ = 0;
  at_eof_ = true;
  record_ = nullptr;
  synced_ = false;
  current_key_.clear();
  eof_ = bof_ = true;
  found_ = false;
  condition_ = nullptr;
  contains_.reset();
  index_file_.clear();
  index_key_.reset();
  ranked_ = Ranked::kUnknown;
  rank_ = {};
}

void WorkArea::Impl::UseRecordOrder() {
  order_ = std::make_unique<RecnoOrder>(table_->record_count());
  ntx_order_ = nullptr;
  synced_ = false;
  if (contains_) contains_->OrderChanged();
}

bool WorkArea::Impl::Visible(uint32_t r, const char** bytes) {
  probe_.resize(table_->record_length());
  if (!table_->CopyRecord(r, probe_.data())) {
    *bytes = nullptr;
    ++read_errors_;
    failures_.Raise(RecordReadError(routine_));
    return true;
  }
  *bytes = probe_.data();
  return RecordVisible(probe_[0], hide_deleted_);
}

bool WorkArea::Impl::PassLost() {
  if (!table_->Shrunk()) return false;
  ++read_errors_;
  failures_.Raise(RecordReadError(routine_));
  return true;
}

uint32_t WorkArea::Impl::WalkToVisible(uint32_t r, bool forward, const char** bytes) {
  while (r != 0 && !Visible(r, bytes)) r = forward ? order_->Next() : order_->Prev();
  return r;
}

void WorkArea::Impl::Land(uint32_t r, const char* bytes) {
  recno_ = r;
  at_eof_ = false;
  record_ = nullptr;
  if (bytes != nullptr) {
    current_.swap(probe_);
    record_ = current_.data();
  }
  synced_ = true;
  current_key_.assign(order_->key());
}

void WorkArea::Impl::AnnounceScreen(bool forward) {
  // The browse reads a screen one record after another, each far from the
  // last in a large table: on a cold cache each would wait for its own disk
  // read. Told of them all at once, the system reads them side by side.
  // The 18 rows of a 25-line screen, the record after them that the browse
  // reads as well, and one to spare for a hidden record.
  constexpr size_t kScreenRecords = 20;
  if (ntx_order_ == nullptr) return;
  NtxIndex& index = *indexes_.front();
  // On a warm cache the hints hasten nothing and cost a system call each:
  // when the record landed on is in memory, the rest are taken to be too.
  if (!index.valid() || table_->InMemory(index.recno())) return;
  index.Peek(forward, kScreenRecords, [this](uint32_t r) { table_->WillCopy(r); });
}

void WorkArea::Impl::LandAside(uint32_t r) {
  recno_ = r;
  at_eof_ = false;
  current_.resize(table_->record_length());
  record_ = current_.data();
  if (!table_->CopyRecord(r, current_.data())) {
    record_ = nullptr;
    ++read_errors_;
    failures_.Raise(RecordReadError(routine_));
  }
  synced_ = false;
  current_key_ = ntx_order_ != nullptr && index_key_ && record_ != nullptr
                     ? index_key_->KeyOf(record_)
                     : std::string();
}

void WorkArea::Impl::LandEof() {
  recno_ = table_->record_count() + 1;
  at_eof_ = true;
  record_ = nullptr;
  synced_ = false;
}

void WorkArea::Impl::Sync() {
  if (synced_ || at_eof_) return;
  order_->PositionAt(recno_, current_key_);
  synced_ = true;
}

bool WorkArea::Impl::GoTop() { return GoEnd(true); }

bool WorkArea::Impl::GoBottom() { return GoEnd(false); }

bool WorkArea::Impl::GoEnd(bool top) {
  found_ = false;
  const char* bytes = nullptr;
  uint32_t r = 0;
  const bool walked = Walk([&] {
    r = top ? order_->First() : order_->Last();
    AnnounceScreen(top);
    r = WalkToVisible(r, top, &bytes);
  });
  if (!walked) {
    // Given up at damage in the index: the record stays, as at the end the
    // move was heading for (the list is not taken for empty).
    synced_ = false;
    eof_ = at_eof_;
    bof_ = top && !at_eof_;
  } else if (r != 0) {
    Land(r, bytes);
    eof_ = bof_ = false;
  } else {
    LandEof();
    eof_ = bof_ = true;
  }
  return walked;
}

void WorkArea::Impl::Skip(int n) {
  found_ = false;
  const char* bytes = nullptr;
  if (n == 0) {
    if (!at_eof_) {
      Visible(recno_, &bytes);
      record_ = nullptr;
      if (bytes != nullptr) {
        current_.swap(probe_);
        record_ = current_.data();
      }
    }
    if (ntx_order_ != nullptr && !eof_) bof_ = false;
    return;
  }
  uint32_t r = 0;
  if (n > 0) {
    if (!at_eof_) {
      const bool walked = Walk([&] {
        Sync();
        r = WalkToVisible(order_->Next(), true, &bytes);
      });
      if (walked && r != 0) {
        Land(r, bytes);
        eof_ = bof_ = false;
        return;
      }
      LandEof();
    }
    eof_ = true;
    bof_ = false;
    return;
  }
  if (at_eof_) {
    GoBottom();
    return;
  }
  const bool walked = Walk([&] {
    Sync();
    r = WalkToVisible(order_->Prev(), false, &bytes);
  });
  if (walked && r != 0) {
    Land(r, bytes);
    eof_ = bof_ = false;
  } else {
    // The walk ran off the start (or was given up); the record stays, the
    // cursor must be found again before the next move.
    synced_ = false;
    eof_ = false;
    bof_ = true;
  }
}

// ---- WorkArea: table -------------------------------------------------------

WorkArea::WorkArea(FailureHandler& failures, Env& env)
    : impl_(std::make_unique<Impl>(failures, env)) {}
WorkArea::~WorkArea() = default;

bool WorkArea::Use(std::string_view base_name) {
  CloseAll();
  Impl::Routine routine(*impl_, "OPENTABLE");
  impl_->table_ = DbfTable::Open(impl_->env_, base_name, impl_->failures_, "OPENTABLE");
  if (!impl_->table_) return false;
  impl_->alias_.assign(base_name);
  UpperAsciiInPlace(impl_->alias_);
  impl_->UseRecordOrder();
  impl_->GoTop();
  return true;
}

bool WorkArea::used() const { return impl_->table_ != nullptr; }
std::string WorkArea::alias() const { return impl_->alias_; }
void WorkArea::CloseAll() { impl_->Reset(); }

// ---- WorkArea: positioning -------------------------------------------------

void WorkArea::GoTop() {
  if (!used()) return;
  Impl::Routine routine(*impl_, "GOTOP");
  impl_->GoTop();
}

void WorkArea::GoBottom() {
  if (!used()) return;
  Impl::Routine routine(*impl_, "GOBOTTOM");
  impl_->GoBottom();
}

void WorkArea::Skip(int n) {
  if (!used()) return;
  Impl::Routine routine(*impl_, "SKIP");
  impl_->Skip(std::clamp(n, -1, 1));
}

bool WorkArea::eof() const { return used() ? impl_->eof_ : true; }
bool WorkArea::bof() const { return used() ? impl_->bof_ : true; }
bool WorkArea::found() const { return used() && impl_->found_; }

uint32_t WorkArea::recno() const {
  if (!used()) return 0;
  return impl_->at_eof_ ? impl_->table_->record_count() + 1 : impl_->recno_;
}

uint32_t WorkArea::record_count() const { return used() ? impl_->table_->record_count() : 0; }

int WorkArea::code_page() const { return used() ? impl_->table_->header().code_page() : 0; }

bool WorkArea::deleted() const {
  return used() && !impl_->at_eof_ && impl_->record_ != nullptr && impl_->record_[0] == '*';
}

// ---- WorkArea: fields --------------------------------------------------------

int WorkArea::field_count() const { return used() ? impl_->table_->field_count() : 0; }

const FieldInfo& WorkArea::field(int i) const {
  if (i < 1 || i > field_count()) return NoField();
  return impl_->table_->header().fields[static_cast<size_t>(i - 1)];
}

int WorkArea::FieldPos(std::string_view name) const {
  for (int i = 1; i <= field_count(); ++i) {
    if (EqualIgnoringAsciiCase(field(i).name, name)) return i;
  }
  return 0;
}

std::string_view WorkArea::FieldBytes(int i) {
  if (i < 1 || i > field_count()) return {};
  const size_t width = static_cast<size_t>(field(i).width);
  if (impl_->at_eof_ || impl_->record_ == nullptr) return std::string_view(Blanks(), width);
  const uint64_t offset = impl_->table_->header().field_offsets[static_cast<size_t>(i - 1)];
  return std::string_view(impl_->record_ + offset, width);
}

double WorkArea::NumericValue(int i) { return ParseNumeric(FieldBytes(i)); }
bool WorkArea::LogicalValue(int i) { return ParseLogical(FieldBytes(i)); }
std::string WorkArea::DateValue(int i) { return ParseDate(FieldBytes(i)); }

std::string WorkArea::DateText(int i) {
  return FormatStoredDate(DateValue(i), impl_->date_format_);
}

void WorkArea::set_deleted_hidden(bool hidden) {
  // The matches of a contains search were collected under the old rule.
  if (hidden != impl_->hide_deleted_) impl_->contains_.reset();
  impl_->hide_deleted_ = hidden;
}

bool WorkArea::deleted_hidden() const { return impl_->hide_deleted_; }

void WorkArea::set_date_format(std::string format) { impl_->date_format_ = std::move(format); }

const std::string& WorkArea::date_format() const { return impl_->date_format_; }

}  // namespace tabrin::data
