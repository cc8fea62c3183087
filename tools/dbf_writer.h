// Writes dBase III tables (.dbf): the sample generator, the list importer
// and the tests' fixtures use it. It writes exactly what the table engine
// reads: a 32-byte header, a 32-byte descriptor per field, the 0x0D
// terminator, fixed-length records and a closing 0x1A.
//
// The bytes go to a DbfSink: a new file of its own (the path constructor),
// or any sink the caller hands in, such as a file that is to appear under
// its name only when complete.
#ifndef TABRIN_TOOLS_DBF_WRITER_H_
#define TABRIN_TOOLS_DBF_WRITER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin::tools {

struct DbfField {
  std::string name;  // at most 10 characters
  char type = 'C';   // C, N, D, L, M (or anything, for damaged fixtures)
  int width = 1;     // C: up to 65535 (high byte in the decimals byte)
  int decimals = 0;
};

// One record's field values as stored bytes; each is padded with blanks (or,
// for N, right-aligned) or cut to the field's width.
struct DbfRecord {
  std::vector<std::string> values;
  bool deleted = false;
};

// Where a writer's bytes go. The writer appends the whole table front to
// back, then overwrites the record count in the header once (WriteAt), then
// calls Close once.
class DbfSink {
 public:
  virtual ~DbfSink() = default;
  // False at a failure; the writer stops writing after the first.
  virtual bool Append(const void* data, size_t size) = 0;
  // Overwrites `size` bytes already appended, at `offset`.
  virtual bool WriteAt(uint64_t offset, const void* data, size_t size) = 0;
  // The end of the writing: whatever the sink must do to have the bytes
  // written (a file is closed). False when that fails.
  virtual bool Close() = 0;
  // The writer appends whole runs of this many bytes, each at a multiple
  // of it from the start, but for the last. A file wants large ones
  // (kFileRunBytes says why); a sink in memory has no use for them.
  virtual size_t run_bytes() const { return size_t{1} << 16; }

  // A file written in runs of this size, each at a multiple of it from the
  // file's start, is kept by the kernel in pages of its cache of this size
  // (where it has them), and a mapping of it is then entered at a part of
  // the cost of one written in small runs: the first search after an
  // import maps the whole table, and the reads of a walk through the
  // mapping pay the same on each first touch. (A table read in from the
  // disk is held in large pages whatever wrote it.) Not larger: pages of
  // 2 MiB were at times slow to come by, and doubled an import's time.
  static constexpr size_t kFileRunBytes = size_t{1} << 20;
};

class DbfWriter {
 public:
  // Opens `path` for writing (replacing it) with `version` (0x03 or 0x83)
  // and the language-driver byte `language_driver` (0: none declared,
  // 0x01: code page 437, 0x02: code page 850). The record count in the
  // header is patched on Finish().
  DbfWriter(const std::string& path, std::vector<DbfField> fields, uint8_t version = 0x03,
            uint8_t language_driver = 0);
  // The same into `sink`, which must outlive the writer.
  DbfWriter(DbfSink& sink, std::vector<DbfField> fields, uint8_t version = 0x03,
            uint8_t language_driver = 0);
  ~DbfWriter();
  DbfWriter(const DbfWriter&) = delete;
  DbfWriter& operator=(const DbfWriter&) = delete;

  // False once a write has failed (or the file could not be opened).
  bool ok() const { return ok_; }
  void Add(const DbfRecord& record);
  // The same for a record that is not deleted, from views of its values
  // (which need to live only for the call).
  void Add(const std::vector<std::string_view>& values);
  // The stored bytes of a record that is not deleted, from views of its
  // values, appended to *out: the bytes Add(values) writes. Safe on
  // several threads at once (it changes nothing of the writer), so that
  // records are made apart from their writing.
  void AppendRecord(const std::vector<std::string_view>& values, std::string* out) const;
  // Adds `count` records that AppendRecord made, one after the other in
  // `records`: the same table as Add for each.
  void AddRecords(std::string_view records, uint32_t count);
  // Writes the end-of-file byte and the record count, and closes the sink.
  // True when every byte of the table was written. Call once.
  bool Finish();
  // The bytes of one record, its deletion byte included.
  size_t record_length() const { return record_length_; }
  // Records added so far.
  uint32_t count() const { return count_; }

  // The formatted bytes of a value for `field` (exposed for tests).
  static std::string Format(const DbfField& field, std::string_view value);

 private:
  void Start(uint8_t version, uint8_t language_driver);
  void Put(const void* data, size_t size);
  void Drain();
  void DrainWholeRuns();

  std::unique_ptr<DbfSink> owned_;
  DbfSink* sink_ = nullptr;
  bool ok_ = false;
  bool finished_ = false;
  std::vector<DbfField> fields_;
  size_t record_length_ = 1;
  uint32_t count_ = 0;
  // Bytes gathered for one Append of many (a sink may cost a system call
  // per Append), written in the sink's whole runs.
  std::string pending_;
  size_t run_bytes_ = 1;
  std::string buffer_;
};

// Convenience: writes a whole table in one call.
bool WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRecord>& records, uint8_t version = 0x03,
              uint8_t language_driver = 0);

}  // namespace tabrin::tools

#endif  // TABRIN_TOOLS_DBF_WRITER_H_
