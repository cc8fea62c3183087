// One line of a text list into a Player, by the table of its layout.
//
// What each value becomes (every value has the blanks around it trimmed;
// "" where blank):
//   ID            digits, at most 10; anything else damages the line.
//   ratings       digits, 0 (kept as "0": some years write a missing rating
//                 so, others leave it blank, and the table keeps what the
//                 list says) or from kMinRating to kMaxRating, well around
//                 every rating FIDE has published (its floor was 1000-1400
//                 since 2012 and higher before; the best is below 2900);
//                 anything else damages the line.
//   games, K      digits, at most 4; anything else damages the line.
//   birth year    four digits; "0000" and "0" (unknown) give ""; anything
//                 else damages the line.
//   birthday      dd.mm.yy or dd.mm.yyyy as YYYYMMDD; "  .  ." gives "".
//                 A two-digit year is of the century that makes the player
//                 at least kYoungest years old in the list's year: in the
//                 January 2003 list "22.12.28" is 1928 and "15.06.01" 1901
//                 (no one of two was rated), "03.05.95" 1995.
//   the rest      as published (titles, flags, federations), the bytes
//                 above 0x7F made code page 850 by NameBytes.
// A line that ends before the layout's min_length is cut short.
#ifndef TABRIN_IMPORT_TEXT_LINE_PARSER_H_
#define TABRIN_IMPORT_TEXT_LINE_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/name_bytes.h"
#include "import/player.h"
#include "import/text_layout.h"

namespace tabrin::import {

inline constexpr int kMinRating = 100;
inline constexpr int kMaxRating = 3500;
inline constexpr int kYoungest = 5;

class TextLineParser {
 public:
  explicit TextLineParser(TextLayout layout);

  const TextLayout& layout() const { return layout_; }

  // Fills *out (already cleared) from `line`; false with *why set when the
  // line is damaged. Counts the bytes NameBytes changed in *conversions.
  bool Parse(std::string_view line, Player* out, std::string* why, Conversions* conversions) const;

 private:
  // How a column's value is checked and written, decided once per column.
  enum class Kind : uint8_t { kId, kRating, kCount, kBirthYear, kBirthDate, kText };
  enum class Fault : uint8_t {
    kNone,
    kNoId,
    kIdNotANumber,
    kNotANumber,
    kOutOfRange,
    kNotAYear,
    kNotADate,
  };
  // `trimmed` is the column's bytes without the blanks around them.
  Fault Value(Kind kind, std::string_view trimmed, std::string* out,
              Conversions* conversions) const;
  static void Describe(Fault fault, Column column, std::string_view value, std::string* why);
  bool BirthDate(std::string_view text, std::string* out) const;

  static Kind KindOf(Column column);

  // A column of layout_ as the loop over a line wants it.
  struct Cut {
    size_t begin;
    size_t end;
    Column column;
    Kind kind;
    bool to_line_end;
    bool pushed_begin;  // moves right with an overflowing entry before it
    bool pushed_end;    // the overflow column itself, or one after it
  };

  TextLayout layout_;
  std::vector<Cut> cuts_;  // of layout_.columns, one for one
  NameBytes bytes_;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TEXT_LINE_PARSER_H_
