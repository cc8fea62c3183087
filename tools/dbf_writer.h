// Writes dBase III tables (.dbf): the sample generator and the tests' fixtures
// use it. It writes exactly what the table engine reads: a 32-byte header, a
// 32-byte descriptor per field, the 0x0D terminator, fixed-length records and
// a closing 0x1A.
#ifndef TABRIN_TOOLS_DBF_WRITER_H_
#define TABRIN_TOOLS_DBF_WRITER_H_

#include <cstdint>
#include <cstdio>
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

class DbfWriter {
 public:
  // Opens `path` for writing (replacing it) with `version` (0x03 or 0x83)
  // and the language-driver byte `language_driver` (0: none declared,
  // 0x01: code page 437, 0x02: code page 850). The record count in the
  // header is patched on Finish().
  DbfWriter(const std::string& path, std::vector<DbfField> fields, uint8_t version = 0x03,
            uint8_t language_driver = 0);
  ~DbfWriter();
  bool ok() const { return file_ != nullptr; }
  void Add(const DbfRecord& record);
  // Writes the end-of-file byte and the record count; closes the file.
  bool Finish();

  // The formatted bytes of a value for `field` (exposed for tests).
  static std::string Format(const DbfField& field, std::string_view value);

 private:
  std::FILE* file_ = nullptr;
  std::vector<DbfField> fields_;
  uint32_t count_ = 0;
  std::string buffer_;
};

// Convenience: writes a whole table in one call.
bool WriteDbf(const std::string& path, const std::vector<DbfField>& fields,
              const std::vector<DbfRecord>& records, uint8_t version = 0x03,
              uint8_t language_driver = 0);

}  // namespace tabrin::tools

#endif  // TABRIN_TOOLS_DBF_WRITER_H_
