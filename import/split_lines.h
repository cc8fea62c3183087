// A reader whose every player is made from one line of its own, read apart
// from the making: the lines are pulled on one thread, and made into
// players on as many as the caller likes, for the same players, damaged
// lines and counts as the reader's Next() gives one after the other.
//
// What Next() does for a line is NextLine, then ParseLine on what it gave;
// a reader is read through one or the other, never both.
#ifndef TABRIN_IMPORT_SPLIT_LINES_H_
#define TABRIN_IMPORT_SPLIT_LINES_H_

#include <cstdint>
#include <string_view>

#include "import/list_reader.h"
#include "import/player.h"

namespace tabrin::import {

class SplitLines {
 public:
  enum class Result { kLine, kEnd, kFailed };

  virtual ~SplitLines() = default;

  // The next line that Next() would make something of (blank lines are
  // passed over), and its number in the list, valid until the next call.
  // kFailed: the reader's error() says why. On one thread at a time.
  virtual Result NextLine(std::string_view* line, uint64_t* number) = 0;
  // What Next() makes of the line `number`: kPlayer with *out filled (it
  // is cleared first), or kDamaged with *damage set. Characters changed are
  // counted in *conversions, not in the reader's own conversions(). Safe on
  // several threads at once, and beside NextLine.
  virtual ListReader::Result ParseLine(std::string_view line, uint64_t number, Player* out,
                                       ListReader::Damage* damage,
                                       Conversions* conversions) const = 0;
  // Adds counts that ParseLine gathered to the reader's conversions().
  virtual void AddConversions(const Conversions& counted) = 0;

 protected:
  SplitLines() = default;
};

}  // namespace tabrin::import

#endif  // TABRIN_IMPORT_SPLIT_LINES_H_
