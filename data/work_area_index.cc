// The index side of the work area: the index list, adding and building the
// name index, and the seek.
#include <algorithm>
#include <cstring>

#include "data/engine_reports.h"
#include "data/env.h"
#include "data/key_expression.h"
#include "data/ntx_build.h"
#include "data/table_index_build.h"
#include "data/work_area.h"
#include "data/work_area_impl.h"

namespace tabrin::data {

// ---- Impl --------------------------------------------------------------------

void WorkArea::Impl::CloseIndexes() {
  if (indexes_.empty()) return;
  UseRecordOrder();
  indexes_.clear();
  index_key_.reset();
  ranked_ = Ranked::kUnknown;
  rank_ = {};
}

bool WorkArea::Impl::NotInUse(const char* step) {
  if (table_) return false;
  failures_.Raise(WorkareaNotInUse(step));
  return true;
}

bool WorkArea::Impl::TopOfNewIndex() {
  if (GoTop()) return true;
  // Damage met at the opening, and the report answered with default: no
  // index in use, as for an index that cannot be opened.
  CloseIndexes();
  GoTop();
  return false;
}

void WorkArea::Impl::UseIndexOrder(std::unique_ptr<NtxIndex> index, std::string file_name) {
  index_file_ = std::move(file_name);
  indexes_.push_back(std::move(index));
  const NtxHeader& h = indexes_.front()->header();
  auto order = std::make_unique<NtxOrder>(*indexes_.front(), table_->record_count());
  ntx_order_ = order.get();
  order_ = std::move(order);
  synced_ = false;
  index_key_.reset();
  if (std::optional<KeyExpression> expression = ParseKeyExpression(h.key_expression)) {
    index_key_ = KeySpecFor(*table_, *expression, h.key_size);
  }
  ranked_ = Ranked::kUnknown;
  rank_ = {};
  if (contains_) contains_->OrderChanged();
}

const std::vector<uint32_t>* WorkArea::Impl::IndexRanks() {
  if (ntx_order_ == nullptr) return nullptr;
  if (ranked_ == Ranked::kUnknown) {
    bool ranked = false;
    const bool walked = Walk([&] { ranked = RankIndexEntries(); });
    synced_ = false;  // the walk moved the index's cursor
    if (!walked) {
      rank_ = {};
      return nullptr;
    }
    ranked_ = ranked ? Ranked::kYes : Ranked::kNo;
    if (ranked_ == Ranked::kNo) rank_ = {};
  }
  return ranked_ == Ranked::kYes ? &rank_ : nullptr;
}

bool WorkArea::Impl::RankIndexEntries() {
  // The very walk that positioning makes, reading index pages only. Nothing
  // is assumed of the entries (their keys, their order, which records they
  // name), except that none names a record twice: the walk would then meet
  // that record twice, which a single rank cannot say.
  // The records come in name order, so rank_ is written at random: they
  // are taken a batch at a time, their slots fetched ahead.
  const uint32_t count = table_->record_count();
  rank_.assign(uint64_t{count} + 1, kNoRank);
  constexpr size_t kBatch = 4096;
  constexpr size_t kAhead = 16;
  std::vector<uint32_t> batch;
  batch.reserve(kBatch);
  uint32_t next = 0;
  auto place_batch = [&] {
    for (size_t i = 0; i < batch.size(); ++i) {
      if (i + kAhead < batch.size()) __builtin_prefetch(&rank_[batch[i + kAhead]], 1);
      uint32_t& slot = rank_[batch[i]];
      if (slot != kNoRank) return false;
      slot = next++;
    }
    batch.clear();
    return true;
  };
  for (uint32_t r = ntx_order_->First(); r != 0; r = ntx_order_->Next()) {
    batch.push_back(r);
    if (batch.size() == kBatch && !place_batch()) return false;
  }
  return place_batch();
}

// ---- WorkArea ----------------------------------------------------------------

bool WorkArea::FileExists(std::string_view file_name) const {
  return impl_->env_.FindFile(file_name).has_value();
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
  Status status;
  auto attempt = [&] {
    std::optional<std::string> found = impl_->env_.FindFile(file_name);
    status = found ? NtxIndex::Open(impl_->env_, *found, &index)
                   : Status(Status::Code::kNotFound, 0, file_name);
    return !NtxIndex::CannotOpen(status) && status.code() != Status::Code::kCorrupt;
  };
  // An index whose pages cannot be read is a damaged file, reported as a
  // damaged table is; one that cannot be opened at all, an open error.
  if (!RetryWhileAsked(impl_->failures_, attempt, [&] {
        return status.code() == Status::Code::kCorrupt
                   ? CorruptionReport("INDEXADD", file_name, Corruption::kIndexFile)
                   : IndexOpenError("INDEXADD", file_name);
      })) {
    impl_->CloseIndexes();
    return false;
  }
  // An index whose expression or condition this engine cannot evaluate is
  // unusable, without a word.
  if (!status.ok() || !ParseKeyExpression(index->header().key_expression) ||
      !index->header().condition.empty()) {
    impl_->CloseIndexes();
    return false;
  }
  if (!impl_->indexes_.empty()) {
    impl_->indexes_.push_back(std::move(index));
    impl_->GoTop();
    return true;
  }
  impl_->UseIndexOrder(std::move(index), file_name);
  return impl_->TopOfNewIndex();
}

bool WorkArea::BuildIndex(std::string_view base_name, std::string_view key_text, bool unique) {
  (void)unique;  // the name index is never unique; equal names keep their entries
  Impl::Routine routine(*impl_, "INDEXBUILD");
  if (impl_->NotInUse("INDEXBUILD")) return false;
  impl_->CloseIndexes();
  const DbfTable& table = *impl_->table_;

  // The checks come before any file is made: a key that cannot be built
  // says so even where no file could be.
  Status status = CheckTableIndex(table, key_text);
  if (status == Status::Code::kOk) {
    const std::string file_name = std::string(base_name) + ".ntx";
    Env& env = impl_->env_;
    const std::string path = env.FindFile(file_name).value_or(file_name);
    // A killed build may have left its unfinished file under a hidden name;
    // holding the table for exclusive use, this is the one build that may
    // clear them.
    env.RemoveLeftovers(path);
    Status created;
    std::unique_ptr<PendingFile> file = env.CreatePending(path, &created);
    status = file ? BuildTableIndex(env, table, key_text, *file) : Status::Code::kCannotCreate;
    if (status == Status::Code::kOk) {
      if (const Status committed = file->Commit(); !committed.ok()) {
        // The name cannot be given (a folder in its place, say): the file
        // cannot be created, unless the file system ran out of room for it.
        status = WriteStatusOf(committed, Status::Code::kCannotCreate);
      }
    }
    if (status == Status::Code::kOk) {
      std::unique_ptr<NtxIndex> index;
      if (!NtxIndex::Open(env, path, &index).ok()) return false;
      impl_->UseIndexOrder(std::move(index), file_name);
      return impl_->TopOfNewIndex();
    }
  }
  switch (status.code()) {
    case Status::Code::kKeyWidth:
      impl_->failures_.Raise(KeyWidthError("INDEXBUILD"));
      break;
    case Status::Code::kTableIncomplete:
      impl_->failures_.Raise(RecordReadError("INDEXBUILD"));
      break;
    case Status::Code::kTableLost:
      impl_->PassLost();
      break;
    default:
      if (const std::string text = IndexBuildFailureText(status); !text.empty()) {
        impl_->failures_.Unrecoverable(9000, text, "INDEXBUILD");
      }
      break;
  }
  return false;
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
  uint32_t hit = 0;
  const bool walked = s.Walk([&] {
    hit = 0;
    uint32_t r = s.ntx_order_->SeekAtLeast(text);
    const auto matches = [&] {
      return r != 0 && s.ntx_order_->key().substr(0, text.size()) == text;
    };
    if (matches()) s.AnnounceScreen(true);
    for (; matches(); r = s.ntx_order_->Next()) {
      if (s.Visible(r, &bytes)) {
        hit = r;
        return;
      }
    }
  });
  if (walked && hit != 0) {
    s.Land(hit, bytes);
    s.eof_ = s.bof_ = false;
    s.found_ = true;
    return true;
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
