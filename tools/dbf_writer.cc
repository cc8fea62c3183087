// Layout written (little-endian throughout):
//   header  0: version  1-3: YY MM DD  4: u32 record count  8: u16 header
//           length  10: u16 record length  29: language driver  others zero
//   field   0-10: name, NUL padded  11: type  16: width low byte
//           17: decimals (C fields: width high byte)  others zero
//   0x0D, then the records (deletion byte + fields), then 0x1A.
#include "tools/dbf_writer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tabrin::tools {
namespace {

void PutU16(std::string& out, size_t at, uint32_t v) {
  out[at] = static_cast<char>(v & 0xFF);
  out[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

void PutU32(std::string& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A new file of its own, through stdio.
class FileSink : public DbfSink {
 public:
  explicit FileSink(const std::string& path) : file_(std::fopen(path.c_str(), "wb")) {
    // The writer hands over whole runs: a buffer of stdio's own would cut
    // each after its first few KiB, off the run's alignment.
    if (file_ != nullptr) std::setvbuf(file_, nullptr, _IONBF, 0);
  }
  ~FileSink() override {
    if (file_ != nullptr) std::fclose(file_);
  }
  bool opened() const { return file_ != nullptr; }
  bool Append(const void* data, size_t size) override {
    return std::fwrite(data, 1, size, file_) == size;
  }
  bool WriteAt(uint64_t offset, const void* data, size_t size) override {
    return std::fseek(file_, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fwrite(data, 1, size, file_) == size;
  }
  size_t run_bytes() const override { return kFileRunBytes; }
  bool Close() override {
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    return ok;
  }

 private:
  std::FILE* file_;
};

}  // namespace

DbfWriter::DbfWriter(const std::string& path, std::vector<DbfField> fields, uint8_t version,
                     uint8_t language_driver)
    : fields_(std::move(fields)) {
  auto file = std::make_unique<FileSink>(path);
  if (!file->opened()) return;
  owned_ = std::move(file);
  sink_ = owned_.get();
  Start(version, language_driver);
}

DbfWriter::DbfWriter(DbfSink& sink, std::vector<DbfField> fields, uint8_t version,
                     uint8_t language_driver)
    : sink_(&sink), fields_(std::move(fields)) {
  Start(version, language_driver);
}

void DbfWriter::Start(uint8_t version, uint8_t language_driver) {
  ok_ = true;
  run_bytes_ = std::max<size_t>(1, sink_->run_bytes());
  const uint32_t header_length = 32 + 32 * static_cast<uint32_t>(fields_.size()) + 1;
  uint32_t record_length = 1;
  for (const auto& f : fields_) record_length += static_cast<uint32_t>(f.width);
  record_length_ = record_length;
  std::string header(header_length, '\0');
  header[0] = static_cast<char>(version);
  // A fixed date of last update keeps the output the same for the same
  // input. Its year byte counts years since 1900: 26 would read as 1926.
  header[1] = static_cast<char>(2026 - 1900);
  header[2] = 1;
  header[3] = 1;
  PutU16(header, 8, header_length);
  PutU16(header, 10, record_length & 0xFFFF);
  header[29] = static_cast<char>(language_driver);
  for (size_t i = 0; i < fields_.size(); ++i) {
    const DbfField& f = fields_[i];
    size_t at = 32 + 32 * i;
    std::memcpy(&header[at], f.name.data(), std::min<size_t>(f.name.size(), 10));
    header[at + 11] = f.type;
    header[at + 16] = static_cast<char>(f.width & 0xFF);
    header[at + 17] = static_cast<char>(f.type == 'C' ? (f.width >> 8) & 0xFF : f.decimals);
  }
  header[header_length - 1] = 0x0D;
  Put(header.data(), header.size());
}

DbfWriter::~DbfWriter() {
  if (sink_ != nullptr && !finished_) Finish();
}

namespace {

// Appends `value` as `field` stores it: cut to the width, padded with
// blanks, numbers to the right.
void AppendFormatted(std::string& out, const DbfField& field, std::string_view value) {
  const size_t width = static_cast<size_t>(field.width);
  const size_t n = std::min(value.size(), width);
  if (field.type == 'N') out.append(width - n, ' ');
  out.append(value.data(), n);
  if (field.type != 'N') out.append(width - n, ' ');
}

}  // namespace

std::string DbfWriter::Format(const DbfField& field, std::string_view value) {
  std::string out;
  AppendFormatted(out, field, value);
  return out;
}

void DbfWriter::Put(const void* data, size_t size) {
  pending_.append(static_cast<const char*>(data), size);
  if (pending_.size() >= run_bytes_) DrainWholeRuns();
}

void DbfWriter::DrainWholeRuns() {
  const size_t whole = pending_.size() / run_bytes_ * run_bytes_;
  if (ok_ && whole > 0) ok_ = sink_->Append(pending_.data(), whole);
  pending_.erase(0, whole);
}

void DbfWriter::Drain() {
  if (ok_ && !pending_.empty()) ok_ = sink_->Append(pending_.data(), pending_.size());
  pending_.clear();
}

namespace {

// The stored bytes of one record at `out` (`length` of them): a blank
// record, each value copied in at its field's place (cut to the width,
// numbers to the right), the same bytes as AppendFormatted without a pass
// of padding per field.
template <typename Values>
void FormatRecord(const std::vector<DbfField>& fields, size_t length, const Values& values,
                  bool deleted, char* out) {
  std::memset(out, ' ', length);
  if (deleted) out[0] = '*';
  size_t at = 1;
  for (size_t i = 0; i < fields.size(); ++i) {
    const size_t width = static_cast<size_t>(fields[i].width);
    if (i < values.size()) {
      const std::string_view v(values[i]);
      const size_t n = std::min(v.size(), width);
      const size_t to = fields[i].type == 'N' ? at + width - n : at;
      if (n > 0) std::memcpy(out + to, v.data(), n);
    }
    at += width;
  }
}

}  // namespace

void DbfWriter::Add(const DbfRecord& record) {
  if (!ok_) return;
  buffer_.resize(record_length_);
  FormatRecord(fields_, record_length_, record.values, record.deleted, buffer_.data());
  Put(buffer_.data(), buffer_.size());
  ++count_;
}

void DbfWriter::Add(const std::vector<std::string_view>& values) {
  if (!ok_) return;
  buffer_.resize(record_length_);
  FormatRecord(fields_, record_length_, values, false, buffer_.data());
  Put(buffer_.data(), buffer_.size());
  ++count_;
}

void DbfWriter::AppendRecord(const std::vector<std::string_view>& values, std::string* out) const {
  const size_t at = out->size();
  out->resize(at + record_length_);
  FormatRecord(fields_, record_length_, values, false, out->data() + at);
}

void DbfWriter::AddRecords(std::string_view records, uint32_t count) {
  if (!ok_) return;
  pending_.append(records);
  if (pending_.size() >= run_bytes_) DrainWholeRuns();
  count_ += count;
}

bool DbfWriter::Finish() {
  if (sink_ == nullptr || finished_) return false;
  finished_ = true;
  const char end = 0x1A;
  Put(&end, 1);
  Drain();
  std::string count(4, '\0');
  PutU32(count, 0, count_);
  bool ok = ok_ && sink_->WriteAt(4, count.data(), 4);
  ok = sink_->Close() && ok;
  ok_ = ok;
  return ok;
}

bool WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRecord>& records, uint8_t version, uint8_t language_driver) {
  DbfWriter writer(path, fields, version, language_driver);
  if (!writer.ok()) return false;
  for (const auto& r : records) writer.Add(r);
  return writer.Finish();
}

}  // namespace tabrin::tools
