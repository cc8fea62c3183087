// The texts the failure handler makes from a failure report: the message
// shown in the alert, written on the screen by the quit path and kept in both
// logs; the DOS line; the argument list; the choices offered.
#ifndef TABRIN_APP_FAILURE_MESSAGE_H_
#define TABRIN_APP_FAILURE_MESSAGE_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "data/failure.h"

namespace tabrin::app {

// `value` right-aligned in `width` characters (never cut).
std::string RightAligned(long long value, int width);

// " [ 1] = Type: C Val: text" for each argument, joined; "" without any.
std::string ArgumentList(const std::vector<data::FailureArg>& args);

// The message: "NAME(         0) Error DBFNTX/1001  Open error: FIDEEN03.dbf
// Arguments: ()" for a failure that arose during routine `routine` at
// `line` (0 for the engine's operations). A missing subsystem shows "???",
// a missing sub-code "/???"; the description, the file name or operation,
// are left out when there is none.
std::string ComposeMessage(const data::FailureReport& report, std::string_view routine, int line);

// The DOS line: "(DOS Error n)" when the report carries an operating-system code.
std::optional<std::string> DosLine(const data::FailureReport& report);

// "Quit" always, then "Retry" and "Default" as the report allows.
std::vector<std::string> ChoicesFor(const data::FailureReport& report);

inline constexpr char kQuit[] = "Quit";
inline constexpr char kRetry[] = "Retry";
inline constexpr char kDefault[] = "Default";

}  // namespace tabrin::app

#endif  // TABRIN_APP_FAILURE_MESSAGE_H_
