#include "import/table_replacement.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "data/dbf_table.h"
#include "data/failure.h"
#include "data/table_index_build.h"
#include "import/release_before_commit.h"

namespace tabrin::import {
namespace {

// The failures of the new table read back for its index build. It was
// written a moment ago by this program, so a report is a fault of the
// writing: it is kept for the message and answered with default (the open
// fails), never retried.
class ReadBackFailures : public data::FailureHandler {
 public:
  data::Answer Raise(const data::FailureReport& report) override {
    if (text_.empty()) {
      text_ = report.description.value_or(data::GenericDescription(report.generic_code));
    }
    return data::Answer::kDefault;
  }
  [[noreturn]] void Unrecoverable(unsigned long number, std::string_view text,
                                  std::string_view) override {
    // Nothing is committed: the pending files have no name, or a hidden one
    // that the next run removes.
    std::fprintf(stderr, "tabrin-import: unrecoverable failure %lu: %.*s\n", number,
                 static_cast<int>(text.size()), text.data());
    std::exit(1);
  }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

std::string StatusText(const data::Status& status) {
  using Code = data::Status::Code;
  switch (status.code()) {
    case Code::kOk:
      return "no error";
    case Code::kNotFound:
      return "no such directory";
    case Code::kInUse:
      return "access refused, or in use by another program";
    case Code::kNoSpace:
      return "the disk is full";
    case Code::kQuota:
      return "the disk quota is used up";
    case Code::kIoError:
      break;
    case Code::kNoMemory:
      return "no memory for its keys";
    case Code::kCannotCreate:
      return "it cannot be created";
    case Code::kNoTempFile:
      return "no temporary file for its sort";
    case Code::kUnusable:
    case Code::kCorrupt:
    case Code::kTableIncomplete:
    case Code::kTableLost:
      return "the new table cannot be read back";
    case Code::kUnusableKey:
    case Code::kKeyWidth:
      return "the new table has no name field to index";
  }
  return "system error " + std::to_string(status.system_code());
}

std::unique_ptr<TableReplacement> TableReplacement::Begin(data::Env& env,
                                                          const std::string& table_path,
                                                          const std::string& index_path,
                                                          bool replace, std::string* error) {
  std::unique_ptr<TableReplacement> r(new TableReplacement(env, table_path, index_path));
  data::Status status;
  r->old_table_ = env.OpenExclusive(table_path, &status);
  const bool exists = r->old_table_ != nullptr || status.code() == data::Status::Code::kInUse;
  if (exists && !replace) {
    *error = table_path + ": already exists; --replace replaces it";
    return nullptr;
  }
  if (r->old_table_ == nullptr && exists) {
    *error = table_path + ": in use by another program (tabrin?): not replaced";
    return nullptr;
  }
  if (r->old_table_ == nullptr && status.code() != data::Status::Code::kNotFound) {
    *error = table_path + ": cannot be opened: " + StatusText(status);
    return nullptr;
  }
  // What a killed run left under hidden names: ours to remove, now that the
  // table is held (or there is none that a tabrin could hold).
  env.RemoveLeftovers(table_path);
  env.RemoveLeftovers(index_path);
  r->table_ = env.CreatePending(table_path, &status);
  if (r->table_ == nullptr) {
    *error = table_path + ": cannot be written: " + StatusText(status);
    return nullptr;
  }
  return r;
}

TableReplacement::~TableReplacement() = default;

bool TableReplacement::BuildIndex(std::string_view key_text, std::string* error) {
  std::unique_ptr<data::ExclusiveFile> view = table_->ReadBack();
  if (view == nullptr) {
    // The table was written whole (a failed write ends the import before
    // this), and a refused view gives no reason of its own.
    *error = table_path_ + ": the new table cannot be read back: " + StatusText(data::Status());
    return false;
  }
  ReadBackFailures failures;
  std::unique_ptr<data::DbfTable> table =
      data::DbfTable::OpenFile(std::move(view), table_path_, failures, "IMPORT");
  if (table == nullptr) {
    *error = table_path_ + ": the new table cannot be read back: " + failures.text();
    return false;
  }
  data::Status status;
  index_ = env_.CreatePending(index_path_, &status);
  if (index_ == nullptr) {
    *error = index_path_ + ": cannot be written: " + StatusText(status);
    return false;
  }
  const data::Status built = data::BuildTableIndex(env_, *table, key_text, *index_);
  if (!built.ok()) {
    *error = index_path_ + ": the index cannot be built: " + StatusText(built);
    index_.reset();
    return false;
  }
  return true;
}

bool TableReplacement::Commit(std::string* error) {
  // Both new files on disk before anything old is touched: a failed flush
  // (a full disk) leaves the old table and index as they are.
  if (const data::Status flushed = table_->Flush(); !flushed.ok()) {
    *error = table_path_ + ": cannot be written: " + StatusText(flushed);
    return false;
  }
  if (index_ == nullptr) {
    *error = index_path_ + ": cannot be written";
    return false;
  }
  if (const data::Status flushed = index_->Flush(); !flushed.ok()) {
    *error = index_path_ + ": cannot be written: " + StatusText(flushed);
    return false;
  }
  const data::Status removed = env_.RemoveFile(index_path_);
  if (!removed.ok()) {
    *error = index_path_ + ": the old index cannot be removed: " + StatusText(removed) +
             "; nothing replaced";
    return false;
  }
  if (ReleaseBeforeCommit()) old_table_.reset();
  if (const data::Status committed = table_->Commit(); !committed.ok()) {
    *error = table_path_ + ": cannot be written: " + StatusText(committed) +
             "; the old table stays, without its index";
    return false;
  }
  if (const data::Status committed = index_->Commit(); !committed.ok()) {
    *error = index_path_ + ": cannot be written: " + StatusText(committed) +
             "; the table is written, and tabrin builds its index at its start";
    return false;
  }
  old_table_.reset();
  return true;
}

}  // namespace tabrin::import
