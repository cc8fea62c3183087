#include "import/text_line_parser.h"

#include <algorithm>

namespace tabrin::import {
namespace {

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The value of at most 9 digits.
int Number(std::string_view digits) {
  int n = 0;
  for (char c : digits) n = n * 10 + (c - '0');
  return n;
}

bool IsRating(Column c) {
  return c == Column::kRating || c == Column::kRapidRating || c == Column::kBlitzRating;
}

bool IsCount(Column c) {
  return c == Column::kGames || c == Column::kK || c == Column::kRapidGames ||
         c == Column::kRapidK || c == Column::kBlitzGames || c == Column::kBlitzK;
}

// The bytes of `line` in [begin, end), clipped to the line.
std::string_view Slice(std::string_view line, size_t begin, size_t end) {
  if (begin >= line.size()) return {};
  return line.substr(begin, std::min(end, line.size()) - begin);
}

}  // namespace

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
    int y = 2000 + Number(year);
    if (y > layout_.year - kYoungest) y -= 100;
    out->append(std::to_string(y));
  } else {
    out->append(year);
  }
  out->append(mm);
  out->append(day, 2);
  return true;
}

bool TextLineParser::Value(Column column, std::string_view text, std::string* out, std::string* why,
                           Conversions* conversions) const {
  std::string_view t = Trim(text);
  if (column == Column::kId) {
    if (!AllDigits(t) || t.size() > 10) {
      *why = t.empty() ? "the line has no ID" : "the ID is not a number";
      return false;
    }
  } else if (IsRating(column)) {
    if (t.empty()) return true;
    if (!AllDigits(t) || t.size() > 4) {
      *why = "the " + std::string(ColumnName(column)) + " is not a number";
      return false;
    }
    int r = Number(t);
    if (r != 0 && (r < kMinRating || r > kMaxRating)) {
      *why = "the " + std::string(ColumnName(column)) + " " + std::string(t) + " is out of range";
      return false;
    }
  } else if (IsCount(column)) {
    if (!t.empty() && (!AllDigits(t) || t.size() > 4)) {
      *why = "the " + std::string(ColumnName(column)) + " are not a number";
      if (column == Column::kK || column == Column::kRapidK || column == Column::kBlitzK) {
        *why = "the " + std::string(ColumnName(column)) + " is not a number";
      }
      return false;
    }
  } else if (column == Column::kBirthYear) {
    if (t.empty()) return true;
    if (!AllDigits(t) || t.size() > 4) {
      *why = "the birth year is not a year";
      return false;
    }
    if (Number(t) == 0) return true;
    if (t.size() != 4) {
      *why = "the birth year is not a year";
      return false;
    }
  } else if (column == Column::kBirthDate) {
    if (!BirthDate(t, out)) {
      *why = "the birthday is not a date";
      return false;
    }
    return true;
  }
  out->assign(t);
  if (!out->empty()) {
    conversions->converted += bytes_.ToCodePage850(out->data(), out->size());
  }
  return true;
}

bool TextLineParser::Parse(std::string_view line, Player* out, std::string* why,
                           Conversions* conversions) const {
  if (line.size() < layout_.min_length) {
    *why = "the line is cut short";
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
  for (size_t i = 0; i < layout_.columns.size(); ++i) {
    const TextColumn& c = layout_.columns[i];
    int index = static_cast<int>(i);
    size_t begin = c.begin + (index > layout_.overflow && layout_.overflow >= 0 ? shift : 0);
    size_t end = c.end == TextColumn::kToLineEnd
                     ? line.size()
                     : c.end + (index >= layout_.overflow && layout_.overflow >= 0 ? shift : 0);
    if (!Value(c.column, Slice(line, begin, end), &(*out)[c.column], why, conversions)) {
      return false;
    }
  }
  return true;
}

}  // namespace tabrin::import
