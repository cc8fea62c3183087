// The program's screen furniture: the title line and frame, key hints, the
// boxed notice, and fitting a text to a width. Each drawing routine saves the
// current colour string in its local COLANT and sets it back before it
// returns, and returns 0.
#ifndef TABRIN_SCREEN_FURNITURE_H_
#define TABRIN_SCREEN_FURNITURE_H_

#include <string>
#include <string_view>

#include "screen/console.h"

namespace tabrin::screen {

// Clears the whole screen in the current colour, writes the title
// " left<blanks>right " on row 1 in "N/BG" and a double frame on rows 2-23,
// columns 0-79 in "BG/B".
int PRES1(Console& console, std::string_view left, std::string_view right);
// Writes `key` at (row, col) in "N/BG" and `label` one cell after it in "W/B".
int MENS(Console& console, int row, int col, std::string_view key, std::string_view label);
// A three-row notice box in "G*" on rows 11-13, centred by the message length.
int AVISO(Console& console, std::string_view message);
// `text` padded with blanks or cut to exactly `width` characters (nothing
// for a width of 0 or less). The one rule for fitting a text to a width: the
// entry field's text and the browse's cells use it too.
std::string RELLD(std::string_view text, int width);

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_FURNITURE_H_
