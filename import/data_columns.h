// The layouts found from their data: FIDE's standard lists of 2001-2012,
// whose headers (where there is one) do not stand over their data, and
// whose columns moved from list to list.
//
// Each line of a sample is read as the grammar every one of these lists
// follows, from both ends: the ID (digits) first, the name next, then from
// the right an optional flag (i, w, wi, n), an optional sex (M, F), an
// optional birthday (dd.mm.yy, dd.mm.yyyy, "  .  ." when unknown), the
// games and the rating (digits; three runs of digits where the 2005-2012
// lists give a birth year after the games), the federation (letters) and
// an optional title just before it (one of the known titles, two blanks at
// least after the name). Each field of each line votes for where it stands:
// its first byte and its last. A field stands where most of its votes say,
// left-aligned or right-aligned as the votes agree best; the columns are cut
// between the fields so found. A field no sampled line has is taken as
// absent (the flag, always the last, is kept: it holds what follows).
#ifndef TABRIN_IMPORT_DATA_COLUMNS_H_
#define TABRIN_IMPORT_DATA_COLUMNS_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "import/text_layout.h"

namespace tabrin::import {

// The list's year where the header names no period: the last year of the
// lists that write birthdays as dd.mm.yy.
inline constexpr int kYearWithoutPeriod = 2004;

// The layout of the list whose first lines (after any header) are `sample`;
// `period` is the header's, "" where there is none. Nothing, with *why set,
// when fewer than half the lines follow the grammar or the fields cannot
// stand side by side.
std::optional<TextLayout> LayoutFromData(const std::vector<std::string_view>& sample,
                                         const std::string& period, std::string* why);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_DATA_COLUMNS_H_
