/*
 * Forwards opening to WinConsoleTerminal; linking the POSIX definition as well would clash.
 */
#include "screen/console_terminal_win32.h"
#include "screen/system_terminal.h"

namespace tabrin::screen {

std::unique_ptr<Terminal> OpenSystemTerminal(std::string* error) {
  return WinConsoleTerminal::Open(error);
}

}  // namespace tabrin::screen
