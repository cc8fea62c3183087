// The cancellation of the program (the break key, Alt+C, SIGTERM or a
// keyboard that has gone away), installed as the console's cancel handler.
#ifndef TABRIN_APP_CANCEL_H_
#define TABRIN_APP_CANCEL_H_

#include "app/app_context.h"

namespace tabrin::app {

// Writes the cancellation lines (Console::CancelLines) to the standard error
// stream, closes the table, stops the console layer and ends the program
// with the exit status in force. The screen is not cleared.
[[noreturn]] void CancelProgram(AppContext& app);

}  // namespace tabrin::app

#endif  // TABRIN_APP_CANCEL_H_
