// One player of a published rating list, as every reader of a list hands it
// to the table writer, and what a reader knows of its list.
//
// Readers (text layouts, XML) turn their input into Players; the table
// writer turns Players into records. Nothing between them knows which
// layout a player came from: the columns a list has, and how wide each can
// be, travel in ListInfo.
#ifndef TABRIN_IMPORT_PLAYER_H_
#define TABRIN_IMPORT_PLAYER_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tabrin::import {

// Every column some FIDE list has. A list has a subset of them.
enum class Column : uint8_t {
  kId,           // FIDE ID, digits
  kName,         // "Surname, Given", bytes of code page 850
  kFederation,   // as published (mixed case kept)
  kSex,          // "M" or "F" where the list has a sex column
  kTitle,        // GM IM ... (2001-2004 lists: lower case g m f wg ...)
  kWomanTitle,   // WGM WIM ...
  kOtherTitles,  // comma list: IA,FA,...
  kFoaTitle,     // AGM AIM AFM ACM
  kRating,       // the standard rating (or the single list's rating)
  kGames,
  kK,
  kRapidRating,
  kRapidGames,
  kRapidK,
  kBlitzRating,
  kBlitzGames,
  kBlitzK,
  kBirthYear,  // four digits, "" when unknown (0000 and 0 are unknown)
  kBirthDate,  // YYYYMMDD, "" when unknown or not given
  kFlag,       // as published: i, w, wi, n ...
};
inline constexpr size_t kColumnCount = static_cast<size_t>(Column::kFlag) + 1;

constexpr size_t Index(Column c) { return static_cast<size_t>(c); }

// One player. Each value is as the list gives it with the blanks around it
// trimmed, "" where the list leaves it blank (or has no such column).
struct Player {
  std::array<std::string, kColumnCount> values;
  // Where it was read: the line of a text list, the ordinal of the
  // <player> element (from 1) in XML.
  uint64_t line = 0;

  std::string& operator[](Column c) { return values[Index(c)]; }
  const std::string& operator[](Column c) const { return values[Index(c)]; }
  void Clear() {
    for (std::string& v : values) v.clear();
    line = 0;
  }
};

// What a reader learned of its list once it recognised it.
struct ListInfo {
  // The layout, in words for the summary line, e.g. "FIDE standard list,
  // 2002-2004 layout".
  std::string layout;
  // The list's period as its header names it ("JAN03", "feb14", "OCT26"),
  // or "" where it has none.
  std::string period;
  // The columns the list has, in the list's own order.
  std::vector<Column> columns;
  // The most bytes a value of each column can have in this list (a text
  // layout's column width; a documented maximum for XML); 0 for a column
  // the list does not have. The table writer sizes its fields from it.
  std::array<int, kColumnCount> widths{};
};

// Characters a reader changed on the way to code page 850, for the summary:
// nothing is changed or dropped without being counted here.
struct Conversions {
  uint64_t converted = 0;       // read in another encoding and written as its 850 letter
  uint64_t transliterated = 0;  // no 850 letter: written as a documented stand-in
  uint64_t unmappable = 0;      // no reading and no stand-in: written as '?'
};

// The column's name in the summary and in messages ("ID", "rating"...).
std::string_view ColumnName(Column c);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_PLAYER_H_
