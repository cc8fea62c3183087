// The benchmark driver's whole-program start: the real program run in a
// pseudo-terminal, timed until its first screen is drawn. program_start_posix.cc
// (openpty and fork); program_start_win32.cc says it is not available there.
#ifndef TABRIN_BENCH_PROGRAM_START_H_
#define TABRIN_BENCH_PROGRAM_START_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tabrin::bench {

struct ProgramStart {
  std::string binary;  // the program, started with no arguments
  std::string dir;     // its working directory
  int rows = 25;
  int cols = 80;
  // Sent once the screen is drawn, to end the program.
  std::string quit = "\x1b";
  int timeout_ms = 10000;  // for the screen, and again for the exit
};

// Starts `start.binary` in a pseudo-terminal of rows x cols (TERM
// xterm-256color, a UTF-8 locale) and hands `drawn` each piece of its
// output as it arrives, until `drawn` says the screen is complete: the
// milliseconds from just before the fork to then. The program is then sent
// `quit` and reaped (killed when it does not end in time), outside the
// time. Nothing, with *error set, when it cannot be started, ends first or
// does not draw in time.
std::optional<double> TimeProgramStart(const ProgramStart& start,
                                       const std::function<bool(std::string_view)>& drawn,
                                       std::string* error);

}  // namespace tabrin::bench

#endif  // TABRIN_BENCH_PROGRAM_START_H_
