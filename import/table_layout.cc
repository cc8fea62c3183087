/*
 * Chooses the output table's fields from the columns a list has, then turns each player into one
 * row of views. The constructor pushes fields_ and slots_ in step and sizes cuts_ to match, so one
 * index means the same field in all three. Fill follows the slots and only counts overlong values;
 * the views it hands on keep their full length.
 */
#include "import/table_layout.h"

#include <algorithm>
#include <string_view>

namespace tabrin::import {
namespace {

constexpr int kMaxNumericWidth = 20;
constexpr int kMaxCharacterWidth = 254;

// One row per field, in the table's order. `minimum` is also the width used
// where the list gives none.
struct FieldRule {
  const char* name;
  char type;
  Column column;  // the column it is made from (for NAC, SEX, ACT: see Make)
  int minimum;
};

constexpr FieldRule kRules[] = {
    {TableLayout::kNameField, 'C', Column::kName, 32},
    {"TIT", 'C', Column::kTitle, 3},
    {"FED", 'C', Column::kFederation, 3},
    {"ELO", 'N', Column::kRating, 4},
    {"PAR", 'N', Column::kGames, 3},
    {"NAC", 'N', Column::kBirthYear, 4},
    {"SEX", 'C', Column::kSex, 1},
    {"ACT", 'L', Column::kFlag, 1},
    {"FEC", 'D', Column::kBirthDate, 8},
    {"COD", 'N', Column::kId, 8},
    {"WTIT", 'C', Column::kWomanTitle, 3},
    {"OTIT", 'C', Column::kOtherTitles, 1},
    {"FOA", 'C', Column::kFoaTitle, 3},
    {"K", 'N', Column::kK, 2},
    {"ELO_RAP", 'N', Column::kRapidRating, 4},
    {"PAR_RAP", 'N', Column::kRapidGames, 3},
    {"K_RAP", 'N', Column::kRapidK, 2},
    {"ELO_BLI", 'N', Column::kBlitzRating, 4},
    {"PAR_BLI", 'N', Column::kBlitzGames, 3},
    {"K_BLI", 'N', Column::kBlitzK, 2},
    {"FLAG", 'C', Column::kFlag, 2},
};

bool Has(const ListInfo& info, Column c) {
  return std::find(info.columns.begin(), info.columns.end(), c) != info.columns.end();
}

int Width(const FieldRule& rule, const ListInfo& info) {
  switch (rule.type) {
    case 'D':
      return 8;
    case 'L':
      return 1;
    default:
      break;
  }
  // SEX stays at 1 whatever width the list gives.
  if (std::string_view(rule.name) == "SEX") return 1;
  int width = info.widths[Index(rule.column)];
  // Without a birth year column the year is the first four characters of the date, so the width
  // falls back to the minimum of 4.
  if (std::string_view(rule.name) == "NAC" && !Has(info, Column::kBirthYear)) width = 0;
  // The minimum is a floor even when the list gives a width: a name column of 20 becomes 32, and
  // one of 300 is capped at 254.
  width = std::max(width, rule.minimum);
  return std::min(width, rule.type == 'N' ? kMaxNumericWidth : kMaxCharacterWidth);
}

}  // namespace

TableLayout::TableLayout(const ListInfo& info) : sex_column_(Has(info, Column::kSex)) {
  for (const FieldRule& rule : kRules) {
    const std::string_view name(rule.name);
    Slot slot{Source::kColumn, rule.column};
    bool present = Has(info, rule.column);
    if (name == "NAC") {
      slot.source = Source::kBirthYear;
      // Either column is enough, since Fill can take the year from the date.
      present = present || Has(info, Column::kBirthDate);
    } else if (name == "SEX") {
      slot.source = Source::kSex;
      present = present || Has(info, Column::kFlag);
    } else if (name == "ACT") {
      slot.source = Source::kActive;
    }
    if (!present) continue;
    fields_.push_back({rule.name, rule.type, Width(rule, info), 0});
    slots_.push_back(slot);
  }
  cuts_.assign(fields_.size(), 0);
}

// Counts add up in cuts_ over all calls, so call this once per record and on one thread at a time.
void TableLayout::Fill(const Player& player, std::vector<std::string_view>* values) {
  values->resize(fields_.size());
  for (size_t i = 0; i < slots_.size(); ++i) {
    std::string_view& out = (*values)[i];
    const Slot& slot = slots_[i];
    switch (slot.source) {
      case Source::kColumn:
        out = player[slot.column];
        break;
      case Source::kBirthYear:
        // A date of 19850312 gives 1985; an empty date gives an empty value.
        out = !player[Column::kBirthYear].empty()
                  ? std::string_view(player[Column::kBirthYear])
                  : std::string_view(player[Column::kBirthDate]).substr(0, 4);
        break;
      case Source::kSex:
        // This asks about the list, not the player: where the list has a sex column, an empty
        // value stays empty and the flag is not consulted.
        if (sex_column_) {
          out = player[Column::kSex];
        } else {
          out = player[Column::kFlag].find('w') != std::string::npos ? "F" : "M";
        }
        break;
      case Source::kActive:
        // An empty flag gives T. A flag of "wi" gives F here, and F for a SEX derived from it.
        out = player[Column::kFlag].find('i') != std::string::npos ? "F" : "T";
        break;
    }
    // A value exactly as wide as its field fits and is not counted.
    if (out.size() > static_cast<size_t>(fields_[i].width)) ++cuts_[i];
  }
}

uint64_t TableLayout::total_cuts() const {
  uint64_t total = 0;
  for (uint64_t c : cuts_) total += c;
  return total;
}

}  // namespace tabrin::import
