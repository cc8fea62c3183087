// The index side of the work area: the index list, adding and building the
// name index, and the seek.
#include <algorithm>
#include <array>
#include <cstring>

#include "data/engine_reports.h"
#include "data/file_names.h"
#include "data/key_expression.h"
#include "data/ntx_build.h"
#include "data/work_area.h"
#include "data/work_area_impl.h"

namespace tabrin::data {
namespace {

constexpr size_t kMaxKeyLength = 256;

// The key computation that `expression` describes over the fields of
// `table`, or nothing when the expression names no field of it.
std::optional<KeySpec> KeySpecFor(const DbfTable& table, const KeyExpression& expression,
                                  size_t key_length) {
  const auto& fields = table.header().fields;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name != expression.field) continue;
    KeySpec spec;
    spec.offset = table.header().field_offsets[i];
    spec.width = static_cast<uint64_t>(fields[i].width);
    spec.key_length = key_length;
    spec.upper = expression.upper;
    return spec;
  }
  return std::nullopt;
}

}  // namespace

// ---- Impl --------------------------------------------------------------------

void WorkArea::Impl::CloseIndexes() {
  if (indexes_.empty()) return;
  UseRecordOrder();
  indexes_.clear();
  verified_ = Verified::kUnknown;
}

bool WorkArea::Impl::NotInUse(const char* step) {
  if (table_) return false;
  failures_.Raise(WorkareaNotInUse(step));
  return true;
}

const KeySpec* WorkArea::Impl::VerifiedKey() {
  if (ntx_order_ == nullptr) return nullptr;
  if (verified_ == Verified::kUnknown) {
    verified_ = Verified::kNo;
    const NtxHeader& h = indexes_.front()->header();
    std::optional<KeyExpression> expression = ParseKeyExpression(h.key_expression);
    std::optional<KeySpec> spec;
    if (expression) spec = KeySpecFor(*table_, *expression, h.key_size);
    if (spec && table_->complete() && IndexHoldsTableKeys(*spec)) {
      verified_ = Verified::kYes;
      verified_key_ = *spec;
    }
    synced_ = false;  // the check moved the index's cursor
  }
  return verified_ == Verified::kYes ? &verified_key_ : nullptr;
}

bool WorkArea::Impl::IndexHoldsTableKeys(const KeySpec& spec) {
  // Every record exactly once, entries strictly ascending by (key, record
  // number), and each entry's key the key of its record. Name order visits
  // the records at random, so their keys are compared a batch at a time,
  // with the records of the batch fetched ahead while the index is walked.
  NtxIndex& index = *indexes_.front();
  const uint32_t count = table_->record_count();
  const size_t key_length = spec.key_length;
  constexpr size_t kBatch = 64;
  std::vector<char> keys(kBatch * key_length + 1);
  std::array<const char*, kBatch> records;
  size_t pending = 0;
  auto compare_batch = [&] {
    for (size_t i = 0; i < pending; ++i) {
      if (!spec.Matches(records[i], std::string_view(&keys[i * key_length], key_length))) {
        return false;
      }
    }
    pending = 0;
    return true;
  };
  std::vector<bool> seen(uint64_t{count} + 1, false);
  uint64_t entries = 0;
  std::string previous;
  uint32_t previous_recno = 0;
  for (bool valid = index.First(); valid; valid = index.Next()) {
    const uint32_t r = index.recno();
    const std::string_view key = index.key();
    if (r == 0 || r > count || seen[r] || key.size() != key_length) return false;
    if (entries > 0) {
      const int c = key.compare(previous);
      if (c < 0 || (c == 0 && r <= previous_recno)) return false;
    }
    seen[r] = true;
    previous.assign(key);
    previous_recno = r;
    ++entries;
    records[pending] = table_->Record(r);
    __builtin_prefetch(records[pending] + spec.offset);
    std::memcpy(&keys[pending * key_length], key.data(), key_length);
    if (++pending == kBatch && !compare_batch()) return false;
  }
  return compare_batch() && entries == count;
}

// ---- WorkArea ----------------------------------------------------------------

bool WorkArea::FileExists(std::string_view file_name) {
  return FindFileIgnoringCase(file_name).has_value();
}

void WorkArea::ClearIndexList() {
  Impl::Routine routine(*impl_, "INDEXCLEAR");
  if (impl_->NotInUse("INDEXCLEAR")) return;
  impl_->CloseIndexes();
}

bool WorkArea::AddIndex(std::string_view base_name) {
  Impl::Routine routine(*impl_, "INDEXADD");
  if (impl_->NotInUse("INDEXADD")) return false;
  const std::string file_name = std::string(base_name) + ".ntx";
  std::unique_ptr<NtxIndex> index;
  NtxIndex::OpenStatus status = NtxIndex::OpenStatus::kCannotOpen;
  auto attempt = [&] {
    std::optional<std::string> found = FindFileIgnoringCase(file_name);
    status = found ? NtxIndex::Open(*found, &index) : NtxIndex::OpenStatus::kCannotOpen;
    return status != NtxIndex::OpenStatus::kCannotOpen;
  };
  if (!RetryWhileAsked(impl_->failures_, attempt,
                       [&] { return IndexOpenError("INDEXADD", file_name); })) {
    impl_->CloseIndexes();
    return false;
  }
  // An index whose expression or condition this engine cannot evaluate is
  // unusable, without a word.
  if (status != NtxIndex::OpenStatus::kOk || !ParseKeyExpression(index->header().key_expression) ||
      !index->header().condition.empty()) {
    impl_->CloseIndexes();
    return false;
  }
  impl_->indexes_.push_back(std::move(index));
  if (impl_->indexes_.size() == 1) {
    auto order = std::make_unique<NtxOrder>(*impl_->indexes_.front(), impl_->table_->record_count());
    impl_->ntx_order_ = order.get();
    impl_->order_ = std::move(order);
    impl_->verified_ = Impl::Verified::kUnknown;
    if (impl_->contains_) impl_->contains_->OrderChanged();
  }
  impl_->GoTop();
  return true;
}

bool WorkArea::BuildIndex(std::string_view base_name, std::string_view key_text, bool unique) {
  (void)unique;  // the name index is never unique; equal names keep their entries
  Impl::Routine routine(*impl_, "INDEXBUILD");
  if (impl_->NotInUse("INDEXBUILD")) return false;
  impl_->CloseIndexes();
  const DbfTable& table = *impl_->table_;

  std::optional<KeyExpression> expression = ParseKeyExpression(key_text);
  if (!expression) return false;
  std::optional<KeySpec> spec = KeySpecFor(table, *expression, 0);
  if (!spec) return false;
  spec->key_length = static_cast<size_t>(std::min<uint64_t>(spec->width, kMaxKeyLength));
  if (spec->key_length == 0) {
    impl_->failures_.Raise(KeyWidthError("INDEXBUILD"));
    return false;
  }
  if (!table.complete()) {
    // The build reads every record the header counts; those beyond the end
    // of the file cannot be read.
    impl_->failures_.Raise(RecordReadError("INDEXBUILD"));
    return false;
  }

  const std::string file_name = std::string(base_name) + ".ntx";
  const std::string path = FindFileIgnoringCase(file_name).value_or(file_name);
  const KeySpec key = *spec;
  const KeySource key_of = [&table, &key](uint32_t recno, char* out) {
    const std::string k = key.KeyOf(table.Record(recno));
    std::memcpy(out, k.data(), k.size());
  };
  const BuildStatus status =
      BuildNtx(path, key_text, static_cast<int>(key.key_length), table.record_count(), key_of);
  if (status == BuildStatus::kNoMemory) {
    impl_->failures_.Unrecoverable(9000, "Not enough room for index buffer");
  }
  if (status == BuildStatus::kNoTempFile) {
    impl_->failures_.Unrecoverable(9000, "Cannot create temp file");
  }
  if (status != BuildStatus::kOk) return false;

  std::unique_ptr<NtxIndex> index;
  if (NtxIndex::Open(path, &index) != NtxIndex::OpenStatus::kOk) return false;
  impl_->indexes_.push_back(std::move(index));
  auto order = std::make_unique<NtxOrder>(*impl_->indexes_.front(), table.record_count());
  impl_->ntx_order_ = order.get();
  impl_->order_ = std::move(order);
  // Written from these very records: its entries are their keys in order.
  impl_->verified_ = Impl::Verified::kYes;
  impl_->verified_key_ = key;
  if (impl_->contains_) impl_->contains_->OrderChanged();
  impl_->GoTop();
  return true;
}

bool WorkArea::Seek(std::string_view text) {
  Impl::Routine routine(*impl_, "SEEK");
  if (impl_->NotInUse("SEEK")) return false;
  Impl& s = *impl_;
  if (s.ntx_order_ == nullptr) {
    s.failures_.Raise(WorkareaNotIndexed("SEEK"));
    s.found_ = false;
    return false;
  }
  if (text.empty()) {
    s.GoTop();
    s.found_ = true;
    return true;
  }
  const size_t key_length = static_cast<size_t>(s.indexes_.front()->key_length());
  text = text.substr(0, std::min(text.size(), key_length));
  s.found_ = false;
  const char* bytes = nullptr;
  for (uint32_t r = s.ntx_order_->SeekAtLeast(text);
       r != 0 && s.ntx_order_->key().substr(0, text.size()) == text; r = s.ntx_order_->Next()) {
    if (s.Visible(r, &bytes)) {
      s.Land(r, bytes);
      s.eof_ = s.bof_ = false;
      s.found_ = true;
      return true;
    }
  }
  s.LandEof();
  s.eof_ = true;
  s.bof_ = s.table_->record_count() == 0;
  return false;
}

int WorkArea::index_order() const { return impl_->indexes_.empty() ? 0 : 1; }

std::string WorkArea::index_key() const {
  return impl_->indexes_.empty() ? std::string() : impl_->indexes_.front()->header().key_expression;
}

}  // namespace tabrin::data
