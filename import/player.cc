/*
 * Gives each column its wording for messages through a switch over every enumerator of Column. The
 * views returned point to string literals, so they stay valid for the whole run.
 */
#include "import/player.h"

namespace tabrin::import {

std::string_view ColumnName(Column c) {
  // With no default label, a compiler's switch warning can point out an enumerator added to Column
  // but not here.
  switch (c) {
    case Column::kId:
      return "ID";
    case Column::kName:
      return "name";
    case Column::kFederation:
      return "federation";
    case Column::kSex:
      return "sex";
    case Column::kTitle:
      return "title";
    case Column::kWomanTitle:
      return "women's title";
    case Column::kOtherTitles:
      return "other titles";
    case Column::kFoaTitle:
      return "FOA title";
    case Column::kRating:
      return "rating";
    case Column::kGames:
      return "games";
    case Column::kK:
      return "K";
    case Column::kRapidRating:
      return "rapid rating";
    case Column::kRapidGames:
      return "rapid games";
    case Column::kRapidK:
      return "rapid K";
    case Column::kBlitzRating:
      return "blitz rating";
    case Column::kBlitzGames:
      return "blitz games";
    case Column::kBlitzK:
      return "blitz K";
    case Column::kBirthYear:
      return "birth year";
    case Column::kBirthDate:
      return "birth date";
    case Column::kFlag:
      return "flag";
  }
  // Reached only by a value that is no enumerator, such as one cast from a number.
  return "?";
}

}  // namespace tabrin::import
