/*
 * Turns the raw bytes of a dBase III table into a DbfHeader and a record's stored bytes into
 * values. The header takes two steps in a fixed order: ParseDbfFileHeader sets header_length, from
 * which ParseDbfFields works out how many descriptors to read. The typed readings keep no state
 * and fall back to 0, false or "" instead of reporting an error.
 */
#include "data/dbf_header.h"

#include <charconv>
#include <string>

#include "base/upper_ascii.h"

namespace tabrin::data {
namespace {

// The casts through unsigned char keep bytes from 0x80 up from being sign-extended. The caller
// makes sure that at + 1 is inside b.
uint32_t U16At(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}

uint32_t U32At(std::string_view b, size_t at) { return U16At(b, at) | U16At(b, at + 2) << 16; }

bool IsBlank(std::string_view bytes) {
  return bytes.find_first_not_of(' ') == std::string_view::npos;
}

}  // namespace

// A header length of 353 gives (353 - 32) / 32 = 10. Without the test, a length below 32 would
// wrap round to a huge count.
size_t DbfHeader::descriptor_count() const {
  return header_length < kDbfHeaderSize ? 0 : (header_length - kDbfHeaderSize) / kDbfDescriptorSize;
}

Corruption ParseDbfFileHeader(std::string_view bytes, DbfHeader* out) {
  if (bytes.size() < kDbfHeaderSize) return Corruption::kHeaderShort;
  const uint8_t version = static_cast<uint8_t>(bytes[0]);
  if (version != 0x03 && version != 0x83) return Corruption::kBadVersion;
  out->version = version;
  out->record_count = U32At(bytes, 4);
  out->header_length = static_cast<uint16_t>(U16At(bytes, 8));
  out->language_driver = static_cast<uint8_t>(bytes[29]);
  return Corruption::kNone;
}

int DbfHeader::code_page() const {
  switch (language_driver) {
    case 0x01:
      return 437;
    case 0x02:
      return 850;
    default:
      return 0;
  }
}

Corruption ParseDbfFields(std::string_view bytes, DbfHeader* out) {
  const size_t count = out->descriptor_count();
  out->fields.clear();
  out->field_offsets.clear();
  out->record_length = 1;
  for (size_t i = 0; i < count; ++i) {
    std::string_view d = bytes.substr(i * kDbfDescriptorSize, kDbfDescriptorSize);
    FieldInfo f;
    std::string_view name = d.substr(0, 11);
    // With no NUL, find gives npos and all 11 bytes are kept.
    name = name.substr(0, name.find('\0'));
    f.name.assign(name);
    UpperAsciiInPlace(f.name);
    f.type = d[11];
    const uint32_t low = static_cast<unsigned char>(d[16]);
    const uint32_t high = static_cast<unsigned char>(d[17]);
    if (f.type == 'C') {
      // Bytes 44 and 1 give a width of 44 + 256 = 300.
      f.width = static_cast<int>(low | high << 8);
      f.decimals = 0;
    } else {
      f.width = static_cast<int>(low);
      f.decimals = static_cast<int>(high);
    }
    switch (f.type) {
      case 'C':
      case 'D':
      case 'L':
      case 'M':
        break;
      case 'N':
        if (f.width > kMaxNumericWidth) return Corruption::kNumericTooWide;
        break;
      default:
        return Corruption::kBadFieldType;
    }
    // The offset is taken before the width is added: widths 30 and 8 give offsets 1 and 31 and a
    // record length of 39.
    out->field_offsets.push_back(out->record_length);
    out->record_length += static_cast<uint64_t>(f.width);
    out->fields.push_back(std::move(f));
  }
  return Corruption::kNone;
}

double ParseNumeric(std::string_view bytes) {
  size_t start = bytes.find_first_not_of(' ');
  if (start == std::string_view::npos) return 0;
  std::string_view t = bytes.substr(start);
  bool negative = false;
  // The sign is taken off by hand because from_chars does not accept a leading '+'.
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  double value = 0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
  if (ec != std::errc() || end == t.data()) return 0;
  return negative ? -value : value;
}

bool ParseLogical(std::string_view bytes) {
  if (bytes.empty()) return false;
  const char c = bytes[0];
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string ParseDate(std::string_view bytes) {
  if (bytes.size() != 8 || IsBlank(bytes)) return "";
  // Only digits are checked, not the calendar.
  for (char c : bytes) {
    if (c < '0' || c > '9') return "";
  }
  return std::string(bytes);
}

}  // namespace tabrin::data
