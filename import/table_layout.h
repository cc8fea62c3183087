// The rating table written for a list: its dBase fields (which, in which
// order, how wide) and how one player becomes one record.
//
// The fields, each present when the list has what it is made from:
//
//   field    type  from                                   width
//   JUG      C     the name (code page 850)               the list's, at least 32
//   TIT      C     the title, as published                the list's
//   FED      C     the federation                         the list's
//   ELO      N     the (standard) rating                  the list's
//   PAR      N     the (standard) games                   the list's
//   NAC      N     the birth year, else the date's year   the list's, at least 4
//   SEX      C     the sex column; else F where the flag  1
//                  holds w, M otherwise
//   ACT      L     F where the flag holds i, T otherwise  1
//   FEC      D     the birth date (YYYYMMDD)              8
//   COD      N     the FIDE ID                            the list's
//   WTIT     C     the women's title                      the list's
//   OTIT     C     the other titles                       the list's
//   FOA      C     the FOA title                          the list's
//   K        N     the (standard) K factor                the list's
//   ELO_RAP  N     rapid rating, games and K              the list's
//   PAR_RAP, K_RAP
//   ELO_BLI  N     blitz rating, games and K              the list's
//   PAR_BLI, K_BLI
//   FLAG     C     the flag as published                  the list's
//
// The first ten are the fields (and the order) of the sample tables, so that
// a program that reads one reads the other. A width the list does not give
// (0) is the column's usual one; numeric fields are at most 20 wide,
// character fields at most 254. A value longer than its field is cut to it
// and counted (cuts()), never cut silently.
#ifndef TABRIN_IMPORT_TABLE_LAYOUT_H_
#define TABRIN_IMPORT_TABLE_LAYOUT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/player.h"
#include "tools/dbf_writer.h"

namespace tabrin::import {

class TableLayout {
 public:
  // The field that holds the player's name, and the table's key.
  static constexpr char kNameField[] = "JUG";
  // dBase III without a memo file, its text declared as code page 850.
  static constexpr uint8_t kVersion = 0x03;
  static constexpr uint8_t kLanguageDriver = 0x02;

  explicit TableLayout(const ListInfo& info);

  const std::vector<tools::DbfField>& fields() const { return fields_; }
  // Fills `values` (reusing its storage) with `player`'s values in fields()
  // order, and counts the values too long for their field. The views are
  // into `player` (or constants): valid while it is unchanged.
  void Fill(const Player& player, std::vector<std::string_view>* values);
  // For each field in fields() order: how many values were cut to its width.
  const std::vector<uint64_t>& cuts() const { return cuts_; }
  uint64_t total_cuts() const;

 private:
  enum class Source : uint8_t { kColumn, kBirthYear, kSex, kActive };
  struct Slot {
    Source source;
    Column column;
  };

  std::vector<tools::DbfField> fields_;
  std::vector<Slot> slots_;
  std::vector<uint64_t> cuts_;
  bool sex_column_ = false;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_TABLE_LAYOUT_H_
