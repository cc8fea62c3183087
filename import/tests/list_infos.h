// ListInfos as the readers describe two real layouts, for the tests of the
// table side.
#ifndef TABRIN_IMPORT_TESTS_LIST_INFOS_H_
#define TABRIN_IMPORT_TESTS_LIST_INFOS_H_

#include <utility>
#include <vector>

#include "import/player.h"

namespace tabrin::import {

inline ListInfo MakeInfo(const char* layout, const char* period,
                         std::vector<std::pair<Column, int>> columns) {
  ListInfo info;
  info.layout = layout;
  info.period = period;
  for (auto [c, width] : columns) {
    info.columns.push_back(c);
    info.widths[Index(c)] = width;
  }
  return info;
}

// jan03frl.txt: no sex column (w in the flag marks women), a birth date.
inline ListInfo Standard2003Info() {
  return MakeInfo("FIDE standard list, 2002-2004 layout", "JAN03",
                  {{Column::kId, 9},
                   {Column::kName, 32},
                   {Column::kTitle, 3},
                   {Column::kFederation, 4},
                   {Column::kRating, 5},
                   {Column::kGames, 4},
                   {Column::kBirthDate, 8},
                   {Column::kFlag, 3}});
}

// players_list_foa.txt: every column but the birth date.
inline ListInfo CombinedFoaInfo() {
  return MakeInfo("FIDE combined list with FOA", "",
                  {{Column::kId, 15},
                   {Column::kName, 61},
                   {Column::kFederation, 4},
                   {Column::kSex, 4},
                   {Column::kTitle, 5},
                   {Column::kWomanTitle, 5},
                   {Column::kOtherTitles, 15},
                   {Column::kFoaTitle, 4},
                   {Column::kRating, 6},
                   {Column::kGames, 4},
                   {Column::kK, 3},
                   {Column::kRapidRating, 6},
                   {Column::kRapidGames, 4},
                   {Column::kRapidK, 3},
                   {Column::kBlitzRating, 6},
                   {Column::kBlitzGames, 4},
                   {Column::kBlitzK, 3},
                   {Column::kBirthYear, 6},
                   {Column::kFlag, 4}});
}

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TESTS_LIST_INFOS_H_
