/*
 * Turns a header line into a text layout in one pass over its blank-separated words: each word is
 * looked up as a label, opens a column at its own offset and closes the column before it. The set
 * of columns seen along the way refuses repeats, then decides whether the header is accepted and
 * what the layout is called. Offsets count bytes from the start of the header, so its leading
 * blanks must not be trimmed by the caller.
 */
#include "import/header_columns.h"

#include <array>
#include <bitset>
#include <string>

#include "base/upper_ascii.h"

namespace tabrin::import {
namespace {

struct Label {
  const char* text;
  Column column;
};

// The labels of every header since 2012. The single lists name their rating
// column after the list's month ("feb14", "OCT26"): see IsPeriod.
constexpr std::array<Label, 21> kLabels = {{
    {"ID Number", Column::kId},
    {"Name", Column::kName},
    {"Fed", Column::kFederation},
    {"Sex", Column::kSex},
    {"Tit", Column::kTitle},
    {"WTit", Column::kWomanTitle},
    {"OTit", Column::kOtherTitles},
    {"FOA", Column::kFoaTitle},
    {"SRtng", Column::kRating},
    {"SGm", Column::kGames},
    {"SK", Column::kK},
    {"RRtng", Column::kRapidRating},
    {"RGm", Column::kRapidGames},
    {"Rk", Column::kRapidK},
    {"BRtng", Column::kBlitzRating},
    {"BGm", Column::kBlitzGames},
    {"BK", Column::kBlitzK},
    {"Gms", Column::kGames},
    {"K", Column::kK},
    {"B-day", Column::kBirthYear},
    {"Flag", Column::kFlag},
}};

// Letter case is ignored but the lengths must agree, so "SRTNG" matches "SRtng" while "SRt" does
// not.
bool SameLabel(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

std::optional<Column> ColumnOfLabel(std::string_view word) {
  for (const Label& l : kLabels) {
    if (SameLabel(word, l.text)) return l.column;
  }
  // Periods vary from list to list and cannot stand in the table, so they are tested by form once
  // no fixed label has matched.
  if (IsPeriod(word.data(), word.size())) return Column::kRating;
  return std::nullopt;
}

std::string NameOf(const std::bitset<kColumnCount>& has) {
  bool foa = has[Index(Column::kFoaTitle)];
  // Either a rapid or a blitz rating is enough to call the list combined.
  if (has[Index(Column::kRapidRating)] || has[Index(Column::kBlitzRating)]) {
    return foa ? "FIDE combined list with FOA" : "FIDE combined list, legacy layout (no FOA)";
  }
  return foa ? "FIDE single list with FOA, since 2016" : "FIDE single list, 2012-2016 layout";
}

}  // namespace

std::optional<TextLayout> LayoutFromHeader(std::string_view header) {
  TextLayout layout;
  std::bitset<kColumnCount> has;
  size_t i = 0;
  while (i < header.size()) {
    if (header[i] == ' ') {
      ++i;
      continue;
    }
    size_t start = i;
    while (i < header.size() && header[i] != ' ') ++i;
    std::string_view word = header.substr(start, i - start);
    // The one label of two words.
    if (word == "ID" && SameLabel(header.substr(i, 7), " Number")) {
      i += 7;
      word = header.substr(start, i - start);
    }
    std::optional<Column> column = ColumnOfLabel(word);
    // The test is on the column, not the label: "SGm" and "Gms" both mean kGames, so a header with
    // both is refused, as is one with "SRtng" and a period.
    if (!column || has[Index(*column)]) return std::nullopt;
    if (*column == Column::kRating && IsPeriod(word.data(), word.size())) {
      layout.period.assign(word);
    }
    has.set(Index(*column));
    // The column before ends where this label starts, so it includes the blanks between. With "ID
    // Number", six blanks and "Name", the ID column runs from 0 to 15 and the name starts at 15.
    if (!layout.columns.empty()) layout.columns.back().end = start;
    layout.columns.push_back({*column, start, TextColumn::kToLineEnd});
  }
  if (layout.columns.empty() || layout.columns[0].column != Column::kId ||
      layout.columns[0].begin != 0 || !has[Index(Column::kName)] || !has[Index(Column::kRating)]) {
    return std::nullopt;
  }
  layout.name = NameOf(has);
  layout.line_length = header.size();
  layout.year = PeriodYear(layout.period);
  for (size_t c = 0; c < layout.columns.size(); ++c) {
    const TextColumn& col = layout.columns[c];
    // Marked only when another column follows; as the last column it runs to the line's end and
    // has no right edge to overflow.
    if (col.column == Column::kOtherTitles && col.end != TextColumn::kToLineEnd) {
      layout.overflow = static_cast<int>(c);
    }
    // Every line has its birth year ("0000" when unknown); without one,
    // its name at least.
    if (col.column == Column::kBirthYear) layout.min_length = col.begin + 1;
  }
  // Index 1 exists, as the checks above demand an ID, a name and a rating. The + 1 asks for at
  // least the first byte of that column.
  if (layout.min_length == 0) layout.min_length = layout.columns[1].begin + 1;
  return layout;
}

}  // namespace tabrin::import
