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

bool TextLineParser::Value(Kind kind, Column column, std::string_view t, std::string* out,
                           std::string* why, Conversions* conversions) const {
  switch (kind) {
    case Kind::kId:
      if (t.size() > 10 || !AllDigits(t)) {
        *why = t.empty() ? "the line has no ID" : "the ID is not a number";
        return false;
      }
      break;
    case Kind::kRating: {
      if (t.empty()) return true;
      int r = Number(t, 4);
      if (r < 0) {
        *why = "the " + std::string(ColumnName(column)) + " is not a number";
        return false;
      }
      if (r != 0 && (r < kMinRating || r > kMaxRating)) {
        *why = "the " + std::string(ColumnName(column)) + " " + std::string(t) + " is out of range";
        return false;
      }
      break;
    }
    case Kind::kCount:
      if (!t.empty() && Number(t, 4) < 0) {
        bool k = column == Column::kK || column == Column::kRapidK || column == Column::kBlitzK;
        *why = "the " + std::string(ColumnName(column)) + (k ? " is" : " are") + " not a number";
        return false;
      }
      break;
    case Kind::kBirthYear: {
      if (t.empty()) return true;
      int y = Number(t, 4);
      if (y == 0) return true;
      if (y < 0 || t.size() != 4) {
        *why = "the birth year is not a year";
        return false;
      }
      break;
    }
    case Kind::kBirthDate:
      if (!BirthDate(t, out)) {
        *why = "the birthday is not a date";
        return false;
      }
      return true;
    case Kind::kText:
      out->append(t);
      if (HasHighByte(t)) conversions->converted += bytes_.ToCodePage850(out->data(), out->size());
      return true;
  }
  out->append(t);
  return true;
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
    if (!Value(cut.kind, cut.column, Trim(padded, begin, end), &(*out)[cut.column], why,
               conversions)) {
      return false;
    }
  }
  return true;
}

}  // namespace tabrin::import
