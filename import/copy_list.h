// The reading half of an import: every player of a list, in the list's own
// order, through the table layout into a dBase writer, with the policy for
// damaged lines.
//
// Damaged lines (a reader's kDamaged) are skipped and counted. More than 1 %
// of them among all the lines read (players and damaged) fails the import,
// as a list that is no list fails it: a file so damaged is not trusted to
// give the right players even where its lines read. So does a list that
// holds no player at all, which would otherwise replace a table by an empty
// one.
#ifndef TABRIN_IMPORT_COPY_LIST_H_
#define TABRIN_IMPORT_COPY_LIST_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "import/list_reader.h"
#include "import/table_layout.h"
#include "tools/dbf_writer.h"

namespace tabrin::import {

// The damaged lines of one list: how many, and the first few.
struct DamageTally {
  static constexpr size_t kShown = 5;
  uint64_t lines = 0;
  std::vector<uint64_t> first;  // the first kShown line numbers, in order
  ListReader::Damage first_damage;

  void Add(const ListReader::Damage& damage);
  // Whether `lines` is more than 1 % of `players` + `lines`.
  bool TooMany(uint64_t players) const;
};

struct CopyResult {
  enum class Outcome {
    kDone,         // every player read and handed to the writer
    kListFailed,   // the reader failed: `error` is its line
    kTooDamaged,   // more than 1 % damaged lines
    kNoPlayers,    // the list ended before its first player
    kTooMany,      // more players than a dBase table can count
    kWriteFailed,  // the writer failed (its sink says why)
  };
  Outcome outcome = Outcome::kDone;
  std::string error;
  uint64_t players = 0;
  DamageTally damage;

  // For any outcome but kDone and kWriteFailed: one line saying what was
  // wrong, starting with the line number where one is known ("line 7:
  // ..."), without the file name.
  std::string Reason() const;
};

// How many players pass between two calls of the progress callback.
inline constexpr uint64_t kProgressStride = 1024;

// Reads `reader` to its end (or its failure), handing each player to
// `writer` through `layout`; `progress`, when set, is called with the
// players so far every kProgressStride players. The writer is not
// finished.
CopyResult CopyList(ListReader& reader, TableLayout& layout, tools::DbfWriter& writer,
                    const std::function<void(uint64_t players)>& progress = nullptr);

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_COPY_LIST_H_
