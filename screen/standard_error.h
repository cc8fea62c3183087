// The program's standard error stream: the cancellation lines, the lines of
// an unrecoverable failure and the refusals at start all reach it through
// here.
//
// A write never stops the program: where standard error is a pipe whose
// reader has gone, the bytes are lost and the run ends with its own status,
// not by SIGPIPE (which would also skip what the program still has to do
// after the lines, such as ending with status 1).
#ifndef TABRIN_SCREEN_STANDARD_ERROR_H_
#define TABRIN_SCREEN_STANDARD_ERROR_H_

#include <string_view>

namespace tabrin::screen {

// Writes `bytes` whole to standard error, as far as it can take them.
void WriteStandardError(std::string_view bytes);

// Whether standard error is the terminal (or console) the program draws on.
bool StandardErrorIsTerminal();

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_STANDARD_ERROR_H_
