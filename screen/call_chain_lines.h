// The texts that name the routines of a call chain: the cancellation lines
// and the "Called from" lines of the failure paths (the quit screen and the
// unrecoverable lines). Every place that writes them builds them here, so
// the two forms cannot drift apart.
//
// A chain is given innermost first, as CallChain::Innermost() returns it.
#ifndef TABRIN_SCREEN_CALL_CHAIN_LINES_H_
#define TABRIN_SCREEN_CALL_CHAIN_LINES_H_

#include <string>
#include <vector>

#include "screen/call_chain.h"

namespace tabrin::screen {

// A line break, "Cancelled at: NAME (LINE)" for the routine running, then
// "NAME (LINE)" for each of its callers, every line ended by a line break.
// With no routine running (a cancellation before the main procedure starts)
// there is no name to give: the first line is "Cancelled at: " alone.
std::string CancelledAtLines(const std::vector<RoutineInfo>& chain);

// "Called from NAME(LINE)", without a line break: the quit screen puts the
// breaks before its lines, the unrecoverable lines after them.
std::string CalledFromLine(const RoutineInfo& routine);

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_CALL_CHAIN_LINES_H_
