// The cancellation of the program (the break key, Alt+C, SIGTERM or a
// keyboard that has gone away), installed as the console's cancel handler.
#ifndef TABRIN_APP_CANCEL_H_
#define TABRIN_APP_CANCEL_H_

#include <string>
#include <vector>

#include "app/app_context.h"
#include "screen/call_chain.h"

namespace tabrin::app {

// A line break, "Cancelled at: NAME (line)" for the routine running, then
// "NAME (line)" for each of its callers, innermost first, each on its line.
std::string CancelLines(const std::vector<screen::RoutineInfo>& chain);

// Writes the lines to the standard error stream, closes the table, stops the
// console layer and ends the program with the exit status in force. The
// screen is not cleared.
[[noreturn]] void CancelProgram(AppContext& app);

}  // namespace tabrin::app

#endif  // TABRIN_APP_CANCEL_H_
