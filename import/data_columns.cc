/*
 * Works out where the columns of a text list stand from sampled lines. Each line is split at
 * blanks and its fields are taken from both ends inward; lines that do not fit are left out. The
 * byte ranges collected for a field then settle its commonest start or end. Last, the fields are
 * walked from left to right and cut into adjoining columns. The Field order ties these steps
 * together, as it indexes the votes, the places and the column table alike.
 */
#include "import/data_columns.h"

#include <algorithm>
#include <array>
#include <map>

namespace tabrin::import {
namespace {

// The fields in the order they stand on a line.
enum Field {
  kIdField,
  kNameField,
  kTitleField,
  kFedField,
  kRatingField,
  kGamesField,
  kBirthField,
  kSexField,
  kFlagField,
  kFieldCount
};

struct Token {
  size_t begin = 0;
  size_t end = 0;  // 0: unknown (an unknown birthday votes for its start only)
};

std::vector<Token> Split(std::string_view line) {
  std::vector<Token> tokens;
  size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    size_t b = i;
    while (i < line.size() && line[i] != ' ') ++i;
    tokens.push_back({b, i});
  }
  return tokens;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

template <typename Pred>
bool All(std::string_view s, Pred p) {
  // The empty test matters, as all_of accepts an empty range.
  return !s.empty() && std::all_of(s.begin(), s.end(), p);
}

bool IsFlag(std::string_view s) {
  return s.size() <= 3 && All(s, [](char c) { return c == 'i' || c == 'w' || c == 'n'; });
}

bool IsTitle(std::string_view s) {
  static constexpr std::array<std::string_view, 19> kTitles = {
      "g",  "m",  "f",  "c",  "h",   "gh",  "wg",  "wm",  "wf", "wc",
      "gm", "im", "fm", "cm", "wgm", "wim", "wfm", "wcm", "."};
  std::string lower(s);
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
  return std::find(kTitles.begin(), kTitles.end(), lower) != kTitles.end();
}

// d.mm.yy, dd.mm.yy, d.mm.yyyy, dd.mm.yyyy: the column's first byte, or
// nothing.
std::optional<size_t> DateStart(std::string_view s, size_t begin) {
  size_t dot = s.find('.');
  if (dot != 1 && dot != 2) return std::nullopt;
  if (s.size() != dot + 6 && s.size() != dot + 8) return std::nullopt;
  for (size_t i = 0; i < s.size(); ++i) {
    bool want_dot = i == dot || i == dot + 3;
    if (want_dot ? s[i] != '.' : !IsDigit(s[i])) return std::nullopt;
  }
  // Gives the place of a two-digit day even when one digit is written: "1.02.85" at byte 40 has
  // its dot at 1 and yields 39, so both forms vote for the same start.
  return begin + dot - 2;
}

using Fields = std::array<std::optional<Token>, kFieldCount>;

// The fields of one line by the grammar, or nothing.
std::optional<Fields> Match(std::string_view line) {
  std::vector<Token> t = Split(line);
  auto text = [&](size_t i) { return line.substr(t[i].begin, t[i].end - t[i].begin); };
  // Five tokens are the least a line can have: ID, name, federation, rating and games.
  if (t.size() < 5 || !All(text(0), IsDigit)) return std::nullopt;
  Fields f;
  f[kIdField] = t[0];
  size_t j = t.size() - 1;  // the rightmost token not yet taken
  if (IsFlag(text(j))) f[kFlagField] = t[j--];
  if (text(j) == "M" || text(j) == "F") f[kSexField] = t[j--];
  if (std::optional<size_t> start = DateStart(text(j), t[j].begin)) {
    f[kBirthField] = Token{*start, t[j].end};
    // An unknown birthday splits into two lone dots three bytes apart. Its column starts two bytes
    // before the first dot, where the blank day stands.
    --j;
  } else if (j >= 2 && text(j) == "." && text(j - 1) == "." && t[j].begin == t[j - 1].begin + 3 &&
             t[j - 1].begin >= 2) {
    f[kBirthField] = Token{t[j - 1].begin - 2, 0};
    j -= 2;
  }
  // Counts runs of digits from the right, never reaching the ID or the first name token. In "2600
  // 24 1963" there are three, so 1963 becomes the birthday, 24 the games and 2600 the rating.
  size_t digits = 0;
  while (digits + 2 <= j && All(text(j - digits), IsDigit)) ++digits;
  if (digits == 3 && !f[kBirthField]) {
    f[kBirthField] = t[j--];
  } else if (digits != 2) {
    return std::nullopt;
  }
  f[kGamesField] = t[j--];
  f[kRatingField] = t[j--];
  if (j < 2 || !All(text(j), IsLetter) || text(j).size() < 2 || text(j).size() > 4) {
    return std::nullopt;
  }
  f[kFedField] = t[j--];
  // With a single blank before it, a token such as "G" stays part of the name, as an initial
  // would.
  if (j >= 2 && IsTitle(text(j)) && t[j].begin >= t[j - 1].end + 2) f[kTitleField] = t[j--];
  f[kNameField] = Token{t[1].begin, t[j].end};
  return f;
}

// Where a field stands: [lo, hi) holds its widest value at its anchor.
struct Place {
  bool present = false;
  bool left = true;  // left-aligned: every value starts at lo
  size_t lo = 0;
  size_t hi = 0;
};

// A tie goes to the lowest position, because the map is ordered and only a higher count replaces
// the best. No votes give a count of 0.
template <typename Map>
std::pair<size_t, size_t> Mode(const Map& votes) {
  std::pair<size_t, size_t> best{0, 0};
  for (const auto& [at, count] : votes) {
    if (count > best.second) best = {at, count};
  }
  return best;
}

Place PlaceOf(const std::vector<Token>& tokens) {
  Place p;
  if (tokens.empty()) return p;
  std::map<size_t, size_t> starts, ends;
  for (const Token& t : tokens) {
    ++starts[t.begin];
    if (t.end != 0) ++ends[t.end];
  }
  auto [start, by_start] = Mode(starts);
  auto [end, by_end] = Mode(ends);
  p.present = true;
  // Values 9 and 12 that both end at 60 start at 59 and 58: two votes for the end against one for
  // each start, so the field is right-aligned and holds [58, 60). A tie counts as left-aligned.
  p.left = by_start >= by_end;
  size_t widest = 0;
  for (const Token& t : tokens) {
    if (t.end == 0) continue;
    // Only values at the anchor set the width, so a shifted line cannot stretch the field.
    if (p.left ? t.begin == start : t.end == end) widest = std::max(widest, t.end - t.begin);
  }
  if (widest == 0) widest = 1;
  p.lo = p.left ? start : end - widest;
  p.hi = p.left ? start + widest : end;
  return p;
}

// Indexed by Field, so the two orders must stay the same.
constexpr std::array<Column, kFieldCount> kColumnOf = {
    Column::kId,    Column::kName,      Column::kTitle, Column::kFederation, Column::kRating,
    Column::kGames, Column::kBirthDate, Column::kSex,   Column::kFlag};

}  // namespace

std::optional<TextLayout> LayoutFromData(const std::vector<std::string_view>& sample,
                                         const std::string& period, std::string* why) {
  std::array<std::vector<Token>, kFieldCount> votes;
  size_t matched = 0;
  bool birth_year = false;
  for (std::string_view line : sample) {
    std::optional<Fields> f = Match(line);
    if (!f) continue;
    ++matched;
    for (int i = 0; i < kFieldCount; ++i) {
      if ((*f)[i]) votes[i].push_back(*(*f)[i]);
    }
    if ((*f)[kBirthField] && (*f)[kBirthField]->end != 0) {
      size_t b = (*f)[kBirthField]->begin, e = (*f)[kBirthField]->end;
      if (line.substr(b, e - b).find('.') == std::string_view::npos) birth_year = true;
    }
  }
  // Exactly half is enough: 50 of 100 pass, 49 do not. An empty sample needs the test for zero.
  if (matched == 0 || matched * 2 < sample.size()) {
    *why = "no columns of a rating list in its lines";
    return std::nullopt;
  }
  TextLayout layout;
  layout.period = period;
  layout.year = PeriodYear(period);
  if (layout.year == 0) layout.year = kYearWithoutPeriod;
  layout.name =
      birth_year ? "FIDE standard list, 2005-2012 layout" : "FIDE standard list, 2001-2004 layout";
  std::array<Place, kFieldCount> place;
  for (int i = 0; i < kFieldCount; ++i) place[i] = PlaceOf(votes[i]);
  const Place* before = nullptr;
  for (int i = 0; i < kFieldCount; ++i) {
    Place& p = place[i];
    if (!p.present) {
      if (i != kFlagField) continue;
      // Every matched line has an ID, so a field before this one is set. The flag gets the byte
      // right after it.
      p = Place{true, true, before->hi, before->hi + 1};
    }
    // Fields may touch, since hi is exclusive.
    if (before && p.lo < before->hi) {
      *why = "its columns overlap";
      return std::nullopt;
    }
    // A right-aligned column takes the gap before it, leaving room for values wider than the
    // sampled ones. With the field before ending at 50, a field at [56, 60) begins its column at
    // 50 if right-aligned, at 56 if left-aligned.
    size_t begin = !before ? 0 : p.left ? p.lo : before->hi;
    if (!layout.columns.empty()) layout.columns.back().end = begin;
    Column column = kColumnOf[i];
    if (i == kBirthField && birth_year) column = Column::kBirthYear;
    layout.columns.push_back({column, begin, TextColumn::kToLineEnd});
    // A line must reach the games: their first byte when left-aligned, as the value may be short,
    // or their common end when right-aligned.
    if (i == kGamesField) layout.min_length = p.left ? p.lo + 1 : p.hi;
    before = &p;
  }
  return layout;
}

}  // namespace tabrin::import
