// One <player> element of an XML list on its way into a Player: its values
// set an element at a time, then checked as a whole. It also keeps what the
// players have taught of the list: its columns (the elements of the first
// player, in its order) and the characters changed on the way to code
// page 850.
//
// Call order per player: Begin, Set for each element (MarkDamaged where
// the element itself was wrong), Finish.
#ifndef TABRIN_IMPORT_XML_PLAYER_H_
#define TABRIN_IMPORT_XML_PLAYER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/list_reader.h"
#include "import/player.h"

namespace tabrin::import {

class XmlPlayer {
 public:
  // Starts the next player, read into *out (cleared), whose start tag is
  // on `line`.
  void Begin(Player* out, uint64_t line);
  // The value of `column` (an int from XmlColumnOf), blanks around it
  // trimmed, in code page 850; `ascii` when the text is known to hold no
  // byte above 0x7F. A second value of one column, or one longer than
  // kXmlMaxValueBytes, damages the player.
  void Set(int column, std::string_view text, bool ascii);
  void MarkDamaged(const char* what) { damage_what_ = what; }
  // kPlayer, or kDamaged with damage() saying why.
  ListReader::Result Finish();

  const ListReader::Damage& damage() const { return damage_; }
  const Conversions& conversions() const { return conversions_; }
  uint64_t line() const { return line_; }
  // Known once the first player is finished.
  const std::vector<Column>& columns() const { return columns_; }
  bool Has(Column c) const { return (columns_mask_ & (1u << Index(c))) != 0; }

 private:
  Player* out_ = nullptr;
  uint64_t ordinal_ = 0;
  uint64_t line_ = 0;
  uint32_t seen_ = 0;
  const char* damage_what_ = nullptr;
  std::string damage_text_;
  ListReader::Damage damage_;
  Conversions conversions_;
  std::vector<Column> columns_;
  uint32_t columns_mask_ = 0;
  bool columns_known_ = false;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_XML_PLAYER_H_
