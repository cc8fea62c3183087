// The one line an import ends with: what was written from what, what was
// changed on the way, what was left out, and how long it took.
//
//   tabrin-import: 45,016 players written to FIDEEN03.dbf from FIDE standard
//   list, 2002-2004 layout, JAN03; 17 characters converted to code page 850;
//   no lines skipped; 0.42 s, the index 0.10 s
//
// (one line: wrapped here only). Damaged lines name the first few line
// numbers; values cut to their field name the fields; nothing changed or
// left out goes unmentioned.
#ifndef TABRIN_IMPORT_IMPORT_SUMMARY_H_
#define TABRIN_IMPORT_IMPORT_SUMMARY_H_

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "import/copy_list.h"
#include "import/player.h"

namespace tabrin::import {

struct ImportSummary {
  uint64_t players = 0;
  std::string table;   // the table's path as the user named it
  std::string layout;  // ListInfo::layout
  std::string period;  // ListInfo::period, "" when none
  Conversions conversions;
  DamageTally damage;
  // (field name, values cut) for each field with any.
  std::vector<std::pair<std::string, uint64_t>> cuts;
  uint64_t read_ms = 0;   // reading the list and writing the table
  uint64_t index_ms = 0;  // building the index
};

// The line, without the program name and without the newline.
std::string SummaryLine(const ImportSummary& summary);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_IMPORT_SUMMARY_H_
