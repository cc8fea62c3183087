// The terminal of the platform the program runs on: the tty on Unix
// (PosixTerminal), the console on Windows (WinConsoleTerminal). CMake builds
// one of system_terminal_posix.cc and system_terminal_win32.cc.
#ifndef TABRIN_SCREEN_SYSTEM_TERMINAL_H_
#define TABRIN_SCREEN_SYSTEM_TERMINAL_H_

#include <memory>
#include <string>

#include "screen/terminal.h"

namespace tabrin::screen {

// Takes the terminal on standard input and output. On failure (either is not
// a terminal, the terminal is too small or cannot be set up) returns nullptr
// and sets `*error` to one line, naming the program, that says what is
// needed; nothing has been drawn then.
std::unique_ptr<Terminal> OpenSystemTerminal(std::string* error);

}  // namespace tabrin::screen

#endif  // TABRIN_SCREEN_SYSTEM_TERMINAL_H_
