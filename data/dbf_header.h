// The dBase III table header and field descriptors, decoded from bytes.
//
// File header, offset 0, 32 bytes, integers little-endian:
//   0      u8   version: 0x03 (no memo file) or 0x83 (with a .dbt memo file)
//   1-3    u8   date of last update (any value accepted)
//   4      u32  record count, deleted records included
//   8      u16  header length = offset of record 1
//   10     u16  stored record length (not used: see below)
//   12-28       reserved
//   29     u8   language driver: the code page of the text (0x01 437,
//               0x02 850; 0 or anything else: not declared)
//   30-31       reserved
// Field descriptors follow from offset 32, one per 32 bytes, and their number
// is (header length - 32) / 32 with the remainder dropped:
//   0-10   name, up to the first NUL (upper-cased a-z on reading)
//   11     type letter C, N, D, L or M
//   16     width; for C fields byte 17 is the width's high byte
//   17     decimals (fields other than C)
// A record is one deletion byte ('*' = deleted, anything else = not) and the
// fields at their full widths, so the record length is 1 + the sum of the
// widths whatever the header stores.
#ifndef TABRIN_DATA_DBF_HEADER_H_
#define TABRIN_DATA_DBF_HEADER_H_

#include <cstdint>
#include <string_view>
#include <vector>

#include "data/work_area.h"

namespace tabrin::data {

// Whether a record whose deletion byte is `mark` is visible: every record
// is while deleted records are shown; otherwise those not marked '*'.
inline bool RecordVisible(char mark, bool hide_deleted) { return !hide_deleted || mark != '*'; }

inline constexpr size_t kDbfHeaderSize = 32;
inline constexpr size_t kDbfDescriptorSize = 32;
inline constexpr int kMaxNumericWidth = 20;

struct DbfHeader {
  uint8_t version = 0;
  uint32_t record_count = 0;
  uint16_t header_length = 0;
  std::vector<FieldInfo> fields;
  std::vector<uint64_t> field_offsets;  // within the record, after the deletion byte
  uint64_t record_length = 1;
  uint8_t language_driver = 0;

  bool has_memo() const { return version == 0x83; }
  // The DOS code page the language driver declares: 437, 850, or 0 when it
  // declares none the program knows.
  int code_page() const;
  // The number of descriptors the header length promises.
  size_t descriptor_count() const;
};

// Decodes the first 32 bytes. kHeaderShort when fewer are given,
// kBadVersion when the version byte is neither 0x03 nor 0x83, else kNone.
Corruption ParseDbfFileHeader(std::string_view bytes, DbfHeader* out);

// Decodes `descriptor_count()` descriptors from `bytes` (which must hold
// them all) into out->fields, and computes the offsets and record length.
// At the first refused field: kBadFieldType for a type other than C, N, D,
// L, M, kNumericTooWide for a numeric field wider than 20. Else kNone.
Corruption ParseDbfFields(std::string_view bytes, DbfHeader* out);

// Typed readings of a field's stored bytes.
double ParseNumeric(std::string_view bytes);    // all blanks or no number: 0
bool ParseLogical(std::string_view bytes);      // T t Y y
std::string ParseDate(std::string_view bytes);  // 8 digits, else ""

}  // namespace tabrin::data

#endif  // TABRIN_DATA_DBF_HEADER_H_
