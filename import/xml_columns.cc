/*
 * Maps XML element names to columns and checks a player's numeric values, all from one table.
 * XmlColumnOf goes from name to column, XmlElementName and XmlColumnWidth go back, and
 * NormaliseXmlValues walks the same rows once a player's values are filled in.
 */
#include "import/xml_columns.h"

#include <algorithm>

namespace tabrin::import {
namespace {

struct Element {
  std::string_view name;
  Column column;
  // For numbers, the most digits NormaliseXmlValues accepts; for text it is only reported by
  // XmlColumnWidth, not enforced here.
  int width;
  // For the numbers: the damage when the value is not one, and when it
  // has more digits than its width.
  const char* not_a_number;
  const char* out_of_range;
};

// A null not_a_number marks a text column, which the numeric check skips.
constexpr Element kElements[] = {
    {"fideid", Column::kId, 10, "the ID is not a number", "the ID is out of range"},
    {"name", Column::kName, 60, nullptr, nullptr},
    {"country", Column::kFederation, 3, nullptr, nullptr},
    {"sex", Column::kSex, 1, nullptr, nullptr},
    {"title", Column::kTitle, 3, nullptr, nullptr},
    {"w_title", Column::kWomanTitle, 3, nullptr, nullptr},
    {"o_title", Column::kOtherTitles, 20, nullptr, nullptr},
    {"foa_title", Column::kFoaTitle, 3, nullptr, nullptr},
    {"rating", Column::kRating, 4, "the rating is not a number", "the rating is out of range"},
    {"games", Column::kGames, 4, "the games are not a number", "the games are out of range"},
    {"k", Column::kK, 2, "the K is not a number", "the K is out of range"},
    {"rapid_rating", Column::kRapidRating, 4, "the rapid rating is not a number",
     "the rapid rating is out of range"},
    {"rapid_games", Column::kRapidGames, 4, "the rapid games are not a number",
     "the rapid games are out of range"},
    {"rapid_k", Column::kRapidK, 2, "the rapid K is not a number", "the rapid K is out of range"},
    {"blitz_rating", Column::kBlitzRating, 4, "the blitz rating is not a number",
     "the blitz rating is out of range"},
    {"blitz_games", Column::kBlitzGames, 4, "the blitz games are not a number",
     "the blitz games are out of range"},
    {"blitz_k", Column::kBlitzK, 2, "the blitz K is not a number", "the blitz K is out of range"},
    {"birthday", Column::kBirthYear, 4, "the birth year is not a year",
     "the birth year is not a year"},
    {"flag", Column::kFlag, 3, nullptr, nullptr},
};

const Element* ElementOf(Column c) {
  for (const Element& e : kElements) {
    if (e.column == c) return &e;
  }
  return nullptr;
}

// True for an empty string as well, so a number left blank is no damage.
bool AllDigits(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int XmlColumnOf(std::string_view name) {
  // Most names differ in their length or first letter: a short scan.
  for (const Element& e : kElements) {
    // Equal sizes are tested first: no name in the table is empty, so name[0] is read only when it
    // exists.
    if (e.name.size() == name.size() && e.name[0] == name[0] && e.name == name) {
      return static_cast<int>(Index(e.column));
    }
  }
  return -1;
}

std::string_view XmlElementName(Column c) {
  const Element* e = ElementOf(c);
  return e != nullptr ? e->name : std::string_view();
}

int XmlColumnWidth(Column c) {
  const Element* e = ElementOf(c);
  return e != nullptr ? e->width : 0;
}

// Returns null when the values are sound, otherwise the message of the first damage found. May
// empty the birth year in place.
const char* NormaliseXmlValues(Player* player) {
  // Needs its own test, since the digit check below lets an empty value pass.
  if ((*player)[Column::kId].empty()) return "the player has no ID";
  std::string& year = (*player)[Column::kBirthYear];
  if (year == "0" || year == "0000") year.clear();
  // The width test below catches only values that are too long; "985" would pass it.
  if (!year.empty() && year.size() != 4) return "the birth year is not a year";
  for (const Element& e : kElements) {
    if (e.not_a_number == nullptr) continue;
    const std::string& v = player->values[Index(e.column)];
    if (!AllDigits(v)) return e.not_a_number;
    // Digits are tested first: a rating of "12a45" is not a number, while "12345" is out of range
    // for its width of 4.
    if (v.size() > static_cast<size_t>(e.width)) return e.out_of_range;
  }
  return nullptr;
}

}  // namespace tabrin::import
