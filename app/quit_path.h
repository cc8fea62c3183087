// The way out when the user chooses Quit in the failure alert: the failure's
// lines flash on the screen, the error log keeps them with everything else
// worth knowing, the screen is cleared and the program ends with status 1.
#ifndef TABRIN_APP_QUIT_PATH_H_
#define TABRIN_APP_QUIT_PATH_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "app/error_log.h"
#include "data/failure.h"
#include "screen/call_chain.h"
#include "screen/console.h"

namespace tabrin::app {

struct QuitInfo {
  std::string message;                       // ComposeMessage
  std::optional<std::string> dos;            // DosLine
  std::vector<screen::RoutineInfo> callers;  // from the failed operation outward
  data::FailureReport report;
};

// Writes `text` like a teletype from the cursor in the standard colour: "\n"
// goes to column 0 of the next row, text past the last column goes on at the
// start of the next row, and past the last row the screen scrolls up by one.
// The cursor ends after the last character written.
void WriteFlowing(screen::Console& console, std::string_view text);

// Two line breaks, the message (and a blank and the DOS line when there is
// one), then a line break and "Called from NAME(line)" per caller.
std::string QuitScreenText(const QuitInfo& info);

// The error log's contents for the failure, read from the program's state
// now and from `saved_screen` (a SaveRect of the whole screen).
ErrorLogData CollectErrorLog(const AppContext& app, const QuitInfo& info,
                             std::string_view saved_screen);

// Shows the lines, writes the error log, sets the exit status to 1, clears
// the screen in the standard colour with the cursor at (0, 0), closes the
// table and ends the program.
[[noreturn]] void QuitPath(AppContext& app, const QuitInfo& info);

}  // namespace tabrin::app

#endif  // TABRIN_APP_QUIT_PATH_H_
