// Unrecoverable failures: the ones the failure handler itself cannot settle
// (too many nested handlings, an answer the raiser does not accept, an index
// build that runs out of memory or temporary space). The program ends at
// once with exit status 1.
#ifndef TABRIN_APP_UNRECOVERABLE_H_
#define TABRIN_APP_UNRECOVERABLE_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/app_context.h"
#include "screen/call_chain.h"
#include "screen/console.h"

namespace tabrin::app {

inline constexpr unsigned long kIndexBuildFailed = 9000;
inline constexpr unsigned long kAnswerNotAccepted = 9001;
inline constexpr unsigned long kTooManyNestedHandlings = 9003;

// "Unrecoverable error 9003: "
std::string UnrecoverableCaption(unsigned long number);

// The lines for the standard error stream: a line end, the caption and the
// text, a line end, then "Called from NAME(line)" per routine, innermost
// first, each with its line end.
std::string UnrecoverableLines(unsigned long number, std::string_view text,
                               const std::vector<screen::RoutineInfo>& chain);

// Shows the caption, the text and an "OK" button in a box in the middle of
// the screen and waits for Enter, Space or a left click on the button.
void UnrecoverableBox(screen::Console& console, std::string_view caption, std::string_view text);

// Writes `text` (when there is one) alone into error.log, the lines to the
// standard error stream, shows the box and ends the program with status 1.
// The box is the system's message box where there is one (Windows, see
// system_message_box.h), otherwise UnrecoverableBox on the terminal.
// The screen is left as it is and no table is closed; the terminal's modes
// are put back.
[[noreturn]] void EndUnrecoverable(AppContext& app, unsigned long number, std::string_view text);

}  // namespace tabrin::app

#endif  // TABRIN_APP_UNRECOVERABLE_H_
