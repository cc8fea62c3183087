#include "data/dbf_table.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "data/engine_reports.h"
#include "data/file_names.h"

namespace tabrin::data {
namespace {

// Reads exactly `size` bytes at `offset`; false on a short read or error.
bool ReadExactly(ExclusiveFile& file, uint64_t offset, size_t size, std::string* out) {
  out->assign(size, '\0');
  return file.ReadExactly(offset, out->data(), size);
}

// The operating-system code of the open error: 2 for a missing file or
// folder, 32 for a file in use or access denied, otherwise the system's
// own number.
int OpenFailureCode(const Status& status) {
  switch (status.code()) {
    case Status::Code::kNotFound:
      return 2;
    case Status::Code::kInUse:
      return 32;
    default:
      return status.system_code();
  }
}

// Opens `name` (letter case ignored) exclusively, or sets *os_code.
std::unique_ptr<ExclusiveFile> OpenNamed(Env& env, const std::string& name, int* os_code) {
  std::optional<std::string> found = env.FindFile(name);
  if (!found) {
    *os_code = 2;
    return nullptr;
  }
  Status status;
  std::unique_ptr<ExclusiveFile> file = env.OpenExclusive(*found, &status);
  if (!file) *os_code = OpenFailureCode(status);
  return file;
}

}  // namespace

std::unique_ptr<DbfTable> DbfTable::Open(Env& env, std::string_view base_name,
                                         FailureHandler& failures, std::string_view routine) {
  const std::string table_name = std::string(base_name) + ".dbf";
  std::unique_ptr<DbfTable> t(new DbfTable);

  int os_code = 0;
  if (!RetryWhileAsked(
          failures, [&] { return (t->file_ = OpenNamed(env, table_name, &os_code)) != nullptr; },
          [&] { return TableOpenError(routine, table_name, os_code); })) {
    return nullptr;
  }
  if (!t->ReadStructure(&env, table_name, std::string(base_name) + ".dbt", failures, routine)) {
    return nullptr;
  }
  return t;
}

std::unique_ptr<DbfTable> DbfTable::OpenFile(std::unique_ptr<ExclusiveFile> file,
                                             std::string_view file_name, FailureHandler& failures,
                                             std::string_view routine) {
  if (!file) return nullptr;
  std::unique_ptr<DbfTable> t(new DbfTable);
  t->file_ = std::move(file);
  if (!t->ReadStructure(nullptr, std::string(file_name), std::string(), failures, routine)) {
    return nullptr;
  }
  return t;
}

bool DbfTable::ReadStructure(Env* env, const std::string& table_name, const std::string& memo_name,
                             FailureHandler& failures, std::string_view routine) {
  std::string bytes;
  Corruption why = Corruption::kNone;
  auto read_header = [&] {
    // Not a regular file, or shorter than a header: no header to read.
    why = Corruption::kHeaderShort;
    if (!file_->Size() || !ReadExactly(*file_, 0, kDbfHeaderSize, &bytes)) return false;
    why = ParseDbfFileHeader(bytes, &header_);
    return why == Corruption::kNone;
  };
  if (!RetryWhileAsked(failures, read_header,
                       [&] { return CorruptionReport(routine, table_name, why); })) {
    return false;
  }

  if (header_.has_memo() && env != nullptr) {
    int memo_code = 0;
    if (!RetryWhileAsked(
            failures, [&] { return (memo_ = OpenNamed(*env, memo_name, &memo_code)) != nullptr; },
            [&] { return TableOpenError(routine, memo_name, 0); })) {
      return false;
    }
  }

  const size_t descriptor_bytes = header_.descriptor_count() * kDbfDescriptorSize;
  if (!RetryWhileAsked(
          failures, [&] { return ReadExactly(*file_, kDbfHeaderSize, descriptor_bytes, &bytes); },
          [&] { return CorruptionReport(routine, table_name, Corruption::kDescriptorsShort); })) {
    return false;
  }

  if (const Corruption field = ParseDbfFields(bytes, &header_); field != Corruption::kNone) {
    // Retry is offered but cannot help: the descriptor would read the same.
    failures.Raise(CorruptionReport(routine, table_name, field));
    return false;
  }

  MapRecords();
  return true;
}

void DbfTable::MapRecords() {
  map_ = file_->Map();
  // Without a mapping every record reads as lying beyond the file.
  file_size_ = map_ ? map_->size() : 0;
  map_guarded_ = map_ && map_->guarded();
  // Outside the passes the table is read a record here and there (a screen
  // of the browse, a seek): read no more than that.
  file_->Advise(Advice::kRandom);
  if (map_) map_->Advise(Advice::kRandom);
  const uint64_t needed =
      header_.header_length + uint64_t{header_.record_count} * header_.record_length;
  complete_ = needed <= file_size_;
}

DbfTable::~DbfTable() = default;

const char* DbfTable::Record(uint32_t r) const {
  if (r == 0 || r > header_.record_count || map_ == nullptr) return nullptr;
  const uint64_t start = header_.header_length + uint64_t{r - 1} * header_.record_length;
  if (start > file_size_ || header_.record_length > file_size_ - start) return nullptr;
  return map_->data() + start;
}

bool DbfTable::CopyRecord(uint32_t r, char* out) const {
  const char* record = Record(r);
  if (record == nullptr || lost()) return false;
  const size_t length = header_.record_length;
  const uint64_t start = header_.header_length + uint64_t{r - 1} * header_.record_length;
  if (!reads_mapped()) {
    if (!file_->ReadExactly(start, out, length)) lost_ = true;
    return !lost_;
  }
  std::memcpy(out, record, length);
  // A file shrunk under the mapping: bytes on pages wholly past its new end
  // fault, and the mapping says so (lost() is then true); those past the
  // end on its new last page read as zeros without a fault. The file
  // shrinks from its end, so the record is whole when its last byte, read
  // after the copy, is still there; only a record that ends in a zero is
  // read again from the file, which tells.
  if (lost()) return false;
  if (static_cast<const volatile char*>(record)[length - 1] != 0) return true;
  if (!file_->ReadExactly(start, out, length)) lost_ = true;
  return !lost_;
}

bool DbfTable::ReadAside(uint32_t r, char* out, uint64_t mapped_end, ExclusiveFile* reader) const {
  const char* record = Record(r);
  if (record == nullptr || lost()) return false;
  const size_t length = header_.record_length;
  const uint64_t start = header_.header_length + uint64_t{r - 1} * header_.record_length;
  if (start + length <= mapped_end) {
    // As in CopyRecord.
    std::memcpy(out, record, length);
    if (lost()) return false;
    if (static_cast<const volatile char*>(record)[length - 1] != 0) return true;
  }
  return (reader != nullptr ? *reader : *file_).ReadExactly(start, out, length);
}

uint64_t DbfTable::AsideMappedEnd(const uint32_t* probes, size_t count) const {
  if (!map_guarded_ || lost()) return 0;
  const std::optional<uint64_t> now = file_->Size();
  if (!now) return 0;
  const uint64_t end = std::min(*now, file_size_);
  for (size_t i = 0; i < count; ++i) {
    const char* record = Record(probes[i]);
    if (record == nullptr) return 0;
    const auto offset = static_cast<uint64_t>(record - map_->data());
    if (offset + header_.record_length > end) return 0;
    // Enters its page (a read of the mapping like any other: guarded).
    static_cast<void>(static_cast<const volatile char*>(record)[0]);
    if (lost() || !map_->InLargePage(offset)) return 0;
  }
  return end;
}

void DbfTable::WillCopy(uint32_t r) const {
  if (Record(r) == nullptr) return;
  file_->WillNeed(header_.header_length + uint64_t{r - 1} * header_.record_length,
                  header_.record_length);
}

bool DbfTable::InMemory(uint32_t r) const {
  const char* record = Record(r);
  return record != nullptr &&
         map_->Resident(static_cast<uint64_t>(record - map_->data()), header_.record_length);
}

bool DbfTable::Shrunk() const {
  if (lost()) return true;
  const std::optional<uint64_t> now = file_->Size();
  if (!now || *now < file_size_) lost_ = true;
  return lost_;
}

SequentialPass::SequentialPass(const DbfTable& table)
    : table_(table), enter_(!table.entered_.load(std::memory_order_relaxed)) {
  table_.file_->Advise(Advice::kSequential);
  if (table_.map_) table_.map_->Advise(Advice::kSequential);
}

void SequentialPass::Enter(uint32_t first, uint32_t count) const {
  if (!enter_ || count == 0) return;
  const char* from = table_.Record(first);
  const char* to = table_.Record(first + count - 1);
  if (from == nullptr || to == nullptr) return;
  table_.map_->Populate(static_cast<uint64_t>(from - table_.map_->data()),
                        static_cast<uint64_t>(to - from) + table_.header_.record_length);
}

void SequentialPass::ReadAll() { table_.entered_.store(true, std::memory_order_relaxed); }

SequentialPass::~SequentialPass() {
  table_.file_->Advise(Advice::kRandom);
  if (table_.map_) table_.map_->Advise(Advice::kRandom);
}

}  // namespace tabrin::data
