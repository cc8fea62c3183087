// The elements of FIDE's XML lists: the column each one holds, the most
// bytes its value may have, and what makes a value no value.
//
//   element        column         width  why
//   fideid         ID             10     IDs have 6 to 9 digits; room for one more
//   name           name           60     the width FIDE gives names in its own text
//                                        lists of the same players (columns 15-76,
//                                        less the blank before the federation)
//   country        federation     3      three-letter codes
//   sex            sex            1      M or F
//   title          title          3      GM IM FM CM WGM WIM WFM WCM
//   w_title        women's title  3
//   o_title        other titles   20     a comma list; the text lists give 15, and
//                                        entries such as SI,FI,LSI,SLI,NA overflow it
//   foa_title      FOA title      3      AGM AIM AFM ACM
//   rating, rapid_rating, blitz_rating   4
//   games, rapid_games, blitz_games      4
//   k, rapid_k, blitz_k                  2      10, 15, 20, 40
//   birthday       birth year     4
//   flag           flag           3      i, w, wi (the text lists give it 4 columns)
//
// A value longer than its width is the table writer's to cut (and count);
// one longer than kXmlMaxValueBytes is not held at all: the player is
// damaged.
#ifndef TABRIN_IMPORT_XML_COLUMNS_H_
#define TABRIN_IMPORT_XML_COLUMNS_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/player.h"

namespace tabrin::import {

inline constexpr size_t kXmlMaxValueBytes = 1000;

// The column the element `name` holds (as an int, for bit masks), or -1
// for an element the reader passes over.
int XmlColumnOf(std::string_view name);
// The element that holds column `c` ("" for a column no XML list has).
std::string_view XmlElementName(Column c);
int XmlColumnWidth(Column c);

// Checks the values of a player just read and brings them to the common
// form (a birth year of 0 or 0000 becomes ""): null when they are good,
// otherwise why the player is damaged ("the ID is not a number", "the
// rating is out of range").
const char* NormaliseXmlValues(Player* player);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_XML_COLUMNS_H_
