/*
 * Feeds players from the reader through the layout into the writer, one at a time, until the list
 * ends or a step fails. Damaged lines only reach the tally, which is judged once the whole list
 * has been read, so an earlier failure keeps its own outcome. The result keeps its counts on
 * failure too, and its message is built from them on demand.
 */
#include "import/copy_list.h"

#include <string_view>
#include <vector>

namespace tabrin::import {

void DamageTally::Add(const ListReader::Damage& damage) {
  if (lines == 0) first_damage = damage;
  ++lines;
  if (first.size() < kShown) first.push_back(damage.line);
}

// Multiplying avoids rounding: 1 damaged line with 99 players gives 100 > 100 and passes, with 98
// it gives 100 > 99 and fails.
bool DamageTally::TooMany(uint64_t players) const { return lines * 100 > players + lines; }

std::string CopyResult::Reason() const {
  switch (outcome) {
    case Outcome::kListFailed:
      return error;
    case Outcome::kTooDamaged:
      return "line " + std::to_string(damage.first_damage.line) + ": " + damage.first_damage.what +
             "; " + std::to_string(damage.lines) + " of " + std::to_string(damage.lines + players) +
             " lines are damaged, more than 1 %: not imported";
    case Outcome::kNoPlayers:
      return damage.lines == 0 ? "the list holds no players"
                               : "the list holds no players: every line is damaged";
    case Outcome::kTooMany:
      return "more players than a dBase table can hold";
    case Outcome::kDone:
    case Outcome::kWriteFailed:
      break;
  }
  return "";
}

CopyResult CopyList(ListReader& reader, TableLayout& layout, tools::DbfWriter& writer,
                    const std::function<void(uint64_t players)>& progress) {
  using Outcome = CopyResult::Outcome;
  CopyResult result;
  Player player;
  std::vector<std::string_view> record;
  for (;;) {
    const ListReader::Result r = reader.Next(&player);
    if (r == ListReader::Result::kEnd) break;
    if (r == ListReader::Result::kFailed) {
      result.outcome = Outcome::kListFailed;
      result.error = reader.error();
      return result;
    }
    if (r == ListReader::Result::kDamaged) {
      result.damage.Add(reader.damage());
      continue;
    }
    // Tested before the player is written, so a list of exactly UINT32_MAX players still passes.
    if (result.players == UINT32_MAX) {
      result.outcome = Outcome::kTooMany;
      return result;
    }
    layout.Fill(player, &record);
    writer.Add(record);
    if (!writer.ok()) {
      result.outcome = Outcome::kWriteFailed;
      return result;
    }
    ++result.players;
    if (progress && result.players % kProgressStride == 0) progress(result.players);
  }
  // Zero players comes first, since a single damaged line alone would also count as too many.
  if (result.players == 0) {
    result.outcome = Outcome::kNoPlayers;
  } else if (result.damage.TooMany(result.players)) {
    result.outcome = Outcome::kTooDamaged;
  }
  return result;
}

}  // namespace tabrin::import
