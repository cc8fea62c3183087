// The full-screen browse of the open table, one record per row and one
// field per column, and the handler protocol through which it reports.
//
// Browse owns the screen and the keyboard until its handler returns
// BROWSE_ABORT. It moves through the table only by single skips and by going
// to the first or last record, so it works the same in name order and in
// record-number order.
#ifndef TABRIN_BROWSE_BROWSE_H_
#define TABRIN_BROWSE_BROWSE_H_

#include <functional>
#include <string_view>

#include "data/work_area.h"
#include "screen/console.h"

namespace tabrin::browse {

// Modes passed to the handler.
inline constexpr int BROWSE_IDLE = 0;
inline constexpr int BROWSE_HIT_TOP = 1;
inline constexpr int BROWSE_HIT_BOTTOM = 2;
inline constexpr int BROWSE_EMPTY = 3;
inline constexpr int BROWSE_EXCEPTION = 4;
// Results the handler returns.
inline constexpr int BROWSE_ABORT = 0;
inline constexpr int BROWSE_CONTINUE = 1;
inline constexpr int BROWSE_REFRESH = 2;

// handler(mode, column) -> result; `column` is 1-based over all columns. For
// a key report the handler reads console.LastKey(). It must return with the
// cursor hidden and the main colour current.
using BrowseHandler = std::function<int(int mode, int column)>;

// Runs the browse in the window (top, left)-(bottom, right) over every field
// of `area` (an empty `columns` text means all fields, in field order) until
// the handler returns BROWSE_ABORT. Takes the current colour string as its
// colour set. Returns 0 (the caller ignores it).
int Browse(screen::Console& console, data::WorkArea& area, int top, int left, int bottom, int right,
           std::string_view columns, const BrowseHandler& handler);

}  // namespace tabrin::browse

#endif  // TABRIN_BROWSE_BROWSE_H_
