/*
 * Gathers one player's elements under one bit per column and keeps the latest damage found until
 * the end, which decides the result. The first player finished fixes the list's columns, even if
 * it is damaged. Later players are held against them.
 */
#include "import/xml_player.h"

#include "import/utf8_to_cp850.h"
#include "import/xml_columns.h"

namespace tabrin::import {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

void XmlPlayer::Begin(Player* out, uint64_t line) {
  out_ = out;
  out_->Clear();
  out_->line = ordinal_ + 1;
  line_ = line;
  seen_ = 0;
  damage_what_ = nullptr;
}

void XmlPlayer::Set(int column, std::string_view text, bool ascii) {
  const uint32_t bit = 1u << column;
  if ((seen_ & bit) != 0) {
    damage_text_ =
        "two <" + std::string(XmlElementName(static_cast<Column>(column))) + "> elements";
    // Points into a member string, since Finish reads the pointer after this call has returned.
    damage_what_ = damage_text_.c_str();
  }
  seen_ |= bit;
  if (!columns_known_ && (columns_mask_ & bit) == 0) {
    columns_mask_ |= bit;
    columns_.push_back(static_cast<Column>(column));
  }
  // Measured before trimming, so blanks around the value count towards the limit.
  if (text.size() > kXmlMaxValueBytes) {
    damage_what_ = "a value longer than 1,000 bytes";
    text = text.substr(0, kXmlMaxValueBytes);
  }
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  std::string& value = out_->values[static_cast<size_t>(column)];
  if (ascii) {
    value.assign(text);
  } else {
    value.clear();
    AppendAsCp850(text, &value, &conversions_);
  }
}

ListReader::Result XmlPlayer::Finish() {
  columns_known_ = true;
  ++ordinal_;
  // Columns may be missing but not added: with a mask of binary 101, a later player's 011 leaves
  // 010 and is damaged, while 001 leaves nothing.
  if (damage_what_ == nullptr && (seen_ & ~columns_mask_) != 0) {
    damage_what_ = "an element that the list's first <player> has not";
  }
  if (damage_what_ == nullptr) damage_what_ = NormaliseXmlValues(out_);
  if (damage_what_ == nullptr) return ListReader::Result::kPlayer;
  damage_.line = line_;
  damage_.what = damage_what_;
  return ListReader::Result::kDamaged;
}

}  // namespace tabrin::import
