#include "import/text_line_parser.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "import/text_lines.h"

namespace tabrin::import {
namespace {

// Trims the blanks around the value [b, e) of `p`, whose 8 bytes past e
// may be read. Values are short or mostly blank (a name column of 61
// bytes holds names of 20), so the ends are looked at eight bytes at a
// time: the first and the last byte that is no blank in a word are found
// from its bits, without a branch per byte.
std::string_view Trim(const char* p, size_t b, size_t e) {
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kEightBlanks = 0x2020202020202020ULL;
    auto other_than_blank = [&](size_t at, size_t n) {  // n in 1..8
      uint64_t word;
      std::memcpy(&word, p + at, 8);
      uint64_t keep = n == 8 ? ~uint64_t{0} : (uint64_t{1} << (n * 8)) - 1;
      return (word ^ kEightBlanks) & keep;  // a non-zero byte where no blank stands
    };
    while (b < e) {
      size_t n = std::min<size_t>(8, e - b);
      if (uint64_t other = other_than_blank(b, n)) {
        b += static_cast<size_t>(std::countr_zero(other)) / 8;
        break;
      }
      b += n;
    }
    while (e > b) {
      size_t n = std::min<size_t>(8, e - b);
      if (uint64_t other = other_than_blank(e - n, n)) {
        e = e - n + 8 - static_cast<size_t>(std::countl_zero(other)) / 8;
        break;
      }
      e -= n;
    }
  } else {
    while (b < e && p[b] == ' ') ++b;
    while (e > b && p[e - 1] == ' ') --e;
  }
  return std::string_view(p + b, e - b);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of `s` when it is 1 to `most` digits (most <= 9), else -1.
int Number(std::string_view s, size_t most) {
  if (s.empty() || s.size() > most) return -1;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool HasHighByte(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

}  // namespace

TextLineParser::Kind TextLineParser::KindOf(Column column) {
  switch (column) {
    case Column::kId:
      return Kind::kId;
    case Column::kRating:
    case Column::kRapidRating:
    case Column::kBlitzRating:
      return Kind::kRating;
    case Column::kGames:
    case Column::kK:
    case Column::kRapidGames:
    case Column::kRapidK:
    case Column::kBlitzGames:
    case Column::kBlitzK:
      return Kind::kCount;
    case Column::kBirthYear:
      return Kind::kBirthYear;
    case Column::kBirthDate:
      return Kind::kBirthDate;
    default:
      return Kind::kText;
  }
}

TextLineParser::TextLineParser(TextLayout layout) : layout_(std::move(layout)) {
  for (size_t i = 0; i < layout_.columns.size(); ++i) {
    const TextColumn& c = layout_.columns[i];
    int at = static_cast<int>(i);
    bool overflows = layout_.overflow >= 0;
    cuts_.push_back({c.begin, c.end, c.column, KindOf(c.column), c.end == TextColumn::kToLineEnd,
                     overflows && at > layout_.overflow, overflows && at >= layout_.overflow});
  }
}

bool TextLineParser::BirthDate(std::string_view t, std::string* out) const {
  // "  .  ." and its trimmed forms: unknown.
  if (std::all_of(t.begin(), t.end(), [](char c) { return c == '.' || c == ' '; })) return true;
  if (t.size() != 8 && t.size() != 10) return false;
  if (t[2] != '.' || t[5] != '.') return false;
  std::string_view dd = t.substr(0, 2), mm = t.substr(3, 2), year = t.substr(6);
  if (!AllDigits(mm) || !AllDigits(year)) return false;
  char day[2] = {dd[0] == ' ' ? '0' : dd[0], dd[1]};
  if (!AllDigits(std::string_view(day, 2))) return false;
  out->reserve(8);
  if (year.size() == 2) {
    int y = 2000 + Number(year, 2);
    if (y > layout_.year - kYoungest) y -= 100;
    out->append(std::to_string(y));
  } else {
    out->append(year);
  }
  out->append(mm);
  out->append(day, 2);
  return true;
}

TextLineParser::Fault TextLineParser::Value(Kind kind, std::string_view t, std::string* out,
                                            Conversions* conversions) const {
  switch (kind) {
    case Kind::kId:
      if (t.empty()) return Fault::kNoId;
      if (t.size() > 10 || !AllDigits(t)) return Fault::kIdNotANumber;
      break;
    case Kind::kRating: {
      if (t.empty()) return Fault::kNone;
      int r = Number(t, 4);
      if (r < 0) return Fault::kNotANumber;
      if (r != 0 && (r < kMinRating || r > kMaxRating)) return Fault::kOutOfRange;
      break;
    }
    case Kind::kCount:
      if (!t.empty() && Number(t, 4) < 0) return Fault::kNotANumber;
      break;
    case Kind::kBirthYear: {
      if (t.empty()) return Fault::kNone;
      int y = Number(t, 4);
      if (y == 0) return Fault::kNone;
      if (y < 0 || t.size() != 4) return Fault::kNotAYear;
      break;
    }
    case Kind::kBirthDate:
      return BirthDate(t, out) ? Fault::kNone : Fault::kNotADate;
    case Kind::kText:
      out->append(t);
      if (HasHighByte(t)) conversions->converted += bytes_.ToCodePage850(out->data(), out->size());
      return Fault::kNone;
  }
  out->append(t);
  return Fault::kNone;
}

// Kept apart from Value, which runs for every value of every line: the
// words are needed only for a damaged line.
void TextLineParser::Describe(Fault fault, Column column, std::string_view value,
                              std::string* why) {
  std::string name(ColumnName(column));
  bool one = column == Column::kK || column == Column::kRapidK || column == Column::kBlitzK ||
             column == Column::kRating || column == Column::kRapidRating ||
             column == Column::kBlitzRating;
  switch (fault) {
    case Fault::kNone:
      break;
    case Fault::kNoId:
      *why = "the line has no ID";
      break;
    case Fault::kIdNotANumber:
      *why = "the ID is not a number";
      break;
    case Fault::kNotANumber:
      *why = "the " + name + (one ? " is" : " are") + " not a number";
      break;
    case Fault::kOutOfRange:
      *why = "the " + name + " " + std::string(value) + " is out of range";
      break;
    case Fault::kNotAYear:
      *why = "the birth year is not a year";
      break;
    case Fault::kNotADate:
      *why = "the birthday is not a date";
      break;
  }
}

bool TextLineParser::Parse(std::string_view line, Player* out, std::string* why,
                           Conversions* conversions) const {
  if (line.size() < layout_.min_length) {
    *why = "the line is cut short";
    return false;
  }
  if (line.size() > TextLines::kMaxLineBytes) {
    *why = "the line is far too long";
    return false;
  }
  // An entry that runs past the end of the overflow column pushes what
  // follows it right by as many bytes: the line is longer than the layout's
  // and the entry continues over its column's end without a blank.
  size_t shift = 0;
  if (layout_.overflow >= 0 && line.size() > layout_.line_length) {
    size_t end = layout_.columns[layout_.overflow].end;
    if (end < line.size() && line[end - 1] != ' ') {
      size_t most = std::min(kMaxOverflow, line.size() - layout_.line_length);
      while (shift < most && end + shift < line.size() && line[end + shift] != ' ') ++shift;
    }
  }
  // The line with 8 blanks after it, for Trim.
  char padded[TextLines::kMaxLineBytes + 8];
  std::memcpy(padded, line.data(), line.size());
  std::memset(padded + line.size(), ' ', 8);
  for (const Cut& cut : cuts_) {
    size_t begin = std::min(line.size(), cut.begin + (cut.pushed_begin ? shift : 0));
    size_t end = cut.to_line_end ? line.size() : cut.end + (cut.pushed_end ? shift : 0);
    end = std::max(begin, std::min(end, line.size()));
    std::string_view value = Trim(padded, begin, end);
    if (Fault fault = Value(cut.kind, value, &(*out)[cut.column], conversions);
        fault != Fault::kNone) {
      Describe(fault, cut.column, value, why);
      return false;
    }
  }
  return true;
}

}  // namespace tabrin::import
